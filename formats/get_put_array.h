// The 16-colour GET/PUT array of the planar screens: width in pixels and height as 16-bit
// little-endian words, then for each scan line from the top the four plane rows, plane 0
// first. A plane row holds (width + 7) div 8 bytes, the leftmost pixel in bit 7; bit p of a
// pixel's colour number lies in plane p; the unused low bits of a row's last byte are 0.
// This is the array BASIC's GET writes and PUT reads on SCREEN 9 and SCREEN 12, and the data
// of an image file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// A picture as display colour numbers (0 to 15), row by row from the top.
struct IndexedImage {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> pixels;  // width x height
  uint8_t At(uint32_t x, uint32_t y) const { return pixels[size_t(y) * width + x]; }
};

constexpr uint32_t kGetPutHeaderBytes = 4;  // width and height
constexpr uint32_t kGetPutLargestSide = 0xFFFF;

inline uint32_t PlaneRowBytes(uint32_t width) { return (width + 7) / 8; }
// 4 + 4 x height x PlaneRowBytes(width); sizes of up to 65535 x 65535 fit 64 bits.
inline uint64_t GetPutArrayBytes(uint32_t width, uint32_t height) {
  return kGetPutHeaderBytes + 4ull * height * PlaneRowBytes(width);
}

// N in "DIM A%(N)": the last index of the 16-bit integer array that holds `bytes` (an odd byte
// takes a whole element). Every figure the toolbox prints and every program it writes uses it;
// the converter's own information box shows bytes / 2, one element to spare for an even count.
inline uint64_t DimBound(uint64_t bytes) { return bytes == 0 ? 0 : (bytes + 1) / 2 - 1; }

// The array of a picture of at most 65535 x 65535 pixels (larger sides cannot be written; the
// result is then empty). Only the low four bits of each pixel count.
std::vector<uint8_t> EncodeGetPutArray(const IndexedImage& image);

// The width and height an array's first four bytes give (0 x 0 for fewer bytes).
struct GetPutSize {
  uint32_t width = 0, height = 0;
};
GetPutSize GetPutArraySize(std::span<const uint8_t> array);

// The picture an array holds. False, with the reason in one line, when `array` is shorter
// than its own width and height need. Bytes after the picture are not read.
bool DecodeGetPutArray(std::span<const uint8_t> array, IndexedImage& image, std::string& reason);
