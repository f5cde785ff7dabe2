// Pictures for every graphics screen, written without the converter: any picture resampled to a
// size that looks right on the screen (its pixels' aspect) and dithered onto the colours the
// screen shows, as attributes ready for the screen's GET/PUT array (formats/screen_arrays.h).
//   SCREEN 2: black and white;  SCREEN 7, 8: the 16 default colours, as prep chooses them;
//   SCREEN 1: the better of the two CGA palettes and of the 16 backgrounds for the picture, or
//             those given;
//   SCREEN 13: the DAC's default 256 colours, or 256 of the picture's own.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "formats/screen_arrays.h"
#include "formats/screen_colours.h"
#include "toolbox/picture.h"
#include "toolbox/prep.h"

struct ScreenPictureOptions {
  // Sizing (--fit, --size), dithering and --colours as prep takes them; prep.screen is not read.
  PrepOptions prep;
  int screen = 13;
  int cgaPalette = -1;  // SCREEN 1: 0 or 1; -1 the one that shows the picture better
  int background = -1;  // SCREEN 1: 0 to 15; -1 the one that shows the picture better
  bool ownColours = false;  // SCREEN 13: 256 colours of the picture's own
  // A sprite's or a sheet's picture, whose mask keeps its transparency apart: pixels where `clear`
  // is set (one byte a pixel) take attribute 0 and neither take nor pass on the dithering's error,
  // the others are shown in their own colours (not over black), and with a tile size each tile
  // from the top left is dithered on its own, so that no error crosses a tile's edge. Empty and
  // 0 x 0: a picture of its own, shown over black where its alpha says.
  std::span<const uint8_t> clear;
  PictureSize tile;
};

// Whether the toolbox writes this screen's pictures itself (the converter writes SCREEN 9 and 12).
bool ToolboxWritesScreen(int screen);

// The size a width x height picture of square pixels takes on the screen: its own width and as
// many rows as look right when it fits, else the largest size on the screen with that look; the
// largest such size in --fit's box; --size's size. 0 x 0 when nothing fits the screen.
PictureSize ScreenTargetSize(int width, int height, const ScreenLayout& screen, const PrepOptions& options);
// The plan that reads a picture at ScreenTargetSize, refusing one that cannot be sized.
PlanPicture ScreenPlan(const ScreenLayout& screen, const PrepOptions& options);

struct ScreenPicture {
  const ScreenLayout* layout = nullptr;
  IndexedImage image;  // the screen's attributes
  std::optional<ScreenColours> colours;  // SCREEN 1 and 13
};

// The picture (already at its size) on the screen's colours. False, with the reason, for options
// the screen cannot take.
bool MakeScreenPicture(const LinearPicture& picture, const ScreenPictureOptions& options, ScreenPicture& out,
                       std::string& reason);

// The dithered picture's colours as display colours of the 16 for the viewing measure, or its
// RGB: what the screen shows for each pixel.
std::vector<Rgb> ShownPixels(const ScreenPicture& picture);
