#include "formats/bmp4.h"

#include "formats/palette.h"

namespace {

void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}

}  // namespace

std::vector<uint8_t> EncodeBmp4(int width, int height, std::span<const uint8_t> displayColours,
                                const std::array<Rgb, 16>& shown) {
  const size_t rowBytes = (size_t(width) + 7) / 8 * 4;  // two pixels a byte, rows of whole 32-bit words
  const size_t pixelBytes = rowBytes * size_t(height);
  std::vector<uint8_t> b(kBmp4PixelOffset + pixelBytes, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, uint32_t(b.size()));
  Put32(b, 10, kBmp4PixelOffset);
  Put32(b, 14, 40);  // info header size
  Put32(b, 18, uint32_t(width));
  Put32(b, 22, uint32_t(height));  // positive: bottom-up
  Put16(b, 26, 1);                 // planes
  Put16(b, 28, 4);                 // bits per pixel
  Put32(b, 30, 0);                 // uncompressed
  Put32(b, 34, uint32_t(pixelBytes));
  Put32(b, 38, 2835);  // 72 dots per inch
  Put32(b, 42, 2835);
  Put32(b, 46, 16);  // colours used
  Put32(b, 50, 16);  // colours important
  for (int i = 0; i < 16; ++i) {
    const Rgb c = shown[DisplayColourOfBitmapIndex(uint8_t(i))];
    uint8_t* entry = &b[54 + 4 * size_t(i)];
    entry[0] = c.b;
    entry[1] = c.g;
    entry[2] = c.r;
  }
  for (int y = 0; y < height; ++y) {
    uint8_t* row = &b[kBmp4PixelOffset + rowBytes * size_t(height - 1 - y)];
    const uint8_t* from = &displayColours[size_t(y) * size_t(width)];
    for (int x = 0; x < width; ++x) {
      const uint8_t index = DisplayColourOfBitmapIndex(from[x] & 15);
      row[x / 2] |= x % 2 ? index : uint8_t(index << 4);
    }
  }
  return b;
}
