// DrawLine, FillBox and DrawBox: the pixel sets of the tracing routines with the tie rule, the
// access figures (one read and one write per scan line and display byte, one index selection
// per line), the raster operation from the colour word and the registers after each call.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "draw/lines.h"
#include "draw_support.h"

namespace draw_test {
namespace {

class LinesTest : public AdapterFixture {};

struct LineCase {
  const char* name;
  int16_t x1, y1, x2, y2;
  PixelSet pixels;
  int accesses;  // -1: not part of the case
};

PixelSet Row(int y, int from, int to) {
  PixelSet s;
  for (int x = from; x <= to; ++x) s.insert({x, y});
  return s;
}

const std::vector<LineCase>& LineCases() {
  static const std::vector<LineCase> cases = {
      {"single point", 5, 5, 5, 5, {{5, 5}}, 1},
      {"x-major shallow", 0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}, 2},
      {"tie goes diagonal rightward", 0, 0, 2, 1, {{0, 0}, {1, 1}, {2, 1}}, 2},
      {"tie goes diagonal leftward", 2, 1, 0, 0, {{2, 1}, {1, 0}, {0, 0}}, 2},
      {"y-major tie down", 0, 0, 1, 2, {{0, 0}, {1, 1}, {1, 2}}, 3},
      {"y-major tie up", 1, 2, 0, 0, {{1, 2}, {0, 1}, {0, 0}}, 3},
      {"45 degrees", 0, 0, 7, 7,
       {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}}, 8},
      {"45 degrees up and left", 7, 7, 0, 0,
       {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}}, 8},
      {"horizontal right to left", 12, 3, 3, 3, Row(3, 3, 12), 2},
      {"horizontal left to right", 3, 3, 12, 3, Row(3, 3, 12), 2},
      {"16 pixels in two accesses", 0, 0, 15, 1, [] {
         PixelSet s = Row(0, 0, 7);
         s.merge(Row(1, 8, 15));
         return s;
       }(), 2},
      {"whole scan line", 0, 479, 639, 479, Row(479, 0, 639), 80},
      {"horizontal inside one byte", 9, 4, 13, 4, Row(4, 9, 13), 1},
      {"horizontal whole bytes only", 8, 4, 23, 4, Row(4, 8, 23), 2},
      {"vertical down", 100, 10, 100, 14, {{100, 10}, {100, 11}, {100, 12}, {100, 13}, {100, 14}}, 5},
      {"vertical up", 7, 4, 7, 0, {{7, 0}, {7, 1}, {7, 2}, {7, 3}, {7, 4}}, 5},
      {"x-major leftward across bytes", 17, 0, 6, 2, [] {
         // dx -11, dy 2: the diagonal steps land on x 14 and x 8.
         PixelSet s = Row(0, 15, 17);
         s.merge(Row(1, 9, 14));
         s.merge(Row(2, 6, 8));
         return s;
       }(), 5},
      {"y-major leftward up", 9, 9, 6, 0, {{9, 9}, {9, 8}, {8, 7}, {8, 6}, {8, 5}, {7, 4},
                                             {7, 3}, {7, 2}, {6, 1}, {6, 0}}, 10},
  };
  return cases;
}

TEST_F(LinesTest, PixelSetsAndAccesses) {
  for (const LineCase& c : LineCases()) {
    SCOPED_TRACE(c.name);
    ResetAdapter(AdapterFamily::Vga);
    DrawLine(c.x1, c.y1, c.x2, c.y2, 0x000E);
    EXPECT_EQ(PixelsNot(0), c.pixels);
    for (const Pixel& p : c.pixels) EXPECT_EQ(PixelColour(p.first, p.second), 14);
    EXPECT_EQ(gAdapter.count.reads, uint64_t(c.accesses));
    EXPECT_EQ(gAdapter.count.writes, uint64_t(c.accesses));
    EXPECT_EQ(gAdapter.count.indexBytes, 1u) << "the bit mask index is selected once";
    ExpectNormalRegisters();
  }
}

// Bit masks of the horizontal run: written as one byte each to the data port.
TEST_F(LinesTest, HorizontalRunFromTheLeftEnd) {
  // Distinct plane bytes at 240 and 241, so the latches tell which byte was read last.
  gAdapter.cell[240] = 0x11223344;
  gAdapter.cell[241] = 0x55667788;
  DrawLine(12, 3, 3, 3, 0x0000);
  EXPECT_EQ(gAdapter.cell[240], 0x11223344u & ~Replicate(0x1F));
  EXPECT_EQ(gAdapter.cell[241], 0x55667788u & ~Replicate(0xF8));
  EXPECT_EQ(gAdapter.latches, 0x55667788u) << "byte 241 is the last one read";
  EXPECT_EQ(gAdapter.count.reads, 2u);
}

