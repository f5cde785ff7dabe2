// The palette a program sets with PALETTE: its levels as the screens show them, the numbers
// PALETTE takes, the palette file and its refusals, and the palette a bitmap's colour table gives.
#include <gtest/gtest.h>

#include "formats/bmp4.h"
#include "formats/screen_palette.h"

namespace {

ScreenPalette Ramp(int screen) {
  ScreenPalette p;
  p.screen = screen;
  const int high = HighestLevel(screen);
  for (size_t n = 0; n < 16; ++n)
    p.levels[n] = {uint8_t(n * 7 % (high + 1)), uint8_t(n * 5 % (high + 1)), uint8_t((15 - n) * 3 % (high + 1))};
  return p;
}

TEST(ScreenPalette, DefaultsShowTheDefaultColoursAndGivePaletteTheirStartingNumbers) {
  // The EGA's own default attribute colours, and the DAC's default levels.
  const uint32_t ega[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  for (const int screen : {9, 12}) {
    const ScreenPalette p = DefaultScreenPalette(screen);
    EXPECT_EQ(ShownColours(p), kDefaultPalette) << "screen " << screen;
    for (int n = 0; n < 16; ++n) {
      const Rgb c = kDefaultPalette[size_t(n)];
      const uint32_t dac = c.r * 63u / 255 + 256u * (c.g * 63u / 255) + 65536u * (c.b * 63u / 255);
      EXPECT_EQ(PaletteStatementValue(p, n), screen == 9 ? ega[n] : dac) << "screen " << screen << " colour " << n;
    }
  }
}

TEST(ScreenPalette, EveryEgaColourNumberMeansItsOwnLevels) {
  // rgbRGB: bits 0-2 blue, green, red at AAh, bits 3-5 the same at 55h.
  for (int v = 0; v < 64; ++v) {
    ScreenPalette p;
    p.screen = 9;
    const auto level = [&](int high, int low) { return uint8_t((v >> high & 1) * 2 + (v >> low & 1)); };
    p.levels[3] = {level(2, 5), level(1, 4), level(0, 3)};
    EXPECT_EQ(PaletteStatementValue(p, 3), uint32_t(v));
  }
  for (int v = 0; v < 64; ++v) EXPECT_EQ(ShownLevel(12, v), (v * 255 + 31) / 63);
}

TEST(PaletteFile, RoundTripsAndRefusesWhatIsNotOnePalette) {
  for (const int screen : {9, 12}) {
    const ScreenPalette p = Ramp(screen);
    const std::vector<uint8_t> file = EncodePaletteFile(p);
    ASSERT_EQ(file.size(), kPaletteFileBytes);
    ScreenPalette back;
    std::string reason;
    ASSERT_TRUE(DecodePaletteFile(file, back, reason)) << reason;
    EXPECT_EQ(back, p);
  }
  const std::vector<uint8_t> good = EncodePaletteFile(Ramp(12));
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    const char* reason;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}, "56 bytes, not 0"});
  cases.push_back({"cut short", std::vector<uint8_t>(good.begin(), good.end() - 1), "not 55"});
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  cases.push_back({"one byte more", longer, "not 57"});
  std::vector<uint8_t> f = good;
  f[0] = 'q';
  cases.push_back({"signature", f, "QVLPAL"});
  f = good;
  f[6] = 13;
  cases.push_back({"screen 13", f, "screen 13"});
  f = good;
  f[7] = 15;
  cases.push_back({"15 colours", f, "15 colours"});
  f = good;
  f[8 + 3 * 5 + 2] = 64;
  cases.push_back({"level 64 on SCREEN 12", f, "colour 5 has level 64"});
  f = EncodePaletteFile(Ramp(9));
  f[8 + 3 * 15] = 4;
  cases.push_back({"level 4 on SCREEN 9", f, "colour 15 has level 4"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScreenPalette back = Ramp(9);
    std::string reason;
    EXPECT_FALSE(DecodePaletteFile(c.file, back, reason));
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    EXPECT_EQ(back, Ramp(9)) << "a refused file leaves the palette alone";
  }
}

