/*
 * Writes a picture as an 8-bit palette PNG through libpng. Size and indexes are checked before the
 * file is opened, so bad input leaves an existing file untouched. When libpng fails, its error
 * handler stores the message in the caller's PngFailure and jumps back into WriteIndexedPng, which
 * frees libpng's structures and closes the file.
 */
#include "host/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct PngFailure {
  char message[256];
};

// libpng requires that its error handler does not return, hence the jump. The message is copied
// first, cut to 255 characters.
void OnPngError(png_structp png, png_const_charp message) {
  auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
  std::snprintf(failure->message, sizeof failure->message, "%s", message);
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

}  // namespace

bool WriteIndexedPng(const std::filesystem::path& file, int width, int height, const uint8_t* pixels,
                     const PngColour* palette, int paletteSize, std::string& error) {
  if (width <= 0 || height <= 0 || paletteSize < 1 || paletteSize > 256) {
    error = "bad picture size or palette";
    return false;
  }
  // With 16 entries, index 15 passes and 16 is refused.
  for (size_t i = 0, n = size_t(width) * size_t(height); i < n; ++i) {
    if (pixels[i] >= paletteSize) {
      error = "a pixel lies outside the palette";
      return false;
    }
  }
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (!out) {
    error = file.string() + ": " + std::strerror(errno);
    return false;
  }
  PngFailure failure{};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, OnPngError, OnPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, nullptr);
    std::fclose(out);
    error = "out of memory";
    return false;
  }
  std::vector<png_color> colours(static_cast<size_t>(paletteSize));  // before setjmp: no destructor is skipped
  for (int i = 0; i < paletteSize; ++i) colours[size_t(i)] = {palette[i].r, palette[i].g, palette[i].b};
  // An error in a libpng call below resumes here. The variables used are not changed after setjmp,
  // so they still hold their values.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
    error = file.string() + ": " + failure.message;
    return false;
  }
  png_init_io(png, out);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, colours.data(), paletteSize);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) png_write_row(png, pixels + size_t(y) * size_t(width));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may be written only now, so a full disk can first show here.
  if (std::fclose(out) != 0) {
    error = file.string() + ": " + std::strerror(errno);
    return false;
  }
  return true;
}
