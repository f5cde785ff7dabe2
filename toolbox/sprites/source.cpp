#include "toolbox/sprites/source.h"

#include <algorithm>
#include <cmath>

#include "formats/bmp4.h"
#include "formats/converter_bitmap.h"
#include "toolbox/cli/files.h"
#include "toolbox/sprites/sprites.h"

namespace {

// The headers and colour table of a converter bitmap: its pixels start here.
constexpr uint64_t kConverterHeaderBytes = 118;

}  // namespace

PictureSize FitInBox(int width, int height, int boxWidth, int boxHeight, const PrepOptions& options) {
  return FitInBox(width, height, boxWidth, boxHeight, RowsPerSquare(options));
}

PictureSize FitInBox(int width, int height, int boxWidth, int boxHeight, double rowsPerSquare) {
  const double aspect = 1 / rowsPerSquare;
  int w = boxWidth;
  int h = int(std::lround(double(boxWidth) * height / (width * aspect)));
  if (h > boxHeight) {
    h = boxHeight;
    w = int(std::lround(double(boxHeight) * aspect * width / height));
  }
  return {std::clamp(w, 1, boxWidth), std::clamp(h, 1, boxHeight)};
}

std::optional<bool> ReadIfConverterBitmap(const std::string& file, IndexedImage& image, std::string& reason) {
  const std::optional<std::vector<uint8_t>> start = ReadFileStart(file, kConverterHeaderBytes, reason);
  if (!start) return std::nullopt;
  if (!IsConverterBitmap(*start)) return false;
  const uint64_t width = uint32_t((*start)[18] | (*start)[19] << 8 | (*start)[20] << 16 | (*start)[21] << 24);
  const uint64_t height = uint32_t((*start)[22] | (*start)[23] << 8 | (*start)[24] << 16 | (*start)[25] << 24);
  if (width * height > uint64_t(kLargestPicturePixels)) {
    reason = "is a BMP that cannot be read: it declares " + std::to_string(width) + " x " + std::to_string(height) +
             " pixels, more than the " + std::to_string(kLargestPicturePixels) + " read";
    return std::nullopt;
  }
  const std::optional<std::vector<uint8_t>> bytes =
      ReadWholeFile(file, reason, kConverterHeaderBytes + (width + 7) / 8 * 4 * height + (uint64_t(1) << 20));
  if (!bytes || !ReadConverterBitmap(*bytes, image, reason)) return std::nullopt;
  return true;
}

namespace {

PlanPicture PlanOf(const PrepOptions& options, Sizing sizing, double rowsPerSquare, const KeepPart& keep) {
  return [options, sizing, rowsPerSquare, keep](int width, int height, PicturePlan& p, std::string& why) {
    PictureSize size{width, height};
    if (sizing == Sizing::Converter) {
      size = TargetSize(width, height, options);
      if (size.width == 0 || size.height == 0) {
        why = "no size of this picture fits the converter under the options given";
        return false;
      }
    } else if (options.size == SizeRule::Exact) {
      size = {options.width, options.height};
    } else if (options.size == SizeRule::Fit) {
      size = FitInBox(width, height, options.width, options.height, rowsPerSquare);
    }
    if (size.width > int(kGetPutLargestSide) || size.height > int(kGetPutLargestSide)) {
      why = "a picture of " + std::to_string(size.width) + " x " + std::to_string(size.height) +
            " pixels is larger than an image array can hold";
      return false;
    }
    p = {size.width, size.height, 0, 0};
    return !keep || keep(p, why);
  };
}

}  // namespace

PlanPicture SourcePlan(const PrepOptions& options, Sizing sizing, const KeepPart& keep) {
  return PlanOf(options, sizing, RowsPerSquare(options), keep);
}

PlanPicture OwnSizePlan(const PrepOptions& options, double rowsPerSquare, const KeepPart& keep) {
  return PlanOf(options, Sizing::OwnSize, options.keepPixels ? 1.0 : rowsPerSquare, keep);
}

bool PrepareSource(LinearPicture sized, const PrepOptions& options, const PaletteChoice& palette,
                   int transparentColour, SourcePicture& source, std::string& reason, PictureSize tile) {
  // The pixels that stay are given their own colours, not the colours they would show over black
  // (a sprite is drawn over any background); the transparent ones are left out of the dithering.
  const size_t pixels = size_t(sized.width) * size_t(sized.height);
  source.transparent.assign(pixels, 0);
  for (size_t i = 0; i < pixels; ++i) {
    uint16_t* px = &sized.rgba[i * 4];
    source.transparent[i] = px[3] < 0x8000;
    if (source.transparent[i]) px[0] = px[1] = px[2] = 0;
    px[3] = 0xFFFF;
  }
  PrepOptions colourOptions = options;
  colourOptions.transparent = -1;
  ScreenPalette chosen;
  if (!ChoosePalette(sized, colourOptions, palette, chosen, reason)) return false;
  if (palette.kind != PaletteChoice::Default) source.palette = chosen;
  colourOptions.palette = ShownColours(chosen);
  source.image = ChooseColoursInTiles(sized, colourOptions, source.transparent, tile);
  if (transparentColour >= 0)
    for (size_t i = 0; i < pixels; ++i) source.transparent[i] |= source.image.pixels[i] == transparentColour;
  return true;
}

bool ReadSource(const std::string& file, const PrepOptions& options, const PaletteChoice& palette,
                int transparentColour, Sizing sizing, const KeepPart& keep, SourcePicture& source,
                std::string& reason, PictureSize tile) {
  const std::optional<bool> converterBitmap = ReadIfConverterBitmap(file, source.image, reason);
  if (!converterBitmap) return false;
  if (*converterBitmap) {
    std::string unread;
    if (const std::optional<std::vector<uint8_t>> start = ReadFileStart(file, kBmp4PixelOffset, unread))
      source.palette = PaletteOfBitmap(*start);
    PicturePlan whole{int(source.image.width), int(source.image.height), 0, 0};
    if (keep && !keep(whole, reason)) return false;
    if (whole.keepWidth || whole.keepHeight)
      source.image = Crop(source.image, 0, 0, uint32_t(whole.keepWidth), uint32_t(whole.keepHeight));
    source.transparent = PixelsOfColour(source.image, uint8_t(std::max(transparentColour, 0)));
    return true;
  }
  LinearPicture sized;
  if (!ReadPicture(file, SourcePlan(options, sizing, keep), sized, reason)) return false;
  return PrepareSource(std::move(sized), options, palette, transparentColour, source, reason, tile);
}
