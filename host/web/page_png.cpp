// Indexed PNG files in the page, where there is no libpng: 8 bits a pixel, the rows stored in
// deflate's uncompressed blocks. The same pixels and palette as the native writer's files, larger.
#include <array>
#include <cstdio>
#include <cstring>

#include "host/png/png_writer.h"

namespace {

constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<uint32_t, 256> kCrc = MakeCrcTable();

void Be32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  Be32(out, uint32_t(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = start; i < out.size(); ++i) crc = kCrc[(crc ^ out[i]) & 0xFF] ^ (crc >> 8);
  Be32(out, crc ^ 0xFFFFFFFFu);
}

}  // namespace

bool EncodeIndexedPng(int width, int height, const uint8_t* pixels, const Rgb* palette, int paletteSize,
                      std::vector<uint8_t>& bytes, std::string& error, const PngCompression&) {
  if (width <= 0 || height <= 0 || paletteSize < 1 || paletteSize > 256) {
    error = "no picture or no palette to write";
    return false;
  }
  for (size_t i = 0, n = size_t(width) * size_t(height); i < n; ++i)
    if (pixels[i] >= paletteSize) {
      error = "a pixel names a colour the palette does not hold";
      return false;
    }
  bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  Be32(header, uint32_t(width));
  Be32(header, uint32_t(height));
  header.insert(header.end(), {8, 3, 0, 0, 0});  // 8 bits, indexed, deflate, no filter, no interlace
  Chunk(bytes, "IHDR", header);
  std::vector<uint8_t> colours;
  for (int n = 0; n < paletteSize; ++n) colours.insert(colours.end(), {palette[n].r, palette[n].g, palette[n].b});
  Chunk(bytes, "PLTE", colours);

  // Each row behind its filter byte (0: none), in stored blocks of at most 65,535 bytes.
  std::vector<uint8_t> raw;
  raw.reserve(size_t(height) * (size_t(width) + 1));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), pixels + size_t(y) * size_t(width), pixels + size_t(y + 1) * size_t(width));
  }
  std::vector<uint8_t> z = {0x78, 0x01};
  for (size_t at = 0; at < raw.size() || at == 0;) {
    const size_t n = std::min<size_t>(65535, raw.size() - at);
    const bool last = at + n == raw.size();
    z.insert(z.end(), {uint8_t(last), uint8_t(n), uint8_t(n >> 8), uint8_t(~n), uint8_t(~n >> 8)});
    z.insert(z.end(), raw.begin() + ptrdiff_t(at), raw.begin() + ptrdiff_t(at + n));
    at += n;
    if (last) break;
  }
  uint32_t a = 1, b = 0;  // Adler-32 of the rows
  for (uint8_t v : raw) a = (a + v) % 65521, b = (b + a) % 65521;
  Be32(z, b << 16 | a);
  Chunk(bytes, "IDAT", z);
  Chunk(bytes, "IEND", {});
  return true;
}

bool WriteIndexedPng(const std::filesystem::path& file, int width, int height, const uint8_t* pixels,
                     const Rgb* palette, int paletteSize, std::string& error, const PngCompression& compression) {
  std::vector<uint8_t> bytes;
  if (!EncodeIndexedPng(width, height, pixels, palette, paletteSize, bytes, error, compression)) return false;
  FILE* out = std::fopen(file.c_str(), "wb");
  if (!out) {
    error = "cannot write " + file.string() + ": " + std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  if (std::fclose(out) != 0 || !written) {
    error = "cannot write " + file.string();
    return false;
  }
  return true;
}
