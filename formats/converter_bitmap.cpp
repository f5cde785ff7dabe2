#include "formats/converter_bitmap.h"

#include "formats/palette.h"

namespace {

constexpr size_t kPixelOffset = 118;
constexpr int64_t kLargestSide = 0xFFFF;

uint32_t Word(std::span<const uint8_t> f, size_t at) { return uint32_t(f[at] | f[at + 1] << 8); }
uint32_t DoubleWord(std::span<const uint8_t> f, size_t at) { return Word(f, at) | Word(f, at + 2) << 16; }

}  // namespace

bool IsConverterBitmap(std::span<const uint8_t> file) {
  return file.size() >= kPixelOffset && file[0] == 'B' && file[1] == 'M' && DoubleWord(file, 10) == kPixelOffset &&
         DoubleWord(file, 14) == 40 && Word(file, 28) == 4 && DoubleWord(file, 30) == 0 &&
         int32_t(DoubleWord(file, 18)) > 0 && int32_t(DoubleWord(file, 22)) > 0;
}

bool ReadConverterBitmap(std::span<const uint8_t> file, IndexedImage& image, std::string& reason) {
  if (!IsConverterBitmap(file)) {
    reason = "not a 16-colour bitmap with its pixels at offset 118";
    return false;
  }
  const int64_t width = int32_t(DoubleWord(file, 18));
  const int64_t height = int32_t(DoubleWord(file, 22));
  if (width > kLargestSide || height > kLargestSide) {
    reason = "a bitmap of " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
    return false;
  }
  const uint32_t rows = uint32_t(height);
  const size_t rowBytes = size_t((width + 7) / 8 * 4);
  if (file.size() - kPixelOffset < rowBytes * rows) {
    reason = "its pixels are cut short (" + std::to_string(file.size()) + " bytes)";
    return false;
  }
  image.width = uint32_t(width);
  image.height = rows;
  image.pixels.resize(size_t(width) * rows);
  for (uint32_t y = 0; y < rows; ++y) {
    const size_t row = kPixelOffset + rowBytes * (rows - 1 - y);
    for (uint32_t x = 0; x < image.width; ++x) {
      const uint8_t pair = file[row + x / 2];
      image.pixels[size_t(y) * image.width + x] = DisplayColourOfBitmapIndex(x % 2 ? pair & 15 : pair >> 4);
    }
  }
  return true;
}
