#include "formats/screen_palette.h"

#include <algorithm>

namespace {

constexpr char kSignature[] = "QVLPAL";
constexpr size_t kSignatureBytes = 6;

// The level of an 8-bit value on the screen, the nearest one.
int NearestLevel(int screen, int value) {
  const int high = HighestLevel(screen);
  return (value * high + 127) / 255;
}

}  // namespace

ScreenPalette DefaultScreenPalette(int screen) {
  ScreenPalette p;
  p.screen = screen;
  for (size_t n = 0; n < 16; ++n) {
    const Rgb c = kDefaultPalette[n];
    p.levels[n] = {uint8_t(NearestLevel(screen, c.r)), uint8_t(NearestLevel(screen, c.g)),
                   uint8_t(NearestLevel(screen, c.b))};
  }
  return p;
}

std::array<Rgb, 16> ShownColours(const ScreenPalette& palette) {
  std::array<Rgb, 16> colours{};
  for (size_t n = 0; n < 16; ++n) {
    const auto& l = palette.levels[n];
    colours[n] = {ShownLevel(palette.screen, l[0]), ShownLevel(palette.screen, l[1]),
                  ShownLevel(palette.screen, l[2])};
  }
  return colours;
}

uint32_t PaletteStatementValue(const ScreenPalette& palette, int n) {
  const auto& l = palette.levels[size_t(n) & 15];
  if (palette.screen == 12) return uint32_t(l[0]) + 256u * l[1] + 65536u * l[2];
  const uint32_t r = l[0] & 3u, g = l[1] & 3u, b = l[2] & 3u;
  return (b >> 1) | (g >> 1) << 1 | (r >> 1) << 2 | (b & 1) << 3 | (g & 1) << 4 | (r & 1) << 5;
}

std::vector<uint8_t> EncodePaletteFile(const ScreenPalette& palette) {
  std::vector<uint8_t> file(kSignature, kSignature + kSignatureBytes);
  file.push_back(uint8_t(palette.screen));
  file.push_back(16);
  for (const auto& l : palette.levels) file.insert(file.end(), l.begin(), l.end());
  return file;
}

bool DecodePaletteFile(std::span<const uint8_t> file, ScreenPalette& palette, std::string& reason) {
  if (file.size() != kPaletteFileBytes) {
    reason = "a palette file has " + std::to_string(kPaletteFileBytes) + " bytes, not " + std::to_string(file.size());
    return false;
  }
  if (!std::equal(file.begin(), file.begin() + kSignatureBytes, kSignature)) {
    reason = "not a palette file (it does not start with QVLPAL)";
    return false;
  }
  const int screen = file[6];
  if (screen != 9 && screen != 12) {
    reason = "a palette for screen " + std::to_string(screen) + " (only 9 and 12 have one)";
    return false;
  }
  if (file[7] != 16) {
    reason = "a palette of " + std::to_string(file[7]) + " colours, not 16";
    return false;
  }
  ScreenPalette p;
  p.screen = screen;
  for (size_t n = 0; n < 16; ++n)
    for (size_t c = 0; c < 3; ++c) {
      const uint8_t level = file[8 + 3 * n + c];
      if (level > HighestLevel(screen)) {
        reason = "colour " + std::to_string(n) + " has level " + std::to_string(level) + ", above SCREEN " +
                 std::to_string(screen) + "'s highest (" + std::to_string(HighestLevel(screen)) + ")";
        return false;
      }
      p.levels[n][c] = level;
    }
  palette = p;
  return true;
}

bool PaletteForScreen(const ScreenPalette& palette, int screen, ScreenPalette& out, std::string& reason) {
  if (palette.screen == screen) {
    out = palette;
    return true;
  }
  ScreenPalette p;
  p.screen = screen;
  for (size_t n = 0; n < 16; ++n)
    for (size_t c = 0; c < 3; ++c) {
      const int level = palette.levels[n][c];
      if (screen == 12) {
        p.levels[n][c] = uint8_t(level * 21);
      } else if (level % 21 == 0) {
        p.levels[n][c] = uint8_t(level / 21);
      } else {
        reason = "colour " + std::to_string(n) + " has a DAC level (" + std::to_string(level) +
                 ") that SCREEN 9 cannot show: it shows 0, 21, 42 and 63 only";
        return false;
      }
    }
  out = p;
  return true;
}

ScreenPalette PaletteOfColourTable(const std::array<Rgb, 16>& colours) {
  bool ega = true;
  for (const Rgb& c : colours)
    for (const uint8_t v : {c.r, c.g, c.b}) ega = ega && v % 0x55 == 0;
  ScreenPalette p;
  p.screen = ega ? 9 : 12;
  for (size_t n = 0; n < 16; ++n)
    p.levels[n] = {uint8_t(NearestLevel(p.screen, colours[n].r)), uint8_t(NearestLevel(p.screen, colours[n].g)),
                   uint8_t(NearestLevel(p.screen, colours[n].b))};
  return p;
}

namespace {

// A 4-bit bitmap's colour table, entry i for bitmap index i.
std::array<Rgb, 16> ColourTableOf(std::span<const uint8_t> bitmap) {
  constexpr size_t kTable = 54;
  std::array<Rgb, 16> byIndex{};
  for (size_t i = 0; i < 16; ++i) {
    const uint8_t* entry = &bitmap[kTable + 4 * i];
    byIndex[i] = {entry[2], entry[1], entry[0]};
  }
  return byIndex;
}

constexpr size_t kTableEnd = 54 + 64;

}  // namespace

bool IsDefaultColourTable(std::span<const uint8_t> bitmap) {
  if (bitmap.size() < kTableEnd) return false;
  // Windows's standard table, by bitmap index (red in bit 0).
  static constexpr std::array<Rgb, 16> kWindows = {{
      {0x00, 0x00, 0x00}, {0x80, 0x00, 0x00}, {0x00, 0x80, 0x00}, {0x80, 0x80, 0x00},
      {0x00, 0x00, 0x80}, {0x80, 0x00, 0x80}, {0x00, 0x80, 0x80}, {0xC0, 0xC0, 0xC0},
      {0x80, 0x80, 0x80}, {0xFF, 0x00, 0x00}, {0x00, 0xFF, 0x00}, {0xFF, 0xFF, 0x00},
      {0x00, 0x00, 0xFF}, {0xFF, 0x00, 0xFF}, {0x00, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF},
  }};
  const std::array<Rgb, 16> byIndex = ColourTableOf(bitmap);
  std::array<Rgb, 16> byColour{};
  for (size_t i = 0; i < 16; ++i) byColour[DisplayColourOfBitmapIndex(uint8_t(i))] = byIndex[i];
  return byColour == kDefaultPalette || byIndex == kWindows;
}

std::optional<ScreenPalette> PaletteOfBitmap(std::span<const uint8_t> bitmap) {
  if (bitmap.size() < kTableEnd || IsDefaultColourTable(bitmap)) return std::nullopt;
  const std::array<Rgb, 16> byIndex = ColourTableOf(bitmap);
  std::array<Rgb, 16> byColour{};
  for (size_t i = 0; i < 16; ++i) byColour[DisplayColourOfBitmapIndex(uint8_t(i))] = byIndex[i];
  const ScreenPalette palette = PaletteOfColourTable(byColour);
  if (ShownColours(palette) != byColour) return std::nullopt;
  return palette;
}

std::array<Rgb, 16> BitmapColourTable(std::span<const uint8_t> bitmap) {
  return bitmap.size() < kTableEnd ? std::array<Rgb, 16>{} : ColourTableOf(bitmap);
}
