// The planar image array (a screen rectangle copied out of the four planes: width, height,
// then four plane rows per scan line) and the image file (the array behind the 7-byte
// memory-image header: FDh, segment, offset, length).
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "services/runtime/program_end.h"

// An array of 16-bit elements indexed from 0; the image starts at the first byte of element 0.
using ImageArray = std::vector<uint16_t>;

constexpr uint8_t kImageFileSignature = 0xFD;
constexpr uint32_t kImageFileHeaderBytes = 7;
// The segment every image file records for its array. The emulated program's arrays have no
// real-mode address, so the header names the paragraph where a DOS program's far arrays
// typically begin on a 640 KiB machine, 2000h; readers that name their own destination (the
// program's load among them) ignore it. The offset is always 0.
constexpr uint16_t kImageFileSegment = 0x2000;

// Bytes an image array of that size takes: 4 + 4 x height x ((width + 7) div 8), saturating
// at 4294967295 for sizes no 32-bit count can hold.
uint32_t ImageArrayBytes(uint32_t width, uint32_t height);

// The array's bytes, little-endian within each element. Byte i must lie inside the array.
inline uint8_t ImageArrayByte(const ImageArray& array, uint32_t i) {
  return uint8_t(array[i >> 1] >> (8 * (i & 1)));
}
inline void SetImageArrayByte(ImageArray& array, uint32_t i, uint8_t value) {
  uint16_t& e = array[i >> 1];
  e = (i & 1) ? uint16_t((e & 0x00FF) | value << 8) : uint16_t((e & 0xFF00) | value);
}
// Bytes at..at+n-1 of the array from or to `bytes`; they must lie inside the array. On a
// little-endian host the elements' bytes lie in memory in the array's order: one copy.
inline void GetImageArrayBytes(const ImageArray& array, uint32_t at, uint8_t* bytes, uint32_t n) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(bytes, reinterpret_cast<const uint8_t*>(array.data()) + at, n);
  } else {
    for (uint32_t i = 0; i < n; ++i) bytes[i] = ImageArrayByte(array, at + i);
  }
}
inline void SetImageArrayBytes(ImageArray& array, uint32_t at, const uint8_t* bytes, uint32_t n) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(reinterpret_cast<uint8_t*>(array.data()) + at, bytes, n);
  } else {
    for (uint32_t i = 0; i < n; ++i) SetImageArrayByte(array, at + i, bytes[i]);
  }
}
// Bytes the array holds from element 0 on.
inline uint64_t ImageArrayCapacity(const ImageArray& array) { return uint64_t(array.size()) * 2; }

// Capture: corners in either order, both inclusive; error 5 when the array holds fewer than
// ImageArrayBytes bytes (nothing written) or the rectangle is wider or taller than 65535.
// Put: replace mode; error 5 when the rectangle is not wholly on the screen, is empty, or the
// array holds fewer bytes than its own Width and Height need (nothing drawn).
// Save: error 5 when the array holds fewer than `length` bytes; the write's errors (61).
// Load: 53 missing; 54 for fewer than 7 bytes, a first byte other than FDh, or data shorter
// than Length; 5 when the array holds fewer than Length bytes (nothing written).
ErrorCode TryCaptureImage(int16_t x1, int16_t y1, int16_t x2, int16_t y2, ImageArray& array);
ErrorCode TryPutImage(int16_t x, int16_t y, const ImageArray& array);
ErrorCode TrySaveImageFile(std::string_view name, const ImageArray& array, uint16_t length);
ErrorCode TryLoadImageFile(std::string_view name, ImageArray& array);

// The header of an image file as read from disk, without its data: Length, and Width and
// Height from the first four data bytes (0 when the data are shorter). Errors as the load.
struct ImageFileInfo {
  uint16_t length = 0;
  uint16_t width = 0;
  uint16_t height = 0;
};
ErrorCode TryReadImageFileInfo(std::string_view name, ImageFileInfo& info);

void CaptureImage(int16_t x1, int16_t y1, int16_t x2, int16_t y2, ImageArray& array,
                  SourceLocation where = SourceLocation::current());
void PutImage(int16_t x, int16_t y, const ImageArray& array,
              SourceLocation where = SourceLocation::current());
void SaveImageFile(std::string_view name, const ImageArray& array, uint16_t length,
                   SourceLocation where = SourceLocation::current());
void LoadImageFile(std::string_view name, ImageArray& array,
                   SourceLocation where = SourceLocation::current());
ImageFileInfo ReadImageFileInfo(std::string_view name,
                                SourceLocation where = SourceLocation::current());
