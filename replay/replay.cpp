// The operation-list interpreter: decodes each operation with its operands checked against the
// list's end, then drives the emulated adapter through the ports and display memory and the
// video BIOS through INT 10h, exactly as the conformance .COM programs do inside DOSBox.
#include "replay/replay.h"

#include <cstdio>
#include <string_view>

#include "services/pc/adapter.h"
#include "services/pc/errors.h"
#include "services/pc/memory.h"
#include "services/pc/platform.h"
#include "services/pc/start_machine.h"
#include "services/pc/video_bios.h"

namespace {

constexpr uint32_t kPlaneBytes = 65536;

}  // namespace

int OperandBytes(uint8_t code, bool& counted) {
  counted = false;
  switch (code) {
    case op::kEnd: case op::kDump: return 0;
    case op::kAttribute: case op::kLogScratch: return 1;
    case op::kRead: case op::kLogRead: case op::kIn: case op::kFillScratch: case op::kDac:
    case op::kWait: return 2;
    case op::kOut: case op::kWrite: case op::kReadWrite: case op::kIndexed: return 3;
    case op::kLogRect: case op::kPeek: return 5;
    case op::kRect: case op::kCopy: return 7;
    case op::kInt10: return 9;
    case op::kNote: case op::kScratch: counted = true; return 1;  // then that many bytes
    default: return -1;
  }
}

namespace {

// Bytes the operation adds to the log, from its operands.
uint64_t LoggedBytes(uint8_t code, const uint8_t* o) {
  switch (code) {
    case op::kLogRead: case op::kIn: case op::kIndexed: case op::kAttribute: return 1;
    case op::kLogRect: return uint64_t(o[2]) * uint16_t(o[3] | o[4] << 8);
    case op::kInt10: return (o[8] & 1) ? 8 : 0;
    case op::kLogScratch: return o[0];
    case op::kPeek: return o[4];
    case op::kDac: return 3u * o[1];
    default: return 0;
  }
}

std::string Hex2(unsigned v) {
  char text[8];
  std::snprintf(text, sizeof text, "%02Xh", v & 0xFF);
  return text;
}

// Reads the operands of one operation in order.
struct Operands {
  const uint8_t* p;
  uint8_t Byte() { return *p++; }
  uint16_t Word() {
    const uint16_t v = uint16_t(p[0] | p[1] << 8);
    p += 2;
    return v;
  }
};

struct Replay {
  ReplayResult& result;
  QuietHost& host;
  const PlaneSink& sink;
  std::vector<uint8_t> dump;
  bool dumpLost = false;  // the sink could not keep a dump

  void Log(uint8_t byte) { result.log.push_back(byte); }
  void LogWord(uint16_t word) {
    Log(uint8_t(word));
    Log(uint8_t(word >> 8));
  }

  void Rect(Operands& o) {
    const uint16_t offset = o.Word();
    const uint8_t width = o.Byte();
    const uint16_t height = o.Word();
    const uint8_t value = o.Byte(), flags = o.Byte();
    for (uint32_t r = 0; r < height; ++r)
      for (uint32_t i = 0; i < width; ++i) {
        const uint16_t a = uint16_t(offset + kBytesPerScanLine * r + i);
        if (flags & 1) ReadDisplay(a);
        WriteDisplay(a, (flags & 2) ? uint8_t(value + i) : value);
      }
  }

  void Copy(Operands& o) {
    const uint16_t source = o.Word(), destination = o.Word();
    const uint8_t width = o.Byte();
    const uint16_t height = o.Word();
    for (uint32_t r = 0; r < height; ++r)
      for (uint32_t i = 0; i < width; ++i) {
        ReadDisplay(uint16_t(source + kBytesPerScanLine * r + i));
        WriteDisplay(uint16_t(destination + kBytesPerScanLine * r + i), 0);
      }
  }

  void LogRect(Operands& o) {
    const uint16_t offset = o.Word();
    const uint8_t width = o.Byte();
    const uint16_t height = o.Word();
    for (uint32_t r = 0; r < height; ++r)
      for (uint32_t i = 0; i < width; ++i) Log(ReadDisplay(uint16_t(offset + kBytesPerScanLine * r + i)));
  }

