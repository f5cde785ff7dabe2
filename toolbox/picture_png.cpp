// PNG through libpng: every colour type and depth made RGBA of 8 or 16 bits, read a row at a
// time (an interlaced picture, whose rows come in seven passes, is gathered whole first).
#include <png.h>
#include <setjmp.h>

#include <bit>
#include <cstring>
#include <vector>

#include "toolbox/picture_formats.h"

namespace {

// libpng reports an error by calling OnError, which must not return: it jumps back to the setjmp
// in Read with the message kept.
struct PngRead {
  PictureFile* file;
  PictureRows* rows;
  jmp_buf jump;
  char message[200] = "";
  std::vector<uint8_t> pixels;  // one row, or every row of an interlaced picture
  std::string reason;           // a refusal of the size declared
};

void OnError(png_structp png, png_const_charp message) {
  auto* read = static_cast<PngRead*>(png_get_error_ptr(png));
  std::snprintf(read->message, sizeof read->message, "%s", message);
  longjmp(read->jump, 1);
}
void OnWarning(png_structp, png_const_charp) {}

void ReadBytes(png_structp png, png_bytep to, size_t count) {
  auto* read = static_cast<PngRead*>(png_get_io_ptr(png));
  if (!read->file->Read(to, count)) png_error(png, "it is cut short");
}

// Deflate packs at most about 1032 bytes into one.
constexpr uint64_t kDensestDeflate = 1032;

bool Read(png_structp png, png_infop info, PngRead& read) {
  if (setjmp(read.jump)) return false;
  png_set_read_fn(png, &read, ReadBytes);
  png_set_user_limits(png, uint32_t(kLongestPictureSide), uint32_t(kLongestPictureSide));
  // What the chunks beside the pixels may cost: a colour profile or text decompressed to at most
  // 1 MiB, and no more than 100 chunks of unknown kinds, whatever the file says.
  png_set_chunk_malloc_max(png, 1 << 20);
  png_set_chunk_cache_max(png, 100);
  png_read_info(png, info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, type = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &type, &interlace, nullptr, nullptr);
  const uint64_t bitsAPixel = uint64_t(png_get_channels(png, info)) * uint64_t(depth);
  const uint64_t raw = uint64_t(height) * (1 + (uint64_t(width) * bitsAPixel + 7) / 8);
  if (!read.rows->Declare(width, height, raw / kDensestDeflate, read.reason)) return false;
  png_set_expand(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFFFF, PNG_FILLER_AFTER);
  const bool wide = depth == 16;
  if (wide && std::endian::native == std::endian::little) png_set_swap(png);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const size_t rowBytes = size_t(width) * 4 * (wide ? 2 : 1);
  if (png_get_rowbytes(png, info) != rowBytes) png_error(png, "its rows are not of the size expected");
  const auto give = [&](const uint8_t* row) {
    return wide ? read.rows->Row(reinterpret_cast<const uint16_t*>(row)) : read.rows->Row(row);
  };
  if (passes == 1) {
    read.pixels.resize(rowBytes);
    for (png_uint_32 y = 0; y < height; ++y) {
      png_read_row(png, read.pixels.data(), nullptr);
      if (!give(read.pixels.data())) break;
    }
    return true;
  }
  read.pixels.assign(rowBytes * height, 0);
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, &read.pixels[rowBytes * y], nullptr);
  for (png_uint_32 y = 0; y < height && give(&read.pixels[rowBytes * y]);) ++y;
  return true;
}

}  // namespace

bool DecodePng(PictureFile& file, PictureRows& rows, std::string& reason) {
  PngRead read{&file, &rows, {}, "", {}, {}};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &read, OnError, OnWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    reason = "out of memory";
    return false;
  }
  const bool ok = Read(png, info, read);
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) reason = !read.reason.empty() ? read.reason : read.message;
  return ok;
}