TEST_F(LinesTest, MaskWritesPerRoutine) {
  struct Case {
    const char* name;
    int16_t x1, y1, x2, y2;
    uint64_t dataBytes;  // bit mask bytes to the data port
  };
  const Case cases[] = {
      {"vertical run sets its mask once", 30, 0, 30, 99, 1},
      {"horizontal run: first byte, whole bytes, last byte", 3, 0, 100, 0, 3},
      {"y-major: one mask per pixel", 0, 0, 10, 99, 100},
      {"x-major: one mask per access", 0, 0, 99, 10, 23},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetAdapter(AdapterFamily::Vga);
    DrawLine(c.x1, c.y1, c.x2, c.y2, 0x0001);
    EXPECT_EQ(gAdapter.count.dataBytes, c.dataBytes);
    // Four words before, three after, the index selection, and the data bytes.
    EXPECT_EQ(gAdapter.count.portWrites, 8 + c.dataBytes);
  }
}

TEST_F(LinesTest, FillBoxCornersInAnyOrder) {
  const PixelSet expected = [] {
    PixelSet s;
    for (int y = 2; y <= 30; ++y) s.merge(Row(y, 5, 20));
    return s;
  }();
  const int16_t corners[4][4] = {{5, 2, 20, 30}, {20, 30, 5, 2}, {20, 2, 5, 30}, {5, 30, 20, 2}};
  for (const auto& k : corners) {
    SCOPED_TRACE(testing::Message() << k[0] << "," << k[1] << " " << k[2] << "," << k[3]);
    ResetAdapter(AdapterFamily::Vga);
    FillBox(k[0], k[1], k[2], k[3], 0x0009);
    EXPECT_EQ(PixelsNot(0), expected);
    EXPECT_EQ(gAdapter.count.reads, 29u * 3u);
    ExpectNormalRegisters();
  }
}

TEST_F(LinesTest, FillBoxBlackensTheTopBar) {
  FillScreen(15);
  ResetCounters();
  FillBox(0, 0, 639, 16, 0);
  PixelSet expected;
  for (int y = 0; y <= 16; ++y) expected.merge(Row(y, 0, 639));
  EXPECT_EQ(PixelsNot(15), expected);
  for (const Pixel& p : expected) ASSERT_EQ(PixelColour(p.first, p.second), 0);
  EXPECT_EQ(gAdapter.count.reads + gAdapter.count.writes, 2u * 1360u);
  EXPECT_EQ(gAdapter.count.reads, 1360u);
  EXPECT_EQ(gAdapter.count.indexBytes, 17u);
  ExpectNormalRegisters();
}

// Function select from the colour word's high byte; the rotate bits have no effect.
TEST_F(LinesTest, RasterOperationFromTheHighByte) {
  struct Case {
    uint16_t colour;
    uint8_t under, result;
  };
  const Case cases[] = {
      {0x1803, 15, 12}, {0x1D03, 15, 12}, {0x0806, 12, 4},
      {0x1005, 10, 15}, {0x0003, 15, 3},  {0x1F03, 15, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.colour);
    ResetAdapter(AdapterFamily::Vga);
    FillScreen(c.under);
    DrawLine(10, 20, 300, 90, c.colour);
    EXPECT_EQ(PixelColour(10, 20), c.result);
    EXPECT_EQ(PixelColour(300, 90), c.result);
    EXPECT_EQ(PixelColour(11, 21), c.under);
    ExpectNormalRegisters();
    EXPECT_EQ(gAdapter.gc.setReset, c.colour & 0x0F) << "set/reset keeps the last colour";
  }
}

TEST_F(LinesTest, ExclusiveOrBoxKeepsItsCorners) {
  FillScreen(15);
  DrawBox(10, 20, 50, 40, 0x1803);
  for (const Pixel& corner : {Pixel{10, 20}, Pixel{50, 20}, Pixel{10, 40}, Pixel{50, 40}})
    EXPECT_EQ(PixelColour(corner.first, corner.second), 15) << corner.first << "," << corner.second;
  for (const Pixel& edge : {Pixel{11, 20}, Pixel{49, 40}, Pixel{10, 21}, Pixel{50, 39}, Pixel{30, 20}})
    EXPECT_EQ(PixelColour(edge.first, edge.second), 12) << edge.first << "," << edge.second;
  EXPECT_EQ(PixelColour(30, 30), 15);
  EXPECT_EQ(PixelsNot(15).size(), 2u * 39 + 2u * 19);
  ExpectNormalRegisters();
}

