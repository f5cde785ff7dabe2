// The colours of SCREEN 1, 2, 7, 8 and 13: the CGA palettes with their background, the DAC's
// default 256 at entries the VGA's documentation lists, and the colour file's bytes and refusals.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/palette.h"
#include "formats/screen_colours.h"

using testing::HasSubstr;

namespace {

using Bytes = std::vector<uint8_t>;

TEST(ScreenColours, CgaPalettesWithTheirBackground) {
  EXPECT_EQ(CgaDisplayColours({0, 1}), (std::array<uint8_t, 4>{1, 10, 12, 14}));
  EXPECT_EQ(CgaDisplayColours({1, 0}), (std::array<uint8_t, 4>{0, 11, 13, 15}));
  const ScreenColours c{1, {0, 6}, {}};
  const std::vector<Rgb> shown = ShownScreenColours(1, &c);
  EXPECT_EQ(shown, (std::vector<Rgb>{{0xAA, 0x55, 0}, {0x55, 0xFF, 0x55}, {0xFF, 0x55, 0x55}, {0xFF, 0xFF, 0x55}}));
  EXPECT_EQ(ShownScreenColours(2, nullptr), (std::vector<Rgb>{{0, 0, 0}, {0xFF, 0xFF, 0xFF}}));
  const std::vector<Rgb> sixteen = ShownScreenColours(7, nullptr);
  EXPECT_EQ(sixteen, std::vector<Rgb>(kDefaultPalette.begin(), kDefaultPalette.end()));
}

TEST(ScreenColours, TheDacsDefaultEntries) {
  struct Case {
    int n;
    std::array<uint8_t, 3> levels;
  };
  // The 16 colours first (brown at 6), greys, then per ring blue, magenta, red, yellow, green, cyan
  // every four entries; the nine rings at full, medium (1Ch) and low (10h) value.
  for (const Case& c : {Case{6, {42, 21, 0}}, Case{8, {21, 21, 21}}, Case{16, {0, 0, 0}}, Case{23, {24, 24, 24}},
                        Case{31, {63, 63, 63}}, Case{32, {0, 0, 63}}, Case{33, {16, 0, 63}}, Case{36, {63, 0, 63}},
                        Case{40, {63, 0, 0}}, Case{44, {63, 63, 0}}, Case{48, {0, 63, 0}}, Case{52, {0, 63, 63}},
                        Case{55, {0, 16, 63}}, Case{56, {31, 31, 63}}, Case{80, {45, 45, 63}},
                        Case{104, {0, 0, 28}}, Case{151, {14, 17, 28}}, Case{176, {0, 0, 16}},
                        Case{247, {11, 12, 16}}, Case{248, {0, 0, 0}}, Case{255, {0, 0, 0}}})
    EXPECT_EQ(DefaultDacLevels()[size_t(c.n)], c.levels) << "entry " << c.n;
  const std::vector<Rgb> shown = ShownScreenColours(13, nullptr);
  ASSERT_EQ(shown.size(), 256u);
  for (size_t n = 0; n < 16; ++n) EXPECT_EQ(shown[n], kDefaultPalette[n]) << n;
  EXPECT_EQ(shown[56], (Rgb{125, 125, 255}));
}

TEST(ScreenColours, FileRoundTripsBothScreens) {
  ScreenColours dac = DefaultScreenColours(13);
  dac.dac[200] = {1, 2, 63};
  const Bytes file = EncodeColourFile(dac);
  ASSERT_EQ(file.size(), kDacColourFileBytes);
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 8), (Bytes{'Q', 'V', 'L', 'P', 'A', 'L', 13, 0}));
  EXPECT_EQ(Bytes(file.begin() + 8 + 600, file.begin() + 603 + 8), (Bytes{1, 2, 63}));
  ScreenColours back;
  std::string reason;
  ASSERT_TRUE(DecodeColourFile(file, back, reason)) << reason;
  EXPECT_EQ(back, dac);

  const ScreenColours cga{1, {0, 9}, DefaultDacLevels()};
  EXPECT_EQ(EncodeColourFile(cga), (Bytes{'Q', 'V', 'L', 'P', 'A', 'L', 1, 4, 0, 9}));
  ASSERT_TRUE(DecodeColourFile(EncodeColourFile(cga), back, reason)) << reason;
  EXPECT_EQ(back, cga);
}

TEST(ScreenColours, FileRefusals) {
  Bytes levelTooHigh = EncodeColourFile(DefaultScreenColours(13));
  levelTooHigh[8 + 3 * 7 + 1] = 64;
  struct Case {
    Bytes file;
    std::string reason;
  };
  const Case cases[] = {
      {{'Q', 'V', 'L', 'P', 'A', 'L', 12, 16}, "not a colour file of SCREEN 1 or 13"},
      {{'Q', 'V', 'L', 'P', 'A', 'X', 1, 4, 0, 0}, "not a colour file"},
      {{'Q', 'V', 'L', 'P', 'A', 'L', 1, 4, 0}, "has 10 bytes, not 9"},
      {{'Q', 'V', 'L', 'P', 'A', 'L', 1, 3, 0, 0}, "the file says 3"},
      {{'Q', 'V', 'L', 'P', 'A', 'L', 1, 4, 2, 0}, "palette 2 on 0"},
      {{'Q', 'V', 'L', 'P', 'A', 'L', 1, 4, 1, 16}, "palette 1 on 16"},
      {levelTooHigh, "colour 7 has level 64"},
  };
  for (const Case& c : cases) {
    ScreenColours colours;
    std::string reason;
    EXPECT_FALSE(DecodeColourFile(c.file, colours, reason)) << c.reason;
    EXPECT_THAT(reason, HasSubstr(c.reason));
  }
}

}  // namespace