  void Int10(Operands& o) {
    Registers r;
    r.ax = o.Word();
    r.bx = o.Word();
    r.cx = o.Word();
    r.dx = o.Word();
    const uint8_t flags = o.Byte();
    r.es = kReplayProgramSegment;
    r.bp = (flags & 2) ? kReplayFontOffset : 0;
    if (flags & 4) r.dx = kReplayScratchOffset;
    VideoBiosInt10(r);
    if (flags & 1) {
      LogWord(r.ax);
      LogWord(r.bx);
      LogWord(r.cx);
      LogWord(r.dx);
    }
  }

  // The planes as the DOS side reads them: read mode 0, then read map select 0 to 3 and the
  // 65536 bytes of each plane in address order (which also leaves the latches as it does).
  void Dump() {
    OutPortByte(kGcIndexPort, kGcMode);
    OutPortByte(kGcDataPort, 0);
    dump.resize(kDumpBytes);
    for (uint8_t plane = 0; plane < 4; ++plane) {
      OutPortByte(kGcIndexPort, kGcReadMapSelect);
      OutPortByte(kGcDataPort, plane);
      for (uint32_t a = 0; a < kPlaneBytes; ++a) dump[plane * kPlaneBytes + a] = ReadDisplay(uint16_t(a));
    }
    ++result.dumps;
    if (sink && !sink(dump)) dumpLost = true;
  }

  // Time passes: the host's tick count and the BIOS's count at 0040:006Ch.
  void Wait(uint16_t ticks) {
    host.ticks += ticks;
    uint32_t count = uint32_t(PeekWord(kBiosDataSegment, kBiosTimerCount)) |
                     uint32_t(PeekWord(kBiosDataSegment, kBiosTimerCount + 2)) << 16;
    count += ticks;
    PokeWord(kBiosDataSegment, kBiosTimerCount, uint16_t(count));
    PokeWord(kBiosDataSegment, kBiosTimerCount + 2, uint16_t(count >> 16));
  }

  void Perform(uint8_t code, Operands o) {
    switch (code) {
      case op::kOut: {
        const uint16_t port = o.Word();
        OutPortByte(port, o.Byte());
        break;
      }
      case op::kRead: ReadDisplay(o.Word()); break;
      case op::kWrite: {
        const uint16_t a = o.Word();
        WriteDisplay(a, o.Byte());
        break;
      }
      case op::kReadWrite: {
        const uint16_t a = o.Word();
        ReadDisplay(a);
        WriteDisplay(a, o.Byte());
        break;
      }
      case op::kLogRead: Log(ReadDisplay(o.Word())); break;
      case op::kNote: break;
      case op::kRect: Rect(o); break;
      case op::kCopy: Copy(o); break;
      case op::kLogRect: LogRect(o); break;
      case op::kInt10: Int10(o); break;
      case op::kScratch: {
        const uint8_t n = o.Byte();
        for (uint16_t i = 0; i < n; ++i) PokeByte(kReplayProgramSegment, uint16_t(kReplayScratchOffset + i), o.Byte());
        break;
      }
      case op::kLogScratch: {
        const uint8_t n = o.Byte();
        for (uint16_t i = 0; i < n; ++i) Log(PeekByte(kReplayProgramSegment, uint16_t(kReplayScratchOffset + i)));
        break;
      }
      case op::kFillScratch: {
        const uint8_t value = o.Byte(), n = o.Byte();
        for (uint16_t i = 0; i < n; ++i) PokeByte(kReplayProgramSegment, uint16_t(kReplayScratchOffset + i), value);
        break;
      }
      case op::kPeek: {
        const uint16_t segment = o.Word(), offset = o.Word();
        const uint8_t n = o.Byte();
        for (uint16_t i = 0; i < n; ++i) Log(PeekByte(segment, uint16_t(offset + i)));
        break;
      }
      case op::kIn: Log(InPortByte(o.Word())); break;
      case op::kIndexed: {
        const uint16_t port = o.Word();
        OutPortByte(port, o.Byte());
        Log(InPortByte(uint16_t(port + 1)));
        break;
      }
      case op::kAttribute: {
        const uint8_t index = o.Byte();
        InPortByte(kInputStatus1Port);
        OutPortByte(kAttrPort, uint8_t(index | 0x20));
        Log(InPortByte(kAttrReadPort));
        InPortByte(kInputStatus1Port);
        break;
      }
      case op::kDac: {
        OutPortByte(kDacReadIndexPort, o.Byte());
        const uint32_t n = 3u * o.Byte();
        for (uint32_t i = 0; i < n; ++i) Log(InPortByte(kDacDataPort));
        break;
      }
      case op::kDump: Dump(); break;
      case op::kWait: Wait(o.Word()); break;
      default: break;
    }
  }
};

}  // namespace

