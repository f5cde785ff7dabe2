// The operation-list interpreter: decodes each operation with its operands checked against the
// list's end, then drives the emulated adapter through the ports and display memory and the
// video BIOS through INT 10h, exactly as the conformance .COM programs do inside DOSBox.
#include "replay/replay.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

#include "services/pc/adapter.h"
#include "services/pc/errors.h"
#include "services/pc/memory.h"
#include "services/pc/platform.h"
#include "services/pc/video_bios.h"

namespace {

constexpr uint16_t kDisplayRowBytes = 80;
constexpr uint32_t kPlaneBytes = 65536;

// Operand bytes of an operation after its code; -1 for an unknown code. For NOTE and the
// scratch copy (`counted`) the first operand is a count of further bytes.
int FixedOperands(uint8_t code, bool& counted) {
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
        const uint16_t a = uint16_t(offset + kDisplayRowBytes * r + i);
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
        ReadDisplay(uint16_t(source + kDisplayRowBytes * r + i));
        WriteDisplay(uint16_t(destination + kDisplayRowBytes * r + i), 0);
      }
  }

  void LogRect(Operands& o) {
    const uint16_t offset = o.Word();
    const uint8_t width = o.Byte();
    const uint16_t height = o.Word();
    for (uint32_t r = 0; r < height; ++r)
      for (uint32_t i = 0; i < width; ++i) Log(ReadDisplay(uint16_t(offset + kDisplayRowBytes * r + i)));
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
    result.planes.reserve(result.planes.size() + 4 * kPlaneBytes);
    for (uint8_t plane = 0; plane < 4; ++plane) {
      OutPortByte(kGcIndexPort, kGcReadMapSelect);
      OutPortByte(kGcDataPort, plane);
      for (uint32_t a = 0; a < kPlaneBytes; ++a) result.planes.push_back(ReadDisplay(uint16_t(a)));
    }
    result.dumped = true;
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
  while (at < list.size()) {
    const uint8_t code = list[at];
    bool counted = false;
    const int fixed = FixedOperands(code, counted);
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
    at += 1 + operands;
  }
  return "the list has no END operation";
}

ReplayResult ReplayOperations(std::span<const uint8_t> list, const MachineProfile& machine) {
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

  Replay replay{result, host};
  size_t at = 0;
  try {
    for (;;) {
      const uint8_t code = list[at];
      bool counted = false;
      size_t operands = size_t(FixedOperands(code, counted));
      if (counted) operands += list[at + 1];
      ++result.operations;
      if (code == op::kEnd) break;
      replay.Perform(code, Operands{list.data() + at + 1});
      at += 1 + operands;
    }
    result.ok = true;
  } catch (const ProgramEnd& end) {
    result.error = "the emulated machine ended the run (exit code " + std::to_string(end.exitCode) +
                   ") at operation " + Hex2(list[at]) + " at byte " + std::to_string(at);
  }
  gHost = previousHost;
  return result;
}

namespace {

bool WriteFile(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  out.close();
  return bool(out);
}

constexpr const char* kUsage = "usage: quorvel-replay OPS.BIN OUTDIR [--adapter vga|ega]\n";

}  // namespace

int ReplayCommand(int argc, char** argv) {
  std::vector<std::string_view> positional;
  std::string_view adapter = "vga";
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--adapter" && i + 1 < argc) {
      adapter = argv[++i];
    } else if (arg.starts_with("--adapter=")) {
      adapter = arg.substr(10);
    } else if (arg.starts_with("-")) {
      std::fprintf(stderr, "quorvel-replay: unknown option %.*s\n%s", int(arg.size()), arg.data(), kUsage);
      return 2;
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const MachineProfile* machine = FindMachine(adapter);
  if (!machine || !machine->hasEgaVga) {
    std::fprintf(stderr, "quorvel-replay: --adapter %.*s: not an EGA or VGA machine\n%s", int(adapter.size()),
                 adapter.data(), kUsage);
    return 2;
  }
  const std::filesystem::path opsFile(positional[0]), outDir(positional[1]);

  std::ifstream in(opsFile, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "quorvel-replay: cannot read %s\n", opsFile.c_str());
    return 1;
  }
  const std::vector<uint8_t> list((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    std::fprintf(stderr, "quorvel-replay: cannot read %s\n", opsFile.c_str());
    return 1;
  }

  const ReplayResult result = ReplayOperations(list, *machine);
  if (!result.ok) {
    std::fprintf(stderr, "quorvel-replay: %s: %s\n", opsFile.c_str(), result.error.c_str());
    return result.malformed ? 2 : 1;
  }

  std::error_code ec;
  std::filesystem::create_directories(outDir, ec);
  const std::filesystem::path planes = outDir / "PLANES.BIN";
  if (!WriteFile(outDir / "LOG.BIN", result.log) || (result.dumped && !WriteFile(planes, result.planes))) {
    std::fprintf(stderr, "quorvel-replay: cannot write into %s\n", outDir.c_str());
    return 1;
  }
  // No dump: no PLANES.BIN, as on the DOS side (an older one would be mistaken for this run's).
  if (!result.dumped) std::filesystem::remove(planes, ec);
  std::printf("quorvel-replay: %u operations, %zu logged bytes, %zu plane bytes\n", result.operations,
              result.log.size(), result.planes.size());
  return 0;
}
