// A planar mode of the test's own geometry (320x200, 40 bytes a scan line, 40 text columns) on a
// machine that lists it: the mode set, the BIOS pixel services, the screen statements, GET and
// PUT and the drawing primitives all take their geometry from the mode's record, and the
// machine's list alone decides which modes the BIOS and the run-time can set.
#include <gtest/gtest.h>

#include <string>

#include "draw/lines.h"
#include "draw/pixel.h"
#include "draw/text.h"
#include "services/pc/adapter.h"
#include "services/pc/machine.h"
#include "services/pc/memory.h"
#include "services/pc/platform.h"
#include "services/pc/video_bios.h"
#include "services/runtime/image_array.h"
#include "services/runtime/power_on.h"
#include "services/runtime/screen.h"

namespace {

constexpr VideoMode kNarrow{.number = 0x0D, .graphics = true, .width = 320, .height = 200, .bytesPerLine = 40,
                            .columns = 40, .rows = 14, .fontHeight = 14, .colours = 16, .pageSize = 0x2000};
constexpr const VideoMode* kNarrowMachineModes[] = {&kText400, &kNarrow};
constexpr int kLine = 40, kShownBytes = 200 * kLine;

class NarrowMode : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = gHost;
    gHost = &host_;
    MachineProfile machine = *FindMachine("vga");
    machine.modes = kNarrowMachineModes;
    PowerOn(machine);
    ASSERT_EQ(SetDisplayMode(kNarrow.number), ErrorCode::None);
    // Colour 7 everywhere, below the shown screen too, so that what a statement leaves shows.
    for (uint32_t& cell : gAdapter.cell) cell = ExpandColour(7);
  }
  void TearDown() override {
    PowerOn(*FindMachine("vga"));
    gHost = saved_;
  }
  QuietHost host_;
  Host* saved_ = nullptr;
};

// The planes' bits of one pixel as colour bits 0-3, read from the cell without the mode's help.
int CellColour(int offset, int bit) {
  const uint32_t c = gAdapter.cell[offset] >> (7 - bit);
  return int((c & 1) | (c >> 7 & 2) | (c >> 14 & 4) | (c >> 21 & 8));
}

TEST_F(NarrowMode, TheModeSetTakesTheRecordAndTheMachineItsList) {
  EXPECT_EQ(&CurrentMode(), &kNarrow);
  EXPECT_TRUE(InGraphicsMode());
  EXPECT_EQ(ScreenHeight(), 200);
  EXPECT_EQ(PeekWord(kBiosDataSegment, kBiosColumns), 40);
  EXPECT_EQ(TextRows(), 14);
  EXPECT_EQ(PeekWord(kBiosDataSegment, kBiosFontHeight), 14);
  EXPECT_EQ(PeekWord(kBiosDataSegment, 0x004C), 0x2000);  // page size
  // 640x480 is no mode of this machine: the run-time and the BIOS refuse it alike.
  EXPECT_EQ(SetDisplayMode(kMode640x480), ErrorCode::IllegalFunctionCall);
  Registers r{.ax = kMode640x480};
  VideoBiosInt10(r);
  EXPECT_EQ(CurrentVideoMode(), kNarrow.number);
  EXPECT_FALSE(IsGraphicsMode(kMode640x480));
  // A mode number written into the BIOS data finds the machine's record of it; one the
  // machine lacks is its text mode.
  PokeByte(kBiosDataSegment, kBiosVideoMode, kMode640x480);
  EXPECT_EQ(&CurrentMode(), &kText400);
  PokeByte(kBiosDataSegment, kBiosVideoMode, kNarrow.number);
  EXPECT_EQ(&CurrentMode(), &kNarrow);
}

TEST_F(NarrowMode, ScreenStatementsCoverItsScanLinesOnly) {
  ClearScreen();
  for (int offset : {0, kLine - 1, kLine, kShownBytes - 1}) EXPECT_EQ(gAdapter.cell[offset], 0u) << offset;
  EXPECT_EQ(gAdapter.cell[kShownBytes], ExpandColour(7));

  // PAINT of the whole cleared screen reaches its last pixel and goes no further.
  FloodFill(0, 0, 4, 15);
  EXPECT_EQ(CellColour(kShownBytes - 1, 7), 4);
  EXPECT_EQ(CellColour(kLine, 0), 4);
  EXPECT_EQ(gAdapter.cell[kShownBytes], ExpandColour(7));
  // A seed outside the mode's width paints nothing.
  FloodFill(320, 0, 9, 15);
  EXPECT_EQ(CellColour(0, 0), 4);
}

TEST_F(NarrowMode, PixelServicesAndPutKnowItsWidth) {
  ClearScreen();
  Registers r{.ax = 0x0C09, .cx = 319, .dx = 199};
  VideoBiosInt10(r);
  EXPECT_EQ(CellColour(199 * kLine + 39, 7), 9);
  r = {.ax = 0x0C0A, .cx = 320, .dx = 0};  // past the right edge: no pixel
  VideoBiosInt10(r);
  EXPECT_EQ(gAdapter.cell[kLine], 0u);
  r = {.ax = 0x0D00, .cx = 319, .dx = 199};
  VideoBiosInt10(r);
  EXPECT_EQ(r.al(), 9);

  // GET takes row 1 from one scan line on; PUT fits up to x 319 and scan line 199.
  gAdapter.cell[kLine] = 0x12345678;
  ImageArray array(8);
  ASSERT_EQ(TryCaptureImage(0, 1, 7, 1, array), ErrorCode::None);
  EXPECT_EQ(array[2], 0x5678);  // the byte of planes 0 and 1, then of planes 2 and 3
  EXPECT_EQ(array[3], 0x1234);
  EXPECT_EQ(TryPutImage(312, 199, array), ErrorCode::None);
  EXPECT_EQ(gAdapter.cell[199 * kLine + 39], 0x12345678u);
  EXPECT_EQ(TryPutImage(313, 0, array), ErrorCode::IllegalFunctionCall);
  EXPECT_EQ(TryPutImage(0, 200, array), ErrorCode::IllegalFunctionCall);
}

TEST_F(NarrowMode, DrawingStepsItsScanLine) {
  ClearScreen();
  DrawLine(5, 0, 5, 3, 2);
  for (int y = 0; y < 4; ++y) EXPECT_EQ(CellColour(y * kLine, 5), 2) << y;
  EXPECT_EQ(gAdapter.cell[4 * kLine], 0u);

  PlotPixel(3, 1, 6, CurrentMode().bytesPerLine);
  EXPECT_EQ(CellColour(kLine, 3), 6);

  // Column 40 is the row's last; the next character starts row 2, a font height of scan lines on.
  DrawTextClear(1, 40, "AB", 15);
  const uint8_t* font = &gMemory[Linear(PeekWord(kVectorSegment, kGraphicsFontVector + 2),
                                        PeekWord(kVectorSegment, kGraphicsFontVector))];
  for (int line = 0; line < 14; ++line) {
    EXPECT_EQ(gAdapter.cell[39 + line * kLine], Replicate(font['A' * 14 + line])) << line;
    EXPECT_EQ(gAdapter.cell[14 * kLine + line * kLine], Replicate(font['B' * 14 + line])) << line;
  }
}

}  // namespace
