// Helpers shared by the drawing primitive tests: a VGA adapter in its normal register state,
// display memory set up directly through the planes, and the register state checks.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <utility>

#include "services/pc/adapter.h"
#include "services/pc/video_bios.h"

namespace draw_test {

constexpr int kWidth = 640, kHeight = 480;
using Pixel = std::pair<int, int>;  // x, y
using PixelSet = std::set<Pixel>;

// Colour number c at pixel (x, y), written straight into the planes.
inline void SetPixel(int x, int y, uint8_t c) {
  uint32_t& cell = gAdapter.cell[uint16_t(y * 80 + (x >> 3))];
  const uint32_t bit = 0x80u >> (x & 7);
  const uint32_t bits = Replicate(uint8_t(bit));
  cell = (cell & ~bits) | (ExpandColour(c) & bits);
}

inline void FillScreen(uint8_t c) {
  for (uint32_t& cell : gAdapter.cell) cell = ExpandColour(c);
}

// Every pixel of the 640x480 screen that does not have the background colour.
inline PixelSet PixelsNot(uint8_t background) {
  PixelSet s;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (PixelColour(x, y) != background) s.insert({x, y});
  return s;
}

// The normal state every primitive leaves behind.
inline void ExpectNormalRegisters() {
  const GraphicsController& gc = gAdapter.gc;
  EXPECT_EQ(gc.mode, 0) << "write mode 0, read mode 0";
  EXPECT_EQ(gc.enableSetReset, 0) << "enable set/reset";
  EXPECT_EQ(gc.dataRotate, 0) << "function select and rotate";
  EXPECT_EQ(gc.bitMask, 0xFF) << "bit mask";
  EXPECT_EQ(gc.colourDontCare, 0x0F) << "colour don't care";
  EXPECT_EQ(gc.colourCompare, 0) << "colour compare";
  EXPECT_EQ(gAdapter.seq.mapMask, 0x0F) << "map mask";
}

// A VGA just switched to a 16-colour mode: cleared planes, registers in the normal state.
class AdapterFixture : public ::testing::Test {
 protected:
  void SetUp() override { ResetAdapter(AdapterFamily::Vga); }
  static void ResetCounters() { gAdapter.count = {}; }
};

}  // namespace draw_test
