// Power-on: a second power-on in the same process starts from the same records as the first,
// whatever the run before it left behind.
#include <gtest/gtest.h>

#include <vector>

#include "fake_host.h"
#include "services/pc/adapter.h"
#include "services/pc/files.h"
#include "services/pc/keyboard.h"
#include "services/pc/machine.h"
#include "services/pc/memory.h"
#include "services/pc/video_bios.h"
#include "services/runtime/console.h"
#include "services/runtime/file_statements.h"
#include "services/runtime/power_on.h"
#include "services/runtime/screen.h"
#include "tests/test_support.h"

namespace {

// What the first reads of the input status port show: display enable and retrace as the
// beam moves.
std::vector<uint8_t> StatusReads() {
  std::vector<uint8_t> reads;
  for (int i = 0; i < 200; ++i) reads.push_back(InPortByte(kInputStatus1Port));
  return reads;
}

TEST(PowerOn, LeavesNothingOfTheRunBefore) {
  ScopedHost scoped;
  test_support::ScratchDir drive{"power-on"};
  test_support::WriteBytes(drive.path / "A.BMP", {1, 2, 3});

  PowerOn(*FindMachine("vga"));
  const std::vector<uint8_t> firstStatus = StatusReads();
  const uint32_t firstCalls = gVideoBiosCalls;

  // A run: a graphics mode in colour 15 then 4, a file open on another drive, keys waiting,
  // Ctrl+Break pending, a command line, and the status port read an odd number of times.
  SetDriveFolder(drive.path);
  OpenBinary("A.BMP", 1);
  ASSERT_EQ(SetDisplayMode(kMode640x480), ErrorCode::None);
  SetTextColour(4);
  SetCommandLine("name");
  KeyboardEvent({KeyKind::Key, 'k', 0x25});
  KeyboardEvent({KeyKind::CtrlBreak, 0, 0});
  for (int i = 0; i < 37; ++i) InPortByte(kInputStatus1Port);

  PowerOn(*FindMachine("vga"));
  EXPECT_EQ(gVideoBiosCalls, firstCalls);
  EXPECT_EQ(StatusReads(), firstStatus);
  EXPECT_EQ(CurrentVideoMode(), kTextMode);
  EXPECT_EQ(TextColour(), 7);
  EXPECT_EQ(CommandTail(), "");
  EXPECT_FALSE(KeyWaiting());
  EXPECT_FALSE(BreakPending());
  int32_t length = 0;
  EXPECT_EQ(TryFileLength(1, length), ErrorCode::BadFileNumber);  // file 1 closed
  EXPECT_EQ(DriveFolder(), ".");
}

}  // namespace
