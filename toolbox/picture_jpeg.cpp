// JPEG through libjpeg-turbo, a few rows at a time. Where the picture is to be made smaller, it is
// decoded at 1/2, 1/4 or 1/8 of its size (the library's scaled inverse DCT), the smallest that is
// still at least as large as the picture wanted: a fraction of the work and of the memory.
#include <setjmp.h>

#include <cstdio>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "toolbox/picture_formats.h"

namespace {

struct JpegRead {
  jpeg_error_mgr errors;  // first: the library's pointer to it is a pointer to this
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = "";
  std::vector<uint8_t> row, rgba;
  std::string reason;  // a refusal of the size declared
};

[[noreturn]] void OnError(j_common_ptr jpeg) {
  auto* read = reinterpret_cast<JpegRead*>(jpeg->err);
  (*jpeg->err->format_message)(jpeg, read->message);
  longjmp(read->jump, 1);
}

// A picture whose data ends early or breaks off at a marker the library would finish in grey:
// such a file is refused; other warnings (extra bytes between segments) are not the picture's.
void OnMessage(j_common_ptr jpeg, int level) {
  if (level == -1 && (jpeg->err->msg_code == JWRN_JPEG_EOF || jpeg->err->msg_code == JWRN_HIT_MARKER ||
                      jpeg->err->msg_code == JWRN_MUST_RESYNC))
    OnError(jpeg);
}

// The fewest bytes of a picture of this many pixels: Huffman coding spends at least a bit on every
// 8x8 block's DC; arithmetic coding may spend less.
uint64_t LeastBytes(const jpeg_decompress_struct& jpeg) {
  const uint64_t pixels = uint64_t(jpeg.image_width) * jpeg.image_height;
  return jpeg.arith_code ? pixels / 65536 : pixels / 512;
}

bool Read(jpeg_decompress_struct& jpeg, PictureFile& file, PictureRows& rows, JpegRead& read) {
  if (setjmp(read.jump)) return false;
  jpeg_create_decompress(&jpeg);
  jpeg_stdio_src(&jpeg, file.stream);
  jpeg_read_header(&jpeg, TRUE);
  if (!rows.Declare(jpeg.image_width, jpeg.image_height, LeastBytes(jpeg), read.reason)) return false;
  // The whole-picture buffers of a progressive picture are the only large allocation: bounded by
  // the pixels declared, which the file's length bounds.
  jpeg.mem->max_memory_to_use = (64l << 20) + long(uint64_t(jpeg.image_width) * jpeg.image_height * 8);
  for (unsigned d : {8u, 4u, 2u}) {
    const unsigned w = (jpeg.image_width + d - 1) / d, h = (jpeg.image_height + d - 1) / d;
    if (w >= unsigned(rows.WantedWidth()) && h >= unsigned(rows.WantedHeight())) {
      jpeg.scale_num = 1;
      jpeg.scale_denom = d;
      break;
    }
  }
  const bool cmyk = jpeg.jpeg_color_space == JCS_CMYK || jpeg.jpeg_color_space == JCS_YCCK;
  jpeg.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  jpeg_start_decompress(&jpeg);
  rows.DecodedSize(int(jpeg.output_width), int(jpeg.output_height));
  read.row.resize(size_t(jpeg.output_width) * size_t(jpeg.output_components));
  read.rgba.resize(size_t(jpeg.output_width) * 4);
  while (jpeg.output_scanline < jpeg.output_height) {
    JSAMPROW to = read.row.data();
    jpeg_read_scanlines(&jpeg, &to, 1);
    const uint8_t* given = read.row.data();
    if (cmyk) {
      // Adobe's files hold the inks inverted (255: none), as every CMYK JPEG met in practice does.
      const bool inverted = jpeg.saw_Adobe_marker;
      for (size_t x = 0; x < jpeg.output_width; ++x) {
        const uint8_t* p = &read.row[x * 4];
        const unsigned k = inverted ? p[3] : 255u - p[3];
        for (int c = 0; c < 3; ++c) read.rgba[x * 4 + size_t(c)] = uint8_t((inverted ? p[c] : 255u - p[c]) * k / 255);
        read.rgba[x * 4 + 3] = 255;
      }
      given = read.rgba.data();
    }
    if (!rows.Row(given)) break;
  }
  return true;
}

}  // namespace

bool DecodeJpeg(PictureFile& file, PictureRows& rows, std::string& reason) {
  JpegRead read;
  jpeg_decompress_struct jpeg{};
  jpeg.err = jpeg_std_error(&read.errors);
  read.errors.error_exit = OnError;
  read.errors.emit_message = OnMessage;
  const bool ok = Read(jpeg, file, rows, read);
  jpeg_destroy_decompress(&jpeg);
  if (!ok) reason = !read.reason.empty() ? read.reason : read.message;
  return ok;
}
