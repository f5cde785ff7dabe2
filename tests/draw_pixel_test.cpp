// PlotPixel: the 16-bit address arithmetic without clipping, write mode 2 through the bit mask
// with the latches keeping the byte's other pixels, one read and one write per call.
#include <gtest/gtest.h>

#include <vector>

#include "draw/pixel.h"
#include "draw_support.h"

namespace draw_test {
namespace {

class PlotPixelTest : public AdapterFixture {};

struct PixelCase {
  const char* name;
  int16_t x, y, colour;
  uint16_t offset;  // the display byte that changes
  uint8_t bit;      // the bit of it that changes
  uint8_t colourShown;
};

const PixelCase kPixelCases[] = {
    {"top left", 0, 0, 9, 0, 0x80, 9},
    {"last of first byte", 7, 0, 5, 0, 0x01, 5},
    {"bottom right", 639, 479, 15, 38399, 0x01, 15},
    {"only low 4 bits", 10, 2, 0x7A, 161, 0x20, 0x0A},
    {"x 640 is the next scan line", 640, 3, 6, 320, 0x80, 6},
    {"x 1000 two scan lines on", 1000, 3, 12, 240 + 125, 0x80, 12},
    {"below the screen, not shown", 5, 500, 3, 40000, 0x04, 3},
    {"last byte of the planes", 767, 818, 14, 65535, 0x01, 14},
    {"offset wraps at 65536", 136, 819, 7, 1, 0x80, 7},
    {"negative x as unsigned", -1, 0, 4, 8191, 0x01, 4},
};

TEST_F(PlotPixelTest, ChangesExactlyOneBitOfOneByte) {
  for (const PixelCase& c : kPixelCases) {
    SCOPED_TRACE(c.name);
    ResetAdapter(AdapterFamily::Vga);
    // Distinct bytes in every plane, so a wrong plane, bit or byte shows.
    for (uint32_t i = 0; i < 65536; ++i) gAdapter.cell[i] = i * 0x9E3779B1u;
    std::vector<uint32_t> before(gAdapter.cell, gAdapter.cell + 65536);
    PlotPixel(c.x, c.y, c.colour, CurrentMode().bytesPerLine);

    const uint32_t bits = Replicate(c.bit);
    for (uint32_t i = 0; i < 65536; ++i) {
      const uint32_t expected = i == c.offset ? (before[i] & ~bits) | (ExpandColour(c.colourShown) & bits)
                                              : before[i];
      ASSERT_EQ(gAdapter.cell[i], expected) << "offset " << i;
    }
    EXPECT_EQ(gAdapter.count.reads, 1u);
    EXPECT_EQ(gAdapter.count.writes, 1u);
    EXPECT_EQ(gAdapter.count.portWrites, 4u);  // mode, bit mask, bit mask, mode: all words
    EXPECT_EQ(gAdapter.count.indexBytes + gAdapter.count.dataBytes, 0u);
    ExpectNormalRegisters();
  }
}

TEST_F(PlotPixelTest, EveryPixelOfAByteKeepsItsNeighbours) {
  // Eight pixels of one byte in eight colours, each plotted over a different colour.
  for (int x = 0; x < 8; ++x) SetPixel(x + 16, 7, uint8_t(15 - x));
  for (int x = 0; x < 8; ++x) PlotPixel(int16_t(x + 16), 7, int16_t(x * 2 + 1), CurrentMode().bytesPerLine);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(PixelColour(x + 16, 7), x * 2 + 1) << "x " << x + 16;
  EXPECT_EQ(PixelColour(15, 7), 0);
  EXPECT_EQ(PixelColour(24, 7), 0);
}

}  // namespace
}  // namespace draw_test
