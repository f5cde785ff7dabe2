// DetectDisplay over every machine of the table and over chosen BIOS answers: each row of the
// classification, the Hercules test, and the kept answer of later calls.
#include <gtest/gtest.h>

#include "draw/detect_display.h"
#include "services/pc/machine.h"
#include "services/pc/memory.h"
#include "services/pc/video_bios.h"
#include "services/runtime/power_on.h"

namespace {

// The flags word DetectDisplay must return for a machine taken unchanged from the machine table.
struct MachineCase {
  const char* machine;
  uint16_t flags;
};

// Each machine here sets one bit of its own, except the mda, whose answer is 0. A machine added to
// the table needs a row here too, or the count in the next test fails.
const MachineCase kMachineCases[] = {
    {"vga", 0x0020}, {"ega", 0x0008}, {"vga-mono", 0x0010}, {"ega-mono", 0x0004},
    {"cga", 0x0002}, {"mcga", 0x0080}, {"mda", 0x0000},     {"hercules", 0x0001},
};

TEST(DetectDisplay, EveryMachineOfTheTable) {
  int count = 0;
  // The machine table ends with an entry whose name is null.
  for (const MachineProfile* m = Machines(); m->name; ++m) ++count;
  EXPECT_EQ(count, int(std::size(kMachineCases)));
  for (const MachineCase& c : kMachineCases) {
    SCOPED_TRACE(c.machine);
    const MachineProfile* m = FindMachine(c.machine);
    ASSERT_NE(m, nullptr);
    PowerOn(*m);
    // DetectDisplay keeps a non-zero answer, so it is reset before each machine; a kept answer
    // would hide what this machine gives.
    ResetDisplayDetection();
    EXPECT_EQ(DetectDisplay(), c.flags);
  }
  EXPECT_EQ(FindMachine("svga"), nullptr);
}

// A machine with chosen answers: every input of the detection set by hand.
struct AnswerCase {
  const char* name;
  // Whether the BIOS answers call 1A00h. Where it does not, the code below is set to 0.
  bool displayCombination;
  uint8_t code;
  bool egaInformation;
  uint8_t egaMono, switches, crtPort;
  // Low byte of the CRT controller port: D4h for the colour address 3D4h, B4h for the monochrome
  // 3B4h.
  bool hercules;
  uint16_t flags;
};

// Neighbouring rows mostly differ in one or two inputs, to show which one decides. With code 8,
// port D4h gives 0020h and B4h gives 0010h. A Hercules adds bit 0 to whatever else is found: 0020h
// becomes 0021h, 0002h becomes 0003h. An EGA in mono with switches 6 is classed by the port alone,
// 0 at 3B4h and 0002h at 3D4h.
const AnswerCase kAnswerCases[] = {
    {"vga colour", true, 0x08, true, 0, 0x09, 0xD4, false, 0x0020},
    {"vga colour with hercules", true, 0x08, true, 0, 0x09, 0xD4, true, 0x0021},
    {"vga code 8 at 3B4h", true, 0x08, true, 0, 0x09, 0xB4, false, 0x0010},
    {"vga code 7 at 3B4h", true, 0x07, true, 1, 0x0B, 0xB4, false, 0x0010},
    {"vga code 7 at 3D4h", true, 0x07, true, 1, 0x0B, 0xD4, false, 0x0200},
    {"vga bios reporting code 4", true, 0x04, true, 0, 0x09, 0xD4, false, 0x0008},
    {"ega colour switches 9", false, 0, true, 0, 0x09, 0xD4, false, 0x0008},
    {"ega colour switches 6", false, 0, true, 0, 0x06, 0xD4, false, 0x0100},
    {"ega colour switches 7", false, 0, true, 0, 0x07, 0xD4, false, 0x0100},
    {"ega mono switches 11", false, 0, true, 1, 0x0B, 0xB4, false, 0x0004},
    {"ega mono switches 6 at 3B4h", false, 0, true, 1, 0x06, 0xB4, false, 0x0000},
    {"ega mono switches 6 at 3D4h, no 1A00h", false, 0, true, 1, 0x06, 0xD4, false, 0x0002},
    {"cga", false, 0, false, 0, 0, 0xD4, false, 0x0002},
    {"mcga mono code 0Bh", true, 0x0B, false, 0, 0, 0xD4, false, 0x0040},
    {"mcga colour code 0Ch", true, 0x0C, false, 0, 0, 0xD4, false, 0x0080},
    {"mda", false, 0, false, 0, 0, 0xB4, false, 0x0000},
    {"hercules alone", false, 0, false, 0, 0, 0xB4, true, 0x0001},
    {"hercules with cga", false, 0, false, 0, 0, 0xD4, true, 0x0003},
};

TEST(DetectDisplay, EveryRowOfTheClassification) {
  for (const AnswerCase& c : kAnswerCases) {
    SCOPED_TRACE(c.name);
    // This is a copy, so the table's own vga entry stays as it is for other tests. Fields not set
    // below keep their VGA values.
    MachineProfile m = *FindMachine("vga");
    m.displayCombination = c.displayCombination;
    m.activeDisplayCode = c.code;
    m.egaInformation = c.egaInformation;
    m.egaMono = c.egaMono;
    m.egaSwitches = c.switches;
    m.crtPortLow = c.crtPort;
    m.herculesStatus = c.hercules;
    PowerOn(m);
    ResetDisplayDetection();
    EXPECT_EQ(DetectDisplay(), c.flags);
  }
  // Later tests should not start on the last row's made-up machine.
  PowerOn(*FindMachine("vga"));
}

// The second call must answer from the kept value, without a BIOS call or a port read.
TEST(DetectDisplay, SecondCallKeepsANonZeroAnswer) {
  for (const char* name : {"vga", "ega", "hercules"}) {
    SCOPED_TRACE(name);
    PowerOn(*FindMachine(name));
    ResetDisplayDetection();
    const uint16_t first = DetectDisplay();
    // The test stops here on 0, because a zero answer is tested again and the counts below would
    // not hold.
    ASSERT_NE(first, 0);
    const uint32_t calls = gVideoBiosCalls;
    const uint64_t reads = gAdapter.count.portReads;
    EXPECT_EQ(DetectDisplay(), first);
    EXPECT_EQ(gVideoBiosCalls, calls);
    EXPECT_EQ(gAdapter.count.portReads, reads);
  }
}

// An answer of 0 is not kept, so each call on an mda repeats the BIOS calls and the port reads.
TEST(DetectDisplay, ZeroAnswerIsTestedAgainAndChangesNoRegister) {
  PowerOn(*FindMachine("mda"));
  ResetDisplayDetection();
  EXPECT_EQ(DetectDisplay(), 0);
  const uint32_t calls = gVideoBiosCalls;
  const uint64_t reads = gAdapter.count.portReads;
  EXPECT_EQ(DetectDisplay(), 0);
  EXPECT_GT(gVideoBiosCalls, calls);
  // The whole Hercules test again: 32,769 reads of port 3BAh.
  EXPECT_EQ(gAdapter.count.portReads - reads, 32769u);

  // On a VGA, detection writes no port.
  PowerOn(*FindMachine("vga"));
  ResetDisplayDetection();
  // The count is taken after power-on, so that only writes made by the detection itself can change
  // it.
  const uint64_t writes = gAdapter.count.portWrites;
  EXPECT_EQ(DetectDisplay(), kFlagVgaColour);
  EXPECT_EQ(gAdapter.count.portWrites, writes);
}

}  // namespace
