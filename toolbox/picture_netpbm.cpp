// PBM, PGM, PPM (plain or raw) and PAM through libnetpbm, a row at a time, the size the header
// declares checked against the file's length before a row is allocated.
#include <netpbm/pam.h>
#include <setjmp.h>

#include <cctype>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

#include "toolbox/picture_formats.h"

namespace {

// libnetpbm reports an error by calling the message function and then jumping to the buffer
// set; nothing with a destructor lives between the jump and its target.
char gNetpbmError[256];
void KeepNetpbmError(const char* message) {
  std::snprintf(gNetpbmError, sizeof gNetpbmError, "%s", message);
  for (size_t n = std::strlen(gNetpbmError); n > 0 && std::isspace((unsigned char)gNetpbmError[n - 1]);)
    gNetpbmError[--n] = 0;
}
void IgnoreNetpbmMessage(const char*) {}

struct NetpbmRead {
  struct pam header;
  tuple* row = nullptr;
  std::vector<uint16_t> rgba;
  std::string reason;  // a refusal of the size declared
};

// The fewest bytes the pixels of the header take after it: raw samples of one or two bytes, 8
// bits of PBM to a byte; plain PBM a character a pixel, other plain formats a digit and a space a
// sample.
uint64_t LeastPixelBytes(const struct pam& h) {
  const uint64_t w = uint64_t(std::max(h.width, 0)), rows = uint64_t(std::max(h.height, 0));
  switch (h.format) {
    case PBM_FORMAT: return w * rows;
    case RPBM_FORMAT: return (w + 7) / 8 * rows;
    case PGM_FORMAT:
    case PPM_FORMAT: return w * rows * h.depth * 2 - 1;
    default: return w * rows * h.depth * (h.maxval > 255 ? 2 : 1);
  }
}

bool Read(PictureFile& file, PictureRows& rows, NetpbmRead& read) {
  jmp_buf jump;
  jmp_buf* saved = nullptr;
  pm_setjmpbufsave(&jump, &saved);
  if (setjmp(jump) != 0) {
    pm_setjmpbuf(saved);
    return false;
  }
  // Only the fields up to the tuple type: with more, the library keeps the header's comments,
  // and a header that ends in error leaks them. (The library's PAM_STRUCT_SIZE reaches the field
  // through a null pointer.)
  pnm_readpaminit(file.stream, &read.header, int(offsetof(struct pam, tuple_type) + sizeof read.header.tuple_type));
  const struct pam& h = read.header;
  const long headerBytes = std::ftell(file.stream);
  if (h.depth < 1 || h.depth > 16 || h.maxval < 1) {
    read.reason = "its header declares depth " + std::to_string(h.depth) + " and largest value " +
                  std::to_string(h.maxval) + " (depth 1 to 16, largest value 1 or more are read)";
    pm_setjmpbuf(saved);
    return false;
  }
  if (!rows.Declare(h.width, h.height, uint64_t(std::max(headerBytes, 0l)) + LeastPixelBytes(h), read.reason)) {
    pm_setjmpbuf(saved);
    return false;
  }
  const unsigned colourPlanes = h.depth >= 3 ? 3 : 1;
  // The tuple types with opacity keep it in their last plane (RGB_ALPHA, GRAYSCALE_ALPHA,
  // BLACKANDWHITE_ALPHA).
  const std::string_view type(h.tuple_type, strnlen(h.tuple_type, sizeof h.tuple_type));
  const bool alpha = type.ends_with("_ALPHA") && h.depth >= 2;
  read.row = pnm_allocpamrow(&read.header);
  read.rgba.resize(size_t(h.width) * 4);
  for (int y = 0; y < h.height; ++y) {
    pnm_readpamrow(&read.header, read.row);
    for (int x = 0; x < h.width; ++x) {
      const sample* s = read.row[x];
      uint16_t* d = &read.rgba[size_t(x) * 4];
      const auto scaled = [&](unsigned plane) {
        return uint16_t(std::min<sample>(s[plane], h.maxval) * 65535 / h.maxval);
      };
      for (unsigned c = 0; c < 3; ++c) d[c] = scaled(colourPlanes == 3 ? c : 0);
      d[3] = alpha ? scaled(h.depth - 1) : 65535;
    }
    if (!rows.Row(read.rgba.data())) break;
  }
  pm_setjmpbuf(saved);
  return true;
}

}  // namespace

bool DecodeNetpbm(PictureFile& file, PictureRows& rows, std::string& reason) {
  static const bool initialised = [] {
    pm_init("qvl", 0);
    pm_setusererrormsgfn(KeepNetpbmError);
    pm_setusermessagefn(IgnoreNetpbmMessage);
    return true;
  }();
  (void)initialised;
  gNetpbmError[0] = 0;
  NetpbmRead read;
  std::memset(&read.header, 0, sizeof read.header);
  const bool ok = Read(file, rows, read);
  if (read.row) pnm_freepamrow(read.row);
  if (!ok) reason = !read.reason.empty() ? read.reason : gNetpbmError[0] ? gNetpbmError : "it cannot be read";
  return ok;
}