TEST(ScreenPalette, MovesBetweenScreensOnlyWhereTheColoursStayTheSame) {
  const ScreenPalette ega = Ramp(9);
  ScreenPalette vga, back;
  std::string reason;
  ASSERT_TRUE(PaletteForScreen(ega, 12, vga, reason));
  EXPECT_EQ(ShownColours(vga), ShownColours(ega));
  ASSERT_TRUE(PaletteForScreen(vga, 9, back, reason)) << reason;
  EXPECT_EQ(back, ega);
  vga.levels[4][1] = 22;
  EXPECT_FALSE(PaletteForScreen(vga, 9, back, reason));
  EXPECT_NE(reason.find("colour 4"), std::string::npos) << reason;
}

TEST(ScreenPalette, ColourTableGivesTheScreenWhoseLevelsItHolds) {
  EXPECT_EQ(PaletteOfColourTable(kDefaultPalette), DefaultScreenPalette(9));
  for (const int screen : {9, 12}) {
    const ScreenPalette p = Ramp(screen);
    ScreenPalette want;
    std::string reason;
    // A SCREEN 12 ramp whose levels all happen to be EGA levels would come back as SCREEN 9.
    ASSERT_TRUE(PaletteForScreen(p, screen, want, reason));
    const ScreenPalette got = PaletteOfColourTable(ShownColours(p));
    ScreenPalette same;
    ASSERT_TRUE(PaletteForScreen(got, screen, same, reason)) << reason;
    EXPECT_EQ(same, p) << "screen " << screen;
  }
  // Colours between the DAC's levels go to the nearest.
  std::array<Rgb, 16> table = kDefaultPalette;
  table[9] = {0x12, 0x80, 0xFE};
  const ScreenPalette p = PaletteOfColourTable(table);
  EXPECT_EQ(p.screen, 12);
  EXPECT_EQ(p.levels[9], (std::array<uint8_t, 3>{4, 32, 63}));
}

TEST(ScreenPalette, ABitmapAsksForAPaletteOnlyWhenItsTableHoldsAScreensColours) {
  const std::vector<uint8_t> pixels(4, 3);
  EXPECT_FALSE(PaletteOfBitmap(EncodeBmp4(2, 2, pixels)));
  // Windows's standard table, as paint programs write it (entry i for bitmap index i).
  std::vector<uint8_t> windows = EncodeBmp4(2, 2, pixels);
  const uint8_t standard[16][3] = {{0, 0, 0}, {0x80, 0, 0}, {0, 0x80, 0}, {0x80, 0x80, 0}, {0, 0, 0x80}, {0x80, 0, 0x80},
                                   {0, 0x80, 0x80}, {0xC0, 0xC0, 0xC0}, {0x80, 0x80, 0x80}, {0xFF, 0, 0}, {0, 0xFF, 0},
                                   {0xFF, 0xFF, 0}, {0, 0, 0xFF}, {0xFF, 0, 0xFF}, {0, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF}};
  for (size_t i = 0; i < 16; ++i)
    for (size_t c = 0; c < 3; ++c) windows[54 + 4 * i + 2 - c] = standard[i][c];
  EXPECT_FALSE(PaletteOfBitmap(windows));
  for (const int screen : {9, 12}) {
    const ScreenPalette p = Ramp(screen);
    const std::optional<ScreenPalette> asked = PaletteOfBitmap(EncodeBmp4(2, 2, pixels, ShownColours(p)));
    ASSERT_TRUE(asked) << "screen " << screen;
    ScreenPalette same;
    std::string reason;
    ASSERT_TRUE(PaletteForScreen(*asked, screen, same, reason)) << reason;
    EXPECT_EQ(same, p);
  }
  // A quantiser's table: colours between the DAC's levels.
  std::array<Rgb, 16> quantised = kDefaultPalette;
  quantised[5] = {0x80, 0x10, 0xC0};
  EXPECT_FALSE(PaletteOfBitmap(EncodeBmp4(2, 2, pixels, quantised)));
  std::vector<uint8_t> cut = EncodeBmp4(2, 2, pixels, ShownColours(Ramp(12)));
  cut.resize(100);
  EXPECT_FALSE(PaletteOfBitmap(cut));
}

}  // namespace