uint8_t ReplayFontByte(int c, int r) {
  if (r == 0) return 0xFF;
  if (r == 15) return 0x01;
  return uint8_t((c * 0x25) ^ (r * 0x49) ^ ((c + r) << 3));
}

std::string CheckOperationList(std::span<const uint8_t> list) {
  size_t at = 0;
  uint32_t dumps = 0;
  uint64_t logged = 0;
  while (at < list.size()) {
    const uint8_t code = list[at];
    bool counted = false;
    const int fixed = OperandBytes(code, counted);
    if (fixed < 0) return "unknown operation " + Hex2(code) + " at byte " + std::to_string(at);
    size_t operands = size_t(fixed);
    const size_t left = list.size() - at - 1;
    if (counted && left >= 1) operands += list[at + 1];
    if (operands > left)
      return "operation " + Hex2(code) + " at byte " + std::to_string(at) + " is cut short: it needs " +
             std::to_string(operands) + " operand bytes, " + std::to_string(left) + " are left";
    if (code == op::kEnd) {
      if (left != 0) return std::to_string(left) + " bytes follow the END operation at byte " + std::to_string(at);
      return {};
    }
    if (code == op::kDump && ++dumps > kMostDumps)
      return "the dump at byte " + std::to_string(at) + " is one more than the " + std::to_string(kMostDumps) +
             " a list may ask for";
    logged += LoggedBytes(code, list.data() + at + 1);
    if (logged > kMostLoggedBytes)
      return "operation " + Hex2(code) + " at byte " + std::to_string(at) + " takes the log past the " +
             std::to_string(kMostLoggedBytes) + " bytes a list may log";
    at += 1 + operands;
  }
  return "the list has no END operation";
}

ReplayResult ReplayOperations(std::span<const uint8_t> list, const MachineProfile& machine,
                              const PlaneSink& planes) {
  ReplayResult result;
  result.error = CheckOperationList(list);
  if (!result.error.empty()) {
    result.malformed = true;
    return result;
  }

  QuietHost host;
  Host* const previousHost = gHost;
  gHost = &host;
  StartMachine(machine);
  for (int c = 0; c < 256; ++c)
    for (int r = 0; r < 16; ++r)
      PokeByte(kReplayProgramSegment, uint16_t(kReplayFontOffset + 16 * c + r), ReplayFontByte(c, r));
  for (uint16_t i = 0; i < kReplayScratchSize; ++i) PokeByte(kReplayProgramSegment, uint16_t(kReplayScratchOffset + i), 0);

  Replay replay{result, host, planes, {}};
  size_t at = 0;
  try {
    for (;;) {
      const uint8_t code = list[at];
      bool counted = false;
      size_t operands = size_t(OperandBytes(code, counted));
      if (counted) operands += list[at + 1];
      ++result.operations;
      if (code == op::kEnd) break;
      replay.Perform(code, Operands{list.data() + at + 1});
      if (replay.dumpLost) {
        result.error = "the dump at byte " + std::to_string(at) + " could not be written";
        break;
      }
      at += 1 + operands;
    }
    result.ok = !replay.dumpLost;
  } catch (const ProgramEnd& end) {
    result.error = "the emulated machine ended the run (exit code " + std::to_string(end.exitCode) +
                   ") at operation " + Hex2(list[at]) + " at byte " + std::to_string(at);
  }
  gHost = previousHost;
  return result;
}
