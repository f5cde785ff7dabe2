#include "host/png/png_writer.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct PngFailure {
  char message[256];
};

void OnPngError(png_structp png, png_const_charp message) {
  auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
  std::snprintf(failure->message, sizeof failure->message, "%s", message);
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// The one check of the indexes (libpng's own is turned off): every index names a colour. For a
// palette of 2, 4, 16, ... entries, eight indexes at a time show their bits above its size.
bool IndexesInPalette(const uint8_t* pixels, size_t count, int paletteSize) {
  if (paletteSize == 256) return true;
  size_t i = 0;
  if ((paletteSize & (paletteSize - 1)) == 0) {
    const uint64_t outside = 0x0101010101010101ull * uint8_t(~(paletteSize - 1));
    uint64_t seen = 0;
    for (; i + 8 <= count; i += 8) {
      uint64_t eight;
      std::memcpy(&eight, pixels + i, 8);
      seen |= eight;
    }
    if (seen & outside) return false;
  }
  uint8_t largest = 0;
  for (; i < count; ++i) largest = std::max(largest, pixels[i]);
  return largest < paletteSize;
}

// Packs a row of indexes below 16 two to a byte, the left one in the high half.
void PackRow(const uint8_t* row, int width, uint8_t* packed) {
  int x = 0;
  for (; x + 8 <= width; x += 8, packed += 4) {
    uint64_t eight;  // the indexes of x to x + 7, the first in the lowest byte
    std::memcpy(&eight, row + x, 8);
    // Each 16-bit lane: its first index in the high half of its low byte, the second below it.
    uint64_t pairs = (eight << 4 & 0x00F000F000F000F0ull) | (eight >> 8 & 0x000F000F000F000Full);
    pairs = (pairs | pairs >> 8) & 0x0000FFFF0000FFFFull;
    const uint32_t four = uint32_t(pairs | pairs >> 16);
    const uint8_t bytes[4] = {uint8_t(four), uint8_t(four >> 8), uint8_t(four >> 16), uint8_t(four >> 24)};
    std::memcpy(packed, bytes, 4);
  }
  for (; x + 1 < width; x += 2) *packed++ = uint8_t(row[x] << 4 | row[x + 1]);
  if (x < width) *packed = uint8_t(row[x] << 4);
}

// What one file's libpng calls need.
struct PngPicture {
  int width, height, depth;
  const uint8_t* pixels;
  const png_color* colours;
  int paletteSize;
  uint8_t* packedRow;  // (width + 1) / 2 bytes for bit depth 4
  const PngCompression* compression;
};

// The libpng calls; false when libpng reported an error. No C++ object lives in this frame, so
// the error's longjmp skips no destructor.
bool WritePng(png_structp png, png_infop info, std::FILE* out, const PngPicture& p) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, out);
  png_set_IHDR(png, info, png_uint_32(p.width), png_uint_32(p.height), p.depth, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, p.colours, p.paletteSize);
  png_set_check_for_invalid_index(png, 0);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, p.compression->level);
  png_set_compression_strategy(
      png, p.compression->strategy == PngCompression::Strategy::RunLength ? Z_RLE : Z_DEFAULT_STRATEGY);
  png_write_info(png, info);
  for (int y = 0; y < p.height; ++y) {
    const uint8_t* row = p.pixels + size_t(y) * size_t(p.width);
    if (p.depth == 8) {
      png_write_row(png, row);
      continue;
    }
    PackRow(row, p.width, p.packedRow);
    png_write_row(png, p.packedRow);
  }
  png_write_end(png, info);
  return true;
}

// The checks before anything is written.
bool CanWrite(int width, int height, const uint8_t* pixels, int paletteSize, std::string& error) {
  if (width <= 0 || height <= 0 || paletteSize < 1 || paletteSize > 256) {
    error = "bad picture size or palette";
    return false;
  }
  if (!IndexesInPalette(pixels, size_t(width) * size_t(height), paletteSize)) {
    error = "a pixel lies outside the palette";
    return false;
  }
  return true;
}

bool WriteTo(std::FILE* out, int width, int height, const uint8_t* pixels, const Rgb* palette,
             int paletteSize, std::string& error, const PngCompression& compression) {
  const int depth = compression.packSmallPalettes && paletteSize <= 16 ? 4 : 8;
  std::vector<png_color> colours(static_cast<size_t>(paletteSize));
  for (int i = 0; i < paletteSize; ++i) colours[size_t(i)] = {palette[i].r, palette[i].g, palette[i].b};
  std::vector<uint8_t> packedRow(depth == 4 ? (size_t(width) + 1) / 2 : 0);
  PngFailure failure{};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, OnPngError, OnPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, nullptr);
    error = "out of memory";
    return false;
  }
  const PngPicture picture{width, height, depth, pixels, colours.data(), paletteSize, packedRow.data(), &compression};
  const bool written = WritePng(png, info, out, picture);
  png_destroy_write_struct(&png, &info);
  if (!written) error = failure.message;
  return written;
}

}  // namespace

bool WriteIndexedPng(const std::filesystem::path& file, int width, int height, const uint8_t* pixels,
                     const Rgb* palette, int paletteSize, std::string& error,
                     const PngCompression& compression) {
  if (!CanWrite(width, height, pixels, paletteSize, error)) return false;
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (!out) {
    error = file.string() + ": " + std::strerror(errno);
    return false;
  }
  if (!WriteTo(out, width, height, pixels, palette, paletteSize, error, compression)) {
    std::fclose(out);
    error = file.string() + ": " + error;
    return false;
  }
  if (std::fclose(out) != 0) {
    error = file.string() + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool EncodeIndexedPng(int width, int height, const uint8_t* pixels, const Rgb* palette, int paletteSize,
                      std::vector<uint8_t>& bytes, std::string& error, const PngCompression& compression) {
  if (!CanWrite(width, height, pixels, paletteSize, error)) return false;
  char* buffer = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&buffer, &size);
  if (!out) {
    error = std::strerror(errno);
    return false;
  }
  const bool written = WriteTo(out, width, height, pixels, palette, paletteSize, error, compression);
  const bool closed = std::fclose(out) == 0;
  if (written && closed) bytes.assign(buffer, buffer + size);
  std::free(buffer);
  if (written && !closed) error = "out of memory";
  return written && closed;
}
