// The replay of an operation list: the same list of port, display memory and video BIOS
// operations that a conformance program performs inside DOSBox, performed here on the emulated
// adapter and video BIOS, giving the same logged bytes and plane dumps.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/pc/machine.h"

// Where the operation list's "program" lives in the emulated PC: the segment DOSBox loads the
// conformance .COM programs at with their configuration, and the offsets the programs use for
// their own font and their scratch buffer (ES:BP and ES:DX of the BIOS calls).
constexpr uint16_t kReplayProgramSegment = 0x0191;
constexpr uint16_t kReplayFontOffset = 0xC000;
constexpr uint16_t kReplayScratchOffset = 0xD000;
constexpr uint16_t kReplayScratchSize = 1024;

// Operation codes of the list.
namespace op {
constexpr uint8_t kEnd = 0x00, kOut = 0x01, kRead = 0x02, kWrite = 0x03, kReadWrite = 0x04,
                  kLogRead = 0x05, kNote = 0x06, kRect = 0x10, kCopy = 0x11, kLogRect = 0x12,
                  kStoreRun = 0x13, kLogRun = 0x14, kReadWriteRun = 0x15, kReadWriteBytes = 0x16,
                  kInt10 = 0x20, kScratch = 0x24, kLogScratch = 0x25, kFillScratch = 0x26,
                  kPeek = 0x30, kIn = 0x31, kIndexed = 0x32, kAttribute = 0x33, kDac = 0x34,
                  kStatusPoll = 0x35, kDump = 0x40, kWait = 0x41;
}

// The list's rectangles are rows of 80 bytes, whatever the mode.
constexpr uint16_t kReplayRowBytes = 80;

// The program's font: glyph c, row r of 16.
uint8_t ReplayFontByte(int c, int r);

// What one list may ask for: the plane dumps (each 4 x 65536 bytes of PLANES.BIN) and the
// logged bytes (LOG.BIN), both known from the list before it runs.
constexpr uint32_t kMostDumps = 64;
constexpr uint64_t kMostLoggedBytes = uint64_t(16) << 20;
constexpr uint32_t kDumpBytes = 4 * 65536;

// One way through the adapter's display memory runs (or its status poll), and how often the
// list's operations took it.
struct RunPathCount {
  std::string_view name;
  uint64_t calls = 0;  // runs that took it (for a block of a store run: blocks)
  uint64_t bytes = 0;  // display memory bytes of those runs (port reads for the status poll)
};

struct ReplayResult {
  bool ok = false;
  bool malformed = false;    // refused before anything ran
  std::string error;         // why the list was refused or the run stopped
  uint32_t operations = 0;   // operations performed, END included
  std::vector<uint8_t> log;  // LOG.BIN
  uint32_t dumps = 0;        // dumps performed (PLANES.BIN exists on the DOS side when not 0)
  std::vector<RunPathCount> runPaths;  // every way of RunPaths(), in its order, taken or not
};

// The ways through the adapter's run functions that the replay tells apart, each by what the
// run asks for: the function, the registers it runs under, where it lies and its length.
std::span<const std::string_view> RunPaths();

// Operand bytes of an operation after its code; -1 for an unknown code. For NOTE and the
// scratch copy (`counted`) the first operand is a count of further bytes. The conformance
// programs' interpreter (conformance/oplist.inc) is the table's source; a test holds the two
// together.
int OperandBytes(uint8_t code, bool& counted);

// Where the plane dumps go as they are made: one call per dump with its kDumpBytes bytes, plane
// 0 first; false when the dump cannot be kept, which stops the run.
using PlaneSink = std::function<bool(std::span<const uint8_t> dump)>;

// The list's form: every operation known, its operands complete, END last and nothing after it,
// no more dumps and logged bytes than a list may ask for. Empty when well formed, else a
// message naming the byte where the list goes wrong.
std::string CheckOperationList(std::span<const uint8_t> list);

// Checks the list, starts the machine, places the program's font and scratch buffer and
// performs the list, handing each dump to `planes` (none: the dumps are read and dropped). A
// malformed list is refused before anything runs.
ReplayResult ReplayOperations(std::span<const uint8_t> list, const MachineProfile& machine,
                              const PlaneSink& planes = {});
