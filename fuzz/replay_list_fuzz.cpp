// The replay tool's list reader fed any bytes: its verdict is compared with a walk of the list
// written here from the list's own documentation (the assembler macros of the conformance
// programs) and the limits of what a list may ask for, and a list both take that is cheap
// enough is performed, its operation count, logged bytes and plane dumps compared with what the
// walk expects.
#include <cstring>
#include <span>

#include "fuzz/fuzz_target.h"
#include "replay/replay.h"
#include "services/pc/machine.h"

namespace {

// What the walk learns of a list.
struct Walk {
  bool wellFormed = false;
  uint32_t operations = 0;  // END included
  uint64_t logged = 0;      // bytes the logging operations add to LOG.BIN
  uint64_t accesses = 0;    // display memory accesses, to keep the runs short
  uint32_t dumps = 0;
};

uint16_t Word(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

Walk WalkList(const uint8_t* data, size_t size) {
  Walk w;
  size_t at = 0;
  while (at < size) {
    const uint8_t* p = data + at + 1;  // the operands
    const size_t left = size - at - 1;
    size_t length = 0;
    switch (data[at]) {
      case 0x00:  // END: the last byte
        ++w.operations;
        w.wellFormed = left == 0;
        return w;
      case 0x01: case 0x03: case 0x04: case 0x32: case 0x35: length = 3; break;
      case 0x02: case 0x05: case 0x31: case 0x26: case 0x34: case 0x41: length = 2; break;
      case 0x33: case 0x25: length = 1; break;
      case 0x14: length = 4; break;
      case 0x12: case 0x30: case 0x13: length = 5; break;
      case 0x16: length = 6; break;
      case 0x10: case 0x11: case 0x15: length = 7; break;
      case 0x20: length = 9; break;
      case 0x06: case 0x24: length = left >= 1 ? 1 + size_t(p[0]) : 1; break;
      case 0x40: length = 0; break;
      default: return w;  // not an operation
    }
    if (length > left) return w;
    switch (data[at]) {
      case 0x05: case 0x31: case 0x32: case 0x33: w.logged += 1; break;
      case 0x12: w.logged += uint64_t(p[2]) * Word(p + 3); w.accesses += uint64_t(p[2]) * Word(p + 3); break;
      case 0x10: w.accesses += 2ull * p[2] * Word(p + 3); break;
      case 0x13: w.accesses += Word(p + 2); break;
      case 0x14: w.logged += Word(p + 2); w.accesses += Word(p + 2); break;
      case 0x15: case 0x16: w.accesses += 2ull * Word(p + 2); break;
      case 0x35: w.logged += 3; break;
      case 0x11: w.accesses += 2ull * p[4] * Word(p + 5); break;
      case 0x20: if (p[8] & 1) w.logged += 8; break;
      case 0x25: w.logged += p[0]; break;
      case 0x30: w.logged += p[4]; break;
      case 0x34: w.logged += 3ull * p[1]; break;
      case 0x40: ++w.dumps; w.accesses += 4 * 65536; break;
      default: break;
    }
    ++w.operations;
    at += 1 + length;
  }
  return w;  // no END
}

constexpr uint64_t kMostAccesses = 4'000'000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> list(data, size);
  const Walk walk = WalkList(data, size);
  // A list may ask for only so many dumps and logged bytes.
  const bool accepted = walk.wellFormed && walk.dumps <= kMostDumps && walk.logged <= kMostLoggedBytes;
  const std::string verdict = CheckOperationList(list);
  FUZZ_CHECK(verdict.empty() == accepted);
  if (!accepted) return 0;

  // END is last and nothing follows it: one byte more, or the END taken away, spoils the list.
  fuzz::Bytes longer(data, data + size);
  longer.push_back(0);
  FUZZ_CHECK(!CheckOperationList(longer).empty());
  FUZZ_CHECK(!CheckOperationList(list.first(size - 1)).empty());

  if (walk.accesses > kMostAccesses) return 0;
  uint32_t dumps = 0;
  const PlaneSink sink = [&](std::span<const uint8_t> dump) {
    FUZZ_CHECK(dump.size() == kDumpBytes);
    ++dumps;
    return true;
  };
  // Both adapters: the EGA for lists of odd length, the VGA for the others.
  const ReplayResult result = ReplayOperations(list, *FindMachine(size % 2 ? "ega" : "vga"), sink);
  FUZZ_CHECK(!result.malformed);
  if (!result.ok) {
    FUZZ_CHECK(!result.error.empty());
    return 0;
  }
  FUZZ_CHECK(result.operations == walk.operations);
  FUZZ_CHECK(result.log.size() == walk.logged);
  FUZZ_CHECK(result.dumps == walk.dumps && dumps == walk.dumps);
  return 0;
}
