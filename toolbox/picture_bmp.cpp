// Windows and OS/2 bitmaps: 1, 2, 4 and 8 bits a pixel with a colour table (uncompressed or
// run-length coded), 16, 24 and 32 bits (with bit fields, alpha among them). Every size in the
// headers is checked against the file before a row is read: a bitmap cut short is refused, not
// read with its missing rows black. Uncompressed rows are read one at a time, from the end of
// the file for a bottom-up bitmap; run-length data is unpacked first as colour indexes.
#include <algorithm>
#include <array>
#include <bit>
#include <vector>

#include "toolbox/picture_formats.h"

namespace {

uint32_t Le(const uint8_t* p, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

// One channel of a pixel under its bit field, scaled to 8 bits (rounded: 5 bits give 0, 8, 16,
// 24, 32, 41 ...).
struct Field {
  uint32_t mask = 0;
  int shift = 0, bits = 0;
  uint8_t Of(uint32_t pixel) const {
    if (bits == 0) return 255;
    const uint64_t v = (pixel & mask) >> shift, most = (uint64_t(1) << bits) - 1;
    return uint8_t((v * 255 + most / 2) / most);
  }
};

bool FieldOf(uint32_t mask, Field& field) {
  field = {};
  if (mask == 0) return true;
  field.mask = mask;
  field.shift = std::countr_zero(mask);
  field.bits = std::popcount(mask);
  // Only a run of bits is a channel.
  return std::countr_one(mask >> field.shift) == field.bits;
}

struct Bitmap {
  int64_t width = 0, height = 0;
  bool topDown = false;
  int bits = 0;
  uint32_t compression = 0;
  uint64_t offset = 0;
  std::array<Field, 4> fields{};  // red, green, blue, alpha (bits 0: opaque)
  std::vector<std::array<uint8_t, 4>> palette;
};

constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kJpeg = 4, kPng = 5, kAlphaBitFields = 6;

// The headers: false with the reason for a kind that is not read.
bool ReadHeaders(PictureFile& file, Bitmap& b, std::string& reason) {
  uint8_t h[14 + 124 + 16] = {};
  const size_t got = std::fread(h, 1, sizeof h, file.stream);
  if (got < 18) {
    reason = "it is cut short in its header";
    return false;
  }
  b.offset = Le(h + 10, 4);
  const uint32_t size = Le(h + 14, 4);
  const bool core = size == 12, os2 = size == 16 || size == 64;
  if (!core && !os2 && size < 40) {
    reason = "its header of " + std::to_string(size) + " bytes is of no kind known";
    return false;
  }
  const size_t headerEnd = 14 + size_t(std::min<uint32_t>(size, 124));
  if (got < headerEnd) {
    reason = "it is cut short in its header";
    return false;
  }
  const uint8_t* i = h + 18;
  if (core) {
    b.width = Le(i, 2), b.height = Le(i + 2, 2), b.bits = int(Le(i + 6, 2));
  } else {
    b.width = int32_t(Le(i, 4));
    const int64_t height = int32_t(Le(i + 4, 4));
    b.topDown = height < 0;
    b.height = height < 0 ? -height : height;
    b.bits = int(Le(i + 10, 2));
    b.compression = size >= 20 ? Le(i + 12, 4) : kRgb;
  }
  if (os2 && b.compression != kRgb && b.compression != kRle8 && b.compression != kRle4) {
    reason = "it is an OS/2 bitmap coded as " + std::string(b.compression == 3 ? "Huffman 1D" : "24-bit run lengths") +
             ", which is not read";
    return false;
  }
  if (b.compression == kJpeg || b.compression == kPng) {
    reason = std::string("it holds a ") + (b.compression == kJpeg ? "JPEG" : "PNG") +
             " picture inside, which is not read";
    return false;
  }
  static constexpr int kDepths[] = {1, 2, 4, 8, 16, 24, 32};
  if (std::find(std::begin(kDepths), std::end(kDepths), b.bits) == std::end(kDepths)) {
    reason = std::to_string(b.bits) + " bits a pixel are not read (1, 2, 4, 8, 16, 24 and 32 are)";
    return false;
  }
  const bool rle = b.compression == kRle8 || b.compression == kRle4;
  const bool fields = b.compression == kBitFields || b.compression == kAlphaBitFields;
  if (b.compression > kAlphaBitFields || (b.compression == kRle8 && b.bits != 8) ||
      (b.compression == kRle4 && b.bits != 4) || (fields && b.bits != 16 && b.bits != 32)) {
    reason = "compression " + std::to_string(b.compression) + " at " + std::to_string(b.bits) +
             " bits a pixel is of no kind known";
    return false;
  }
  if (rle && b.topDown) {
    reason = "its run-length data is stored top-down, which bitmaps never are";
    return false;
  }
  // The bit fields: in the header from its 52-byte form on, else just after it.
  size_t after = headerEnd;
  uint32_t masks[4] = {0, 0, 0, 0};
  if (fields) {
    const uint8_t* m = size >= 52 ? h + 14 + 40 : h + headerEnd;
    const int count = b.compression == kAlphaBitFields || size >= 56 ? 4 : 3;
    if (size < 52) after += size_t(count) * 4;
    if (after > got) {
      reason = "it is cut short in its bit fields";
      return false;
    }
    for (int c = 0; c < count; ++c) masks[c] = Le(m + 4 * c, 4);
  } else if (b.bits == 16) {
    masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  } else if (b.bits == 32) {
    // The fourth byte of a plain 32-bit pixel is unused.
    masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
  }
  for (int c = 0; c < 4; ++c)
    if (!FieldOf(masks[c], b.fields[size_t(c)]) || (c < 3 && (b.bits == 16 || b.bits == 32) && masks[c] == 0)) {
      reason = "its bit field " + std::to_string(masks[c]) + " is not one run of bits";
      return false;
    }
  if (b.bits <= 8) {
    const uint32_t used = core ? 0 : size >= 36 ? Le(h + 14 + 32, 4) : 0;
    const uint32_t most = 1u << b.bits;
    const size_t entries = used == 0 || used > most ? most : used, entryBytes = core ? 3 : 4;
    // Entries the file does not hold are black; indexes past the table too.
    b.palette.assign(most, {0, 0, 0, 255});
    std::vector<uint8_t> table(entries * entryBytes);
    if (!file.Seek(14 + size + (fields && size < 52 ? after - headerEnd : 0))) {
      reason = "it is cut short before its colour table";
      return false;
    }
    const size_t read = std::fread(table.data(), 1, table.size(), file.stream);
    for (size_t e = 0; e < read / entryBytes; ++e)
      b.palette[e] = {table[e * entryBytes + 2], table[e * entryBytes + 1], table[e * entryBytes], 255};
  }
  return true;
}

// The run-length data, unpacked as colour indexes, bottom row first. False when it ends before
// its end mark or draws outside the picture.
bool Unpack(PictureFile& file, const Bitmap& b, std::vector<uint8_t>& indexes, std::string& reason) {
  const size_t w = size_t(b.width), h = size_t(b.height);
  indexes.assign(w * h, 0);
  const bool four = b.compression == kRle4;
  size_t x = 0, y = 0;
  uint8_t pair[2];
  // A run past the end of its row is cut there (encoders pad odd runs); one past the last row
  // draws outside the picture.
  const auto put = [&](uint8_t index) {
    if (y >= h) return false;
    if (x < w) indexes[y * w + x] = index;
    ++x;
    return true;
  };
  const auto outside = [&] {
    reason = "its run-length data draws outside the picture";
    return false;
  };
  for (;;) {
    if (!file.Read(pair, 2)) break;
    if (pair[0] > 0) {
      for (int n = 0; n < pair[0]; ++n)
        if (!put(four ? uint8_t(n % 2 ? pair[1] & 15 : pair[1] >> 4) : pair[1])) return outside();
      continue;
    }
    if (pair[1] == 0) {
      x = 0, ++y;
    } else if (pair[1] == 1) {
      return true;
    } else if (pair[1] == 2) {
      uint8_t step[2];
      if (!file.Read(step, 2)) break;
      x += step[0], y += step[1];
      if (y > h || (y == h && x > 0)) return outside();
    } else {
      const size_t count = pair[1], bytes = four ? (count + 1) / 2 : count;
      uint8_t run[256];
      if (!file.Read(run, bytes + bytes % 2)) break;
      for (size_t n = 0; n < count; ++n)
        if (!put(four ? uint8_t(n % 2 ? run[n / 2] & 15 : run[n / 2] >> 4) : run[n])) return outside();
    }
  }
  // Data that ends without its end mark is whole only when every row was given.
  if (y >= h || (y + 1 == h && x >= w)) return true;
  reason = "its run-length data is cut short";
  return false;
}

}  // namespace

bool DecodeBmp(PictureFile& file, PictureRows& rows, std::string& reason) {
  Bitmap b;
  if (!ReadHeaders(file, b, reason)) return false;
  const bool rle = b.compression == kRle8 || b.compression == kRle4;
  const uint64_t w = uint64_t(std::max<int64_t>(b.width, 0)), h = uint64_t(std::max<int64_t>(b.height, 0));
  const uint64_t rowBytes = (w * uint64_t(b.bits) + 31) / 32 * 4;
  // Run-length data packs at most a few thousand pixels into a byte (runs of 255, rows ended
  // early, jumps); uncompressed rows are all there, the last one's padding aside.
  const uint64_t least =
      rle ? b.offset + 2 + w * h / 4096 : b.offset + (h > 0 ? rowBytes * (h - 1) + (w * uint64_t(b.bits) + 7) / 8 : 0);
  if (!rows.Declare(b.width, b.height, least, reason)) return false;
  if (!file.Seek(b.offset)) {
    reason = "its pixels start past its end";
    return false;
  }
  std::vector<uint8_t> rgba(w * 4);
  if (rle) {
    std::vector<uint8_t> indexes;
    if (!Unpack(file, b, indexes, reason)) return false;
    for (uint64_t y = 0; y < h; ++y) {
      const uint8_t* from = &indexes[(h - 1 - y) * w];
      for (uint64_t x = 0; x < w; ++x) std::copy_n(b.palette[from[x]].data(), 4, &rgba[x * 4]);
      if (!rows.Row(rgba.data())) break;
    }
    return true;
  }
  std::vector<uint8_t> row(rowBytes);
  for (uint64_t y = 0; y < h; ++y) {
    const uint64_t stored = b.topDown ? y : h - 1 - y;
    const uint64_t at = b.offset + stored * rowBytes;
    const size_t bytes = size_t(std::min<uint64_t>(rowBytes, file.length - std::min(file.length, at)));
    if (!file.Seek(at) || bytes < (w * uint64_t(b.bits) + 7) / 8 || !file.Read(row.data(), bytes)) {
      reason = "it is cut short in its pixels";
      return false;
    }
    for (uint64_t x = 0; x < w; ++x) {
      uint8_t* d = &rgba[x * 4];
      if (b.bits <= 8) {
        const uint64_t bit = x * uint64_t(b.bits);
        const unsigned index = row[bit / 8] >> (8 - b.bits - bit % 8) & ((1u << b.bits) - 1);
        std::copy_n(b.palette[index].data(), 4, d);
      } else if (b.bits == 24) {
        d[0] = row[x * 3 + 2], d[1] = row[x * 3 + 1], d[2] = row[x * 3], d[3] = 255;
      } else {
        const uint32_t pixel = b.bits == 16 ? Le(&row[x * 2], 2) : Le(&row[x * 4], 4);
        for (size_t c = 0; c < 4; ++c) d[c] = b.fields[c].Of(pixel);
      }
    }
    if (!rows.Row(rgba.data())) break;
  }
  return true;
}
