// The way from any picture to the converter's 16 colours: decode, resample in linear light to
// the size wanted, choose a display colour for every pixel (dithered), transparency apart.
// `qvl prep` writes the result as a 4-bit bitmap; other commands reuse the steps. The options
// are read on the command line by the commands (toolbox/commands/picture_commands.h).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/get_put_array.h"
#include "formats/palette.h"
#include "toolbox/picture.h"

enum class SizeRule { Auto, Fit, Exact };
enum class Dither { Diffusion, Atkinson, Ordered4, Ordered8, None };
enum class ErrorSpace { Linear, Oklab };

struct PrepOptions {
  int screen = 12;  // the row of formats/basic_screens.h it is for: its size and the shape of its pixels
  // The picture's pixels are the screen's (art drawn for it): one to one, whatever their shape.
  // Else a picture of square pixels is given as many rows as show its aspect on the screen.
  bool keepPixels = false;
  SizeRule size = SizeRule::Auto;
  int width = 0, height = 0;  // the box of Fit, the size of Exact
  Dither dither = Dither::Diffusion;
  ErrorSpace errorSpace = ErrorSpace::Linear;  // where Diffusion and Atkinson carry their error
  uint16_t colours = 0xFFFF;                   // bit n set: display colour n may be chosen
  int transparent = -1;  // display colour of the pixels whose alpha is below one half; -1: none
  std::array<Rgb, 16> palette = kDefaultPalette;  // what the screen shows for each colour number
};

// Whether the converter takes a bitmap of this size and saves it as one image file: at most
// 639 columns and 259 rows, and an image array of at most 65,535 bytes.
bool FitsConverter(int width, int height);

// Rows per column that show a picture of square pixels with its own aspect on the options'
// screen (350/480 on the 640x350 screen); 1 with keepPixels.
double RowsPerSquare(const PrepOptions& options);

// The size a width x height picture (square pixels) is given under the options, its aspect as the
// screen shows it (RowsPerSquare): Auto keeps its width and scales its rows by RowsPerSquare when
// that fits the converter, else takes the largest size that fits, never wider than the picture;
// Fit takes the largest size in its box that fits the converter; Exact its size. Width and height
// 0 when nothing fits.
struct PictureSize {
  int width = 0, height = 0;
};
PictureSize TargetSize(int width, int height, const PrepOptions& options);

// The picture resampled to width x height in linear light (alpha-weighted); the picture itself
// when the size is its own.
LinearPicture Resample(const LinearPicture& picture, int width, int height);

// The display colour numbers (0..15) of the picture, dithered as the options say.
IndexedImage ChooseColours(const LinearPicture& picture, const PrepOptions& options);

// The display colour numbers of a picture that keeps its transparency apart (a sprite's or a
// sheet's, whose mask says where it is transparent): pixels where `clear` is set (one byte a
// pixel) take colour 0 and neither take nor pass on any error, every colour of options.colours
// stays free for the others (options.transparent is not read), and each tile of tile.width x
// tile.height pixels from the top left (the last ones in a row or column smaller) is dithered on
// its own, so that no error crosses a tile's edge. A tile of 0 x 0 is the whole picture.
IndexedImage ChooseColoursInTiles(const LinearPicture& picture, const PrepOptions& options,
                                  std::span<const uint8_t> clear, PictureSize tile);

// What prep makes of a picture: its TargetSize, or a refusal when nothing fits.
PlanPicture PrepPlan(const PrepOptions& options);

// Decode (as far as the size wanted needs), resample to TargetSize, choose colours. False, with a
// one-line reason, when the file cannot be read or the size is impossible.
bool PrepPicture(const std::filesystem::path& file, const PrepOptions& options, IndexedImage& image,
                 std::string& reason);
bool PrepPicture(std::span<const uint8_t> file, const PrepOptions& options, IndexedImage& image, std::string& reason);
