// The operation-list interpreter: decodes each operation with its operands checked against the
// list's end, then drives the emulated adapter through the ports and display memory and the
// video BIOS through INT 10h, exactly as the conformance .COM programs do inside DOSBox.
#include "replay/replay.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string_view>

#include "services/pc/adapter.h"
#include "services/pc/errors.h"
#include "services/pc/memory.h"
#include "services/pc/platform.h"
#include "services/pc/start_machine.h"
#include "services/pc/video_bios.h"

namespace {

constexpr uint32_t kPlaneBytes = 65536;

// Rows that vary along one property (a register's values, the length) stand together in its
// order: the counting adds the property's value to the first row's index.
constexpr std::string_view kRunPaths[] = {
    "ReadRun read mode 0, one stretch",
    "ReadRun read mode 0, across the wrap",
    "ReadRun read mode 1, one stretch",
    "ReadRun read mode 1, across the wrap",
    "ReadRun read map 0",
    "ReadRun read map 1",
    "ReadRun read map 2",
    "ReadRun read map 3",
    "ReadRun of 1 byte",
    "ReadRun of 2 bytes",
    "ReadRun of 3 to 1000 bytes",
    "ReadRun of over 1000 bytes",
    "WriteRun write mode 0",
    "WriteRun write mode 1",
    "WriteRun write mode 2",
    "WriteRun write mode 3",
    "WriteRun function replace",
    "WriteRun function and",
    "WriteRun function or",
    "WriteRun function xor",
    "WriteRun map mask of every plane",
    "WriteRun map mask of some planes",
    "WriteRun map mask of no plane",
    "WriteRun every plane, one stretch",
    "WriteRun every plane, a block that holds the result already",
    "WriteRun every plane, a block written",
    "WriteRun some or no planes, one stretch",
    "WriteRun across the wrap",
    "WriteRun of 1 byte",
    "WriteRun of 2 bytes",
    "WriteRun of 3 to 1000 bytes",
    "WriteRun of over 1000 bytes",
    "ReadWriteRun write mode 0",
    "ReadWriteRun write mode 1",
    "ReadWriteRun write mode 2",
    "ReadWriteRun write mode 3",
    "ReadWriteRun replace, one stretch",
    "ReadWriteRun replace, stepped or across the wrap",
    "ReadWriteRun and, one stretch",
    "ReadWriteRun and, stepped or across the wrap",
    "ReadWriteRun or, one stretch",
    "ReadWriteRun or, stepped or across the wrap",
    "ReadWriteRun xor, one stretch",
    "ReadWriteRun xor, stepped or across the wrap",
    "ReadWriteRun map mask of every plane",
    "ReadWriteRun map mask of some planes",
    "ReadWriteRun map mask of no plane",
    "ReadWriteRun stepped",
    "ReadWriteRun across the wrap",
    "ReadWriteRun of 1 byte",
    "ReadWriteRun of 2 bytes",
    "ReadWriteRun of 3 to 1000 bytes",
    "ReadWriteRun of over 1000 bytes",
    "ReadWriteBytes write mode 0",
    "ReadWriteBytes write mode 1",
    "ReadWriteBytes write mode 2",
    "ReadWriteBytes write mode 3",
    "ReadWriteBytes function replace",
    "ReadWriteBytes function and",
    "ReadWriteBytes function or",
    "ReadWriteBytes function xor",
    "ReadWriteBytes map mask of every plane",
    "ReadWriteBytes map mask of some planes",
    "ReadWriteBytes map mask of no plane",
    "ReadWriteBytes write mode 0 replace, one stretch, not rotated",
    "ReadWriteBytes write mode 0 replace, one stretch, rotated",
    "ReadWriteBytes write mode 0 replace, across the wrap",
    "ReadWriteBytes other write modes and functions",
    "ReadWriteBytes one stretch",
    "ReadWriteBytes across the wrap",
    "ReadWriteBytes of 1 byte",
    "ReadWriteBytes of 2 bytes",
    "ReadWriteBytes of 3 to 1000 bytes",
    "ReadWriteBytes of over 1000 bytes",
    "MonoStatusBit7Changes, steady status: bit 7 differs at the first read",
    "MonoStatusBit7Changes, steady status: no read differs",
};

consteval size_t Path(std::string_view name) {
  for (size_t i = 0; i < std::size(kRunPaths); ++i)
    if (kRunPaths[i] == name) return i;
  throw "not a run path";  // outside a constant expression: the build stops here
}

// The rows a property's value is added to, each in the order of the value.
static_assert(Path("ReadRun read mode 1, one stretch") == Path("ReadRun read mode 0, one stretch") + 2);
static_assert(Path("ReadRun read mode 0, across the wrap") == Path("ReadRun read mode 0, one stretch") + 1);
static_assert(Path("ReadRun read map 3") == Path("ReadRun read map 0") + 3);
static_assert(Path("ReadRun of over 1000 bytes") == Path("ReadRun of 1 byte") + 3);
static_assert(Path("WriteRun write mode 3") == Path("WriteRun write mode 0") + 3);
static_assert(Path("WriteRun function xor") == Path("WriteRun function replace") + int(RasterOp::Xor));
static_assert(Path("WriteRun map mask of no plane") == Path("WriteRun map mask of every plane") + 2);
static_assert(Path("WriteRun of over 1000 bytes") == Path("WriteRun of 1 byte") + 3);
static_assert(Path("ReadWriteRun write mode 3") == Path("ReadWriteRun write mode 0") + 3);
static_assert(Path("ReadWriteRun xor, stepped or across the wrap") ==
              Path("ReadWriteRun replace, one stretch") + 2 * int(RasterOp::Xor) + 1);
static_assert(Path("ReadWriteRun map mask of no plane") == Path("ReadWriteRun map mask of every plane") + 2);
static_assert(Path("ReadWriteRun of over 1000 bytes") == Path("ReadWriteRun of 1 byte") + 3);
static_assert(Path("ReadWriteBytes write mode 3") == Path("ReadWriteBytes write mode 0") + 3);
static_assert(Path("ReadWriteBytes function xor") == Path("ReadWriteBytes function replace") + int(RasterOp::Xor));
static_assert(Path("ReadWriteBytes map mask of no plane") == Path("ReadWriteBytes map mask of every plane") + 2);
static_assert(Path("ReadWriteBytes across the wrap") == Path("ReadWriteBytes one stretch") + 1);
static_assert(Path("ReadWriteBytes of over 1000 bytes") == Path("ReadWriteBytes of 1 byte") + 3);

// 0 for 1 byte, 1 for 2, 2 for 3 to 1000, 3 for more.
size_t LengthClass(int32_t count) { return count == 1 ? 0 : count == 2 ? 1 : count <= 1000 ? 2 : 3; }
// 0 for every plane, 1 for some, 2 for none.
size_t MapMaskClass(uint32_t mapMask) { return mapMask == 0xFFFFFFFF ? 0 : mapMask != 0 ? 1 : 2; }
// Whether `count` bytes from `offset` on go past FFFFh to 0.
bool Wraps(uint16_t offset, int32_t count) { return uint32_t(offset) + uint32_t(count) > 0x10000u; }

}  // namespace

