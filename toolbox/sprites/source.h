// The picture a sprite, a sheet or a screen is made from: a 16-colour bitmap as the converter
// shows it, or any picture prepared as qvl prep prepares it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "formats/get_put_array.h"
#include "formats/screen_palette.h"
#include "toolbox/palette_search.h"
#include "toolbox/prep.h"

// The largest size inside boxWidth x boxHeight that shows a width x height picture (square
// pixels) with its own aspect on the options' screen (RowsPerSquare: pixels one to one with
// keepPixels).
PictureSize FitInBox(int width, int height, int boxWidth, int boxHeight, const PrepOptions& options);
// The same for a screen whose pixels show `rowsPerSquare` rows for each column of square pixels.
PictureSize FitInBox(int width, int height, int boxWidth, int boxHeight, double rowsPerSquare);

// A picture's display colours and its transparent pixels (one byte a pixel, non-zero:
// transparent).
struct SourcePicture {
  IndexedImage image;
  std::vector<uint8_t> transparent;
  std::optional<ScreenPalette> palette;  // its own, when it has one: written beside the image files
};

// Converter: a prepared picture gets the size the converter takes (TargetSize); OwnSize: it
// keeps its own unless the options give a size or a box.
enum class Sizing { Converter, OwnSize };

// What a command keeps of a picture of its final size: the top-left keepWidth x keepHeight of
// plan (all of it when left 0), or a refusal, decided before any pixel is decoded.
using KeepPart = std::function<bool(PicturePlan& plan, std::string& reason)>;

// A file that is a 16-colour bitmap as the converter takes it: true with its display colours;
// false when it is some other picture; nothing, with the reason, when it cannot be read. The
// header says how large the file is before it is read.
std::optional<bool> ReadIfConverterBitmap(const std::string& file, IndexedImage& image, std::string& reason);

// A 16-colour bitmap as the converter shows it, with colour `transparentColour` (0 when -1)
// transparent; any other picture prepared, transparent where its alpha is below one half or,
// with a colour given, where it was prepared to that colour, onto the palette chosen (a bitmap's
// own is the one its colour table holds, if any). False, with the reason, when the file cannot be
// read, no size fits, `keep` refuses or a palette file's colours do not fit the screen. A
// prepared picture's transparent pixels neither take nor pass on the dithering's error, and with
// a tile size each tile from the top left is dithered on its own (ChooseColoursInTiles), so that
// no tile's colours depend on another's.
bool ReadSource(const std::string& file, const PrepOptions& options, const PaletteChoice& palette,
                int transparentColour, Sizing sizing, const KeepPart& keep, SourcePicture& source,
                std::string& reason, PictureSize tile = {});

// The plan ReadSource makes of a picture of its own size: `sizing` and the options' size or box,
// then `keep`.
PlanPicture SourcePlan(const PrepOptions& options, Sizing sizing, const KeepPart& keep);
// The plan of a picture of its own size on a screen of `rowsPerSquare` (a sheet of SCREEN 1, 2, 7,
// 8 or 13): its own size, --size's, or the largest in --fit's box that keeps its look, then `keep`.
PlanPicture OwnSizePlan(const PrepOptions& options, double rowsPerSquare, const KeepPart& keep);

// ReadSource's making of a picture read already (the frames of an animation side by side).
bool PrepareSource(LinearPicture picture, const PrepOptions& options, const PaletteChoice& palette,
                   int transparentColour, SourcePicture& source, std::string& reason, PictureSize tile = {});
