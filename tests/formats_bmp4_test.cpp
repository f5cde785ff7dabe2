// The 4-bit bitmap writer: the layout the converter takes, the colour table in the order the
// converter shows the indexes, and the pixels read back by the tests' own decoder.
#include <gtest/gtest.h>

#include "formats/bmp4.h"
#include "formats/palette.h"
#include "tests/test_support.h"

namespace ts = test_support;

namespace {

// The default EGA/VGA palette from its rule: bit 0 blue, bit 1 green, bit 2 red, each AAh,
// bit 3 adds 55h to all three; colour 6 has green 55h (brown), not AAh.
Rgb DefaultPaletteColour(int n) {
  const uint8_t i = n & 8 ? 0x55 : 0;
  Rgb c{uint8_t((n & 4 ? 0xAA : 0) + i), uint8_t((n & 2 ? 0xAA : 0) + i), uint8_t((n & 1 ? 0xAA : 0) + i)};
  if (n == 6) c.g = 0x55;
  return c;
}

struct Size {
  int width, height;
};
void PrintTo(const Size& s, std::ostream* os) { *os << s.width << " x " << s.height; }
class Bmp4Sizes : public ::testing::TestWithParam<Size> {};

TEST_P(Bmp4Sizes, LayoutColourTableAndPixels) {
  const auto [w, h] = GetParam();
  std::vector<uint8_t> colours(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) colours[size_t(y) * size_t(w) + size_t(x)] = uint8_t((x * 3 + y * 5 + x / 7) % 16);
  const std::vector<uint8_t> file = EncodeBmp4(w, h, colours);

  const size_t rowBytes = size_t((w + 7) / 8 * 4);
  ASSERT_EQ(file.size(), 118 + rowBytes * size_t(h));
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  EXPECT_EQ(ts::GetLe32(file, 2), file.size());
  EXPECT_EQ(ts::GetLe32(file, 10), 118u);
  EXPECT_EQ(ts::GetLe32(file, 14), 40u);
  EXPECT_EQ(int32_t(ts::GetLe32(file, 18)), w);
  EXPECT_EQ(int32_t(ts::GetLe32(file, 22)), h);  // positive: bottom row first
  EXPECT_EQ(ts::GetLe16(file, 26), 1);
  EXPECT_EQ(ts::GetLe16(file, 28), 4);
  EXPECT_EQ(ts::GetLe32(file, 30), 0u);
  EXPECT_EQ(ts::GetLe32(file, 34), rowBytes * size_t(h));
  for (int i = 0; i < 16; ++i) {
    const Rgb want = DefaultPaletteColour(ts::DisplayColourOf(uint8_t(i)));
    const uint8_t* entry = &file[54 + 4 * size_t(i)];
    EXPECT_EQ((Rgb{entry[2], entry[1], entry[0]}), want) << "entry " << i;
  }
  ts::DecodedBitmap d;
  ASSERT_TRUE(ts::Decode4BitBmp(file, d));
  EXPECT_EQ(d.colours, colours);
  // Row padding is zero, so that the files of equal pictures are equal.
  for (int y = 0; y < h; ++y)
    for (size_t b = size_t(w + 1) / 2; b < rowBytes; ++b) EXPECT_EQ(file[118 + rowBytes * size_t(y) + b], 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Bmp4Sizes,
                         ::testing::Values(Size{1, 1}, Size{7, 3}, Size{8, 2}, Size{9, 1}, Size{33, 17},
                                           Size{639, 2}, Size{320, 200}));

}  // namespace