std::span<const std::string_view> RunPaths() { return kRunPaths; }

int OperandBytes(uint8_t code, bool& counted) {
  counted = false;
  switch (code) {
    case op::kEnd: case op::kDump: return 0;
    case op::kAttribute: case op::kLogScratch: return 1;
    case op::kRead: case op::kLogRead: case op::kIn: case op::kFillScratch: case op::kDac:
    case op::kWait: return 2;
    case op::kOut: case op::kWrite: case op::kReadWrite: case op::kIndexed: case op::kStatusPoll: return 3;
    case op::kLogRun: return 4;
    case op::kLogRect: case op::kPeek: case op::kStoreRun: return 5;
    case op::kReadWriteBytes: return 6;
    case op::kRect: case op::kCopy: case op::kReadWriteRun: return 7;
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
    case op::kLogRun: return uint16_t(o[2] | o[3] << 8);
    case op::kStatusPoll: return 3;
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
  std::vector<uint8_t> run;  // the bytes of a read run, or the CPU bytes of a read-write run
  bool dumpLost = false;     // the sink could not keep a dump

  void Log(uint8_t byte) { result.log.push_back(byte); }
  void LogWord(uint16_t word) {
    Log(uint8_t(word));
    Log(uint8_t(word >> 8));
  }

  // ---- the adapter's run functions, each run counted by the ways it takes ----
  void Took(size_t path, uint64_t bytes) {
    ++result.runPaths[path].calls;
    result.runPaths[path].bytes += bytes;
  }

  void ReadRunCounted(uint16_t offset, int32_t count, uint8_t* out) {
    if (count > 0) {
      const WritePath& p = gAdapter.path;
      Took(Path("ReadRun read mode 0, one stretch") + 2 * p.readMode1 + Wraps(offset, count), uint64_t(count));
      if (!p.readMode1) Took(Path("ReadRun read map 0") + p.readPlaneShift / 8, uint64_t(count));
      Took(Path("ReadRun of 1 byte") + LengthClass(count), uint64_t(count));
    }
    ReadRun(offset, count, out);
  }

  void WriteRunCounted(uint16_t offset, int32_t count, uint8_t cpu) {
    if (count > 0) {
      const WritePath& p = gAdapter.path;
      Took(Path("WriteRun write mode 0") + size_t(p.writeMode), uint64_t(count));
      // Write mode 1 writes the latches themselves: no function applies.
      if (p.writeMode != WriteMode::Mode1) Took(Path("WriteRun function replace") + size_t(p.op), uint64_t(count));
      Took(Path("WriteRun map mask of every plane") + MapMaskClass(p.mapMask), uint64_t(count));
      if (Wraps(offset, count)) {
        Took(Path("WriteRun across the wrap"), uint64_t(count));
      } else if (p.mapMask == 0xFFFFFFFF) {
        Took(Path("WriteRun every plane, one stretch"), uint64_t(count));
        // The stretch goes in blocks of 1024 bytes; one that holds the result already is left.
        const uint32_t result = WriteResult(p, gAdapter.latches, cpu);
        for (int32_t at = 0; at < count; at += 1024) {
          const int32_t n = std::min(count - at, int32_t(1024));
          const uint32_t* const block = gAdapter.cell + offset + at;
          const bool holds = std::all_of(block, block + n, [=](uint32_t c) { return c == result; });
          Took(holds ? Path("WriteRun every plane, a block that holds the result already")
                     : Path("WriteRun every plane, a block written"),
               uint64_t(n));
        }
      } else {
        Took(Path("WriteRun some or no planes, one stretch"), uint64_t(count));
      }
      Took(Path("WriteRun of 1 byte") + LengthClass(count), uint64_t(count));
    }
    WriteRun(offset, count, cpu);
  }

  void ReadWriteRunCounted(uint16_t offset, int32_t count, int16_t step, uint8_t cpu) {
    if (count > 0) {
      const WritePath& p = gAdapter.path;
      // The last byte's offset before the 16-bit wrap tells whether the run crosses it.
      const int64_t last = int64_t(offset) + int64_t(count - 1) * step;
      const bool wraps = last > 0xFFFF || last < 0;
      Took(Path("ReadWriteRun write mode 0") + size_t(p.writeMode), uint64_t(count));
      // Write mode 1 puts the latches back: a replace with them, whatever the function.
      const size_t op = p.writeMode == WriteMode::Mode1 ? 0 : size_t(p.op);
      Took(Path("ReadWriteRun replace, one stretch") + 2 * op + (step != 1 || wraps), uint64_t(count));
      Took(Path("ReadWriteRun map mask of every plane") + MapMaskClass(p.mapMask), uint64_t(count));
      if (step != 1) Took(Path("ReadWriteRun stepped"), uint64_t(count));
      if (wraps) Took(Path("ReadWriteRun across the wrap"), uint64_t(count));
      Took(Path("ReadWriteRun of 1 byte") + LengthClass(count), uint64_t(count));
    }
    ReadWriteRun(offset, count, step, cpu);
  }

  void ReadWriteBytesCounted(uint16_t offset, int32_t count, const uint8_t* cpu) {
    if (count > 0) {
      const WritePath& p = gAdapter.path;
      const bool wraps = Wraps(offset, count);
      Took(Path("ReadWriteBytes write mode 0") + size_t(p.writeMode), uint64_t(count));
      if (p.writeMode != WriteMode::Mode1)
        Took(Path("ReadWriteBytes function replace") + size_t(p.op), uint64_t(count));
      Took(Path("ReadWriteBytes map mask of every plane") + MapMaskClass(p.mapMask), uint64_t(count));
      if (p.writeMode != WriteMode::Mode0 || p.op != RasterOp::Replace)
        Took(Path("ReadWriteBytes other write modes and functions"), uint64_t(count));
      else if (wraps)
        Took(Path("ReadWriteBytes write mode 0 replace, across the wrap"), uint64_t(count));
      else
        Took(p.rotate ? Path("ReadWriteBytes write mode 0 replace, one stretch, rotated")
                      : Path("ReadWriteBytes write mode 0 replace, one stretch, not rotated"),
             uint64_t(count));
      Took(Path("ReadWriteBytes one stretch") + wraps, uint64_t(count));
      Took(Path("ReadWriteBytes of 1 byte") + LengthClass(count), uint64_t(count));
    }
    ReadWriteBytes(offset, count, cpu);
  }

  // ---- the operations ----
  // A rectangle row by row, each row the run that makes its accesses: a string store, a read
  // and a write of one byte, or a read and a write of changing bytes; changing bytes with no
  // read have no run and go byte by byte.
  void Rect(Operands& o) {
    const uint16_t offset = o.Word();
    const uint8_t width = o.Byte();
    const uint16_t height = o.Word();
    const uint8_t value = o.Byte(), flags = o.Byte();
    run.resize(width);
    for (uint32_t i = 0; i < width; ++i) run[i] = uint8_t(value + i);
    for (uint32_t r = 0; r < height; ++r) {
      const uint16_t row = uint16_t(offset + kReplayRowBytes * r);
      switch (flags & 3) {
        case 0: WriteRunCounted(row, width, value); break;
        case 1: ReadWriteRunCounted(row, width, 1, value); break;
        case 2:
          for (uint32_t i = 0; i < width; ++i) WriteDisplay(uint16_t(row + i), run[i]);
          break;
        default: ReadWriteBytesCounted(row, width, run.data()); break;
      }
    }
  }

  void Copy(Operands& o) {
    const uint16_t source = o.Word(), destination = o.Word();
    const uint8_t width = o.Byte();
    const uint16_t height = o.Word();
    for (uint32_t r = 0; r < height; ++r)
      for (uint32_t i = 0; i < width; ++i) {
        ReadDisplay(uint16_t(source + kReplayRowBytes * r + i));
        WriteDisplay(uint16_t(destination + kReplayRowBytes * r + i), 0);
      }
  }

  void LogRect(Operands& o) {
    const uint16_t offset = o.Word();
    const uint8_t width = o.Byte();
    const uint16_t height = o.Word();
    run.resize(width);
    for (uint32_t r = 0; r < height; ++r) {
      ReadRunCounted(uint16_t(offset + kReplayRowBytes * r), width, run.data());
      result.log.insert(result.log.end(), run.begin(), run.end());
    }
  }

  void LogRun(Operands& o) {
    const uint16_t offset = o.Word(), count = o.Word();
    run.resize(count);
    ReadRunCounted(offset, count, run.data());
    result.log.insert(result.log.end(), run.begin(), run.end());
  }

  void ReadWriteBytesOp(Operands& o) {
    const uint16_t offset = o.Word(), count = o.Word();
    const uint8_t value = o.Byte(), increment = o.Byte();
    run.resize(count);
    for (uint32_t i = 0; i < count; ++i) run[i] = uint8_t(value + increment * i);
    ReadWriteBytesCounted(offset, count, run.data());
  }

  // The status poll, with the reads it made (which the adapter counts) logged after whether bit
  // 7 changed.
  void StatusPoll(Operands& o) {
    const uint8_t from = o.Byte();
    const uint16_t reads = o.Word();
    const uint64_t before = gAdapter.count.portReads;
    const bool changed = MonoStatusBit7Changes(from, reads);
    const uint64_t made = gAdapter.count.portReads - before;
    if (reads > 0)
      Took(changed ? Path("MonoStatusBit7Changes, steady status: bit 7 differs at the first read")
                   : Path("MonoStatusBit7Changes, steady status: no read differs"),
           made);
    Log(changed ? 1 : 0);
    LogWord(uint16_t(made));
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
      case op::kStoreRun: {
        const uint16_t offset = o.Word(), count = o.Word();
        WriteRunCounted(offset, count, o.Byte());
        break;
      }
      case op::kLogRun: LogRun(o); break;
      case op::kReadWriteRun: {
        const uint16_t offset = o.Word(), count = o.Word(), step = o.Word();
        ReadWriteRunCounted(offset, count, int16_t(step), o.Byte());
        break;
      }
      case op::kReadWriteBytes: ReadWriteBytesOp(o); break;
      case op::kStatusPoll: StatusPoll(o); break;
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
  for (uint16_t i = 0; i < kReplayScratchSize; ++i)
    PokeByte(kReplayProgramSegment, uint16_t(kReplayScratchOffset + i), 0);

  for (const std::string_view name : kRunPaths) result.runPaths.push_back({name});
  Replay replay{result, host, planes, {}, {}};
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