TEST_F(LinesTest, DrawBoxOutline) {
  DrawBox(40, 30, 8, 10, 0x0002);  // corners given bottom right first
  PixelSet expected = Row(30, 8, 40);
  expected.merge(Row(10, 8, 40));
  for (int y = 10; y <= 30; ++y) expected.insert({8, y}), expected.insert({40, y});
  EXPECT_EQ(PixelsNot(0), expected);
  ExpectNormalRegisters();
}

// Lines that leave the screen are not clipped: x past 639 goes on along the next scan line,
// offsets wrap at 65,536 inside display memory.
TEST_F(LinesTest, NoClipping) {
  DrawLine(636, 0, 643, 0, 0x0007);
  EXPECT_EQ(PixelsNot(0), [] {
    PixelSet s = Row(0, 636, 639);
    s.merge(Row(1, 0, 3));
    return s;
  }());
  ResetAdapter(AdapterFamily::Vga);
  DrawLine(0, 818, 0, 820, 0x0007);  // offsets 65440, 65520, then 64 (wrapped)
  EXPECT_EQ(PlaneByte(0, 65440), 0x80);
  EXPECT_EQ(PlaneByte(0, 65520), 0x80);
  EXPECT_EQ(PlaneByte(0, 64), 0x80);
  EXPECT_EQ(gAdapter.count.reads, 3u);
  ResetAdapter(AdapterFamily::Vga);
  DrawLine(-32768, -32768, 32767, 32767, 0x0007);  // dx and dy wrap to -1: a short line
  ExpectNormalRegisters();
}

// The pixel of step i of a line from (x1, y1): along the major axis i pixels, along the minor
// axis i x minor / major rounded to the nearest integer, halves away from the start.
PixelSet Bresenham(int x1, int y1, int x2, int y2) {
  const int dx = x2 - x1, dy = y2 - y1;
  const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  const int major = std::max(std::abs(dx), std::abs(dy)), minor = std::min(std::abs(dx), std::abs(dy));
  const bool xMajor = std::abs(dx) >= std::abs(dy);
  PixelSet s;
  for (int i = 0; i <= major; ++i) {
    const int along = i, across = major == 0 ? 0 : (2 * i * minor + major) / (2 * major);
    s.insert(xMajor ? Pixel{x1 + sx * along, y1 + sy * across} : Pixel{x1 + sx * across, y1 + sy * along});
  }
  return s;
}

TEST_F(LinesTest, RandomLinesMatchBresenham) {
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> anyX(0, kWidth - 1), anyY(0, kHeight - 1), near(-24, 24);
  for (int n = 0; n < 1500; ++n) {
    const int x1 = anyX(random), y1 = anyY(random);
    int x2 = anyX(random), y2 = anyY(random);
    if (n % 2 == 0) {  // every other line short, with many exact ties and axis-parallel cases
      x2 = std::clamp(x1 + near(random) / (n % 3 + 1), 0, kWidth - 1);
      y2 = std::clamp(y1 + near(random) / (n % 5 + 1), 0, kHeight - 1);
    }
    SCOPED_TRACE(testing::Message() << "(" << x1 << "," << y1 << ")-(" << x2 << "," << y2 << ")");
    ResetAdapter(AdapterFamily::Vga);
    DrawLine(int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2), 0x000F);

    const PixelSet expected = Bresenham(x1, y1, x2, y2);
    // Every expected pixel has colour 15 and no other plane bit is set anywhere.
    uint64_t bitsSet = 0;
    for (uint32_t c : gAdapter.cell) bitsSet += uint64_t(__builtin_popcount(c));
    ASSERT_EQ(bitsSet, 4 * expected.size());
    for (const Pixel& p : expected) ASSERT_EQ(PixelColour(p.first, p.second), 15);

    // One read and one write per (scan line, display byte) pair, one index selection.
    std::set<Pixel> pairs;
    for (const Pixel& p : expected) pairs.insert({p.first >> 3, p.second});
    ASSERT_EQ(gAdapter.count.reads, pairs.size());
    ASSERT_EQ(gAdapter.count.writes, pairs.size());
    ASSERT_EQ(gAdapter.count.indexBytes, 1u);
    ASSERT_EQ(gAdapter.gc.bitMask, 0xFF);
    ASSERT_EQ(gAdapter.gc.enableSetReset, 0);
  }
}

}  // namespace
}  // namespace draw_test
