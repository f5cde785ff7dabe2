// The EGA/VGA display adapter in its 16-colour planar modes: four 64 KiB bit planes at
// segment A000h, the Graphics Controller, the Sequencer map mask, the latches, the Attribute
// Controller palette and the VGA DAC, reached through I/O ports and display memory accesses.
// Left out: the CRT controller timing, text modes' character generator, chain-4 and odd/even
// addressing. Behaviour follows the IBM EGA and VGA technical references.
#pragma once

#include <algorithm>
#include <cstdint>

#include "formats/rgb.h"

// I/O ports.
constexpr uint16_t kSeqIndexPort = 0x3C4;      // Sequencer index
constexpr uint16_t kSeqDataPort = 0x3C5;       // Sequencer data
constexpr uint16_t kGcIndexPort = 0x3CE;       // Graphics Controller index
constexpr uint16_t kGcDataPort = 0x3CF;        // Graphics Controller data
constexpr uint16_t kAttrPort = 0x3C0;          // Attribute Controller index/data (flip-flop)
constexpr uint16_t kAttrReadPort = 0x3C1;      // Attribute Controller data read (VGA)
constexpr uint16_t kPelMaskPort = 0x3C6;       // DAC PEL mask (VGA)
constexpr uint16_t kDacReadIndexPort = 0x3C7;  // DAC read index (write); DAC state (read)
constexpr uint16_t kDacWriteIndexPort = 0x3C8; // DAC write index
constexpr uint16_t kDacDataPort = 0x3C9;       // DAC data, three 6-bit components
constexpr uint16_t kInputStatus1Port = 0x3DA;  // Input status 1 (colour); reading resets the flip-flop
constexpr uint16_t kMonoStatusPort = 0x3BA;    // monochrome status; bit 7 toggles on Hercules cards

// Graphics Controller register indexes.
constexpr uint8_t kGcSetReset = 0;       // bits 0-3: colour written by set/reset
constexpr uint8_t kGcEnableSetReset = 1; // bits 0-3: planes supplied by set/reset
constexpr uint8_t kGcColourCompare = 2;  // bits 0-3: colour compared in read mode 1
constexpr uint8_t kGcDataRotate = 3;     // bits 0-2: rotate count; bits 3-4: function select
constexpr uint8_t kGcReadMapSelect = 4;  // bits 0-1: plane read in read mode 0
constexpr uint8_t kGcMode = 5;           // bits 0-1: write mode; bit 3: read mode
constexpr uint8_t kGcMisc = 6;           // bit 0 graphics, bits 2-3 memory map
constexpr uint8_t kGcColourDontCare = 7; // bits 0-3: planes taking part in the compare
constexpr uint8_t kGcBitMask = 8;        // bit set: the pixel takes the new value
// Sequencer register indexes.
constexpr uint8_t kSeqMapMask = 2;       // bits 0-3: planes enabled for writing
constexpr uint8_t kSeqMemoryMode = 4;    // bit 1 extended memory, bit 2 odd/even off

enum class WriteMode : uint8_t { Mode0 = 0, Mode1 = 1, Mode2 = 2, Mode3 = 3 };
enum class RasterOp : uint8_t { Replace = 0, And = 1, Or = 2, Xor = 3 };

// Register values.
constexpr uint8_t kAllPlanes = 0x0F;  // map mask, enable set/reset, don't care: every plane
constexpr uint8_t kAllBits = 0xFF;    // bit mask: every pixel of the byte
// The mode register: the write mode in bits 0-1, read mode 1 at bit 3, odd/even at bit 4.
constexpr uint8_t kModeWrite0 = uint8_t(WriteMode::Mode0);
constexpr uint8_t kModeWrite1 = uint8_t(WriteMode::Mode1);
constexpr uint8_t kModeWrite2 = uint8_t(WriteMode::Mode2);
constexpr uint8_t kModeReadMode1 = 0x08;
constexpr uint8_t kModeOddEven = 0x10;
// The data rotate register: the function in bits 3-4, no rotation.
constexpr uint8_t kFunctionReplace = uint8_t(RasterOp::Replace) << 3;
constexpr uint8_t kFunctionXor = uint8_t(RasterOp::Xor) << 3;
// The miscellaneous register: graphics with display memory at A000h (64 KiB), or text with
// odd/even chained and display memory at B800h (32 KiB).
constexpr uint8_t kMiscGraphicsA000 = 0x05;
constexpr uint8_t kMiscTextB800 = 0x0E;
// The sequencer's memory mode: planar (odd/even off) for graphics, odd/even for text.
constexpr uint8_t kMemoryModePlanar = 0x06;
constexpr uint8_t kMemoryModeOddEven = 0x02;
// The attribute index's bit 5: the display owns the palette again (set after each palette write).
constexpr uint8_t kAttrPaletteSource = 0x20;


struct GraphicsController {
  uint8_t index = 0;
  uint8_t setReset = 0, enableSetReset = 0, colourCompare = 0, dataRotate = 0;
  uint8_t readMapSelect = 0, mode = 0, misc = 0, colourDontCare = 0, bitMask = 0xFF;
};

struct Sequencer {
  uint8_t index = 0;
  uint8_t reset = 3, clocking = 1, mapMask = 0x0F, charMapSelect = 0, memoryMode = 6;
};

struct AttributeController {
  bool dataNext = false;  // the 3C0h flip-flop: false = the next write is an index
  uint8_t index = 0;      // bits 0-4 register, bit 5 palette address source
  uint8_t palette[16] = {};
  uint8_t modeControl = 0x01, border = 0, planeEnable = 0x0F, panning = 0, colourSelect = 0;
};

struct Dac {
  uint8_t rgb[256][3] = {};  // 6-bit red, green, blue
  uint8_t readIndex = 0, writeIndex = 0, component = 0;
  bool lastWasRead = false;
  uint8_t pelMask = 0xFF;
};

// Counted so that a test can hold a drawing routine to the accesses it should make: a byte read
// twice or an index selected again changes no pixel, only these figures.
struct AccessCounters {
  uint64_t reads = 0, writes = 0;  // of display memory, a run counting each of its bytes
  uint64_t portWrites = 0;  // OUT instructions, byte or word
  uint64_t indexBytes = 0;  // byte OUTs to the index ports 3C4h and 3CEh (register selections)
  uint64_t dataBytes = 0;   // byte OUTs to the data ports 3C5h and 3CFh
  uint64_t portReads = 0;   // IN instructions
};

// What the write path derives from the registers; recomputed only when a register changes.
struct WritePath {
  WriteMode writeMode = WriteMode::Mode0;
  RasterOp op = RasterOp::Replace;
  uint8_t rotate = 0;
  uint32_t setResetPlanes = 0;  // per plane 00h or FFh: the set/reset colour
  uint32_t enableSetReset = 0;  // per plane 00h or FFh: the planes set/reset supplies
  uint32_t bitMask = 0xFFFFFFFF;
  uint32_t mapMask = 0xFFFFFFFF;
  bool readMode1 = false;
  uint32_t compareXor = 0;      // per plane FFh where the compare colour has a 1 bit
  uint32_t dontCare = 0xFFFFFFFF;
  uint8_t readPlaneShift = 0;
};

enum class AdapterFamily : uint8_t { Ega, Vga };

struct Adapter {
  AdapterFamily family = AdapterFamily::Vga;
  // Display memory: byte p of cell[offset] is plane p's byte at that offset.
  uint32_t cell[65536];
  uint32_t latches = 0;
  GraphicsController gc;
  Sequencer seq;
  AttributeController attr;
  Dac dac;
  WritePath path;
  AccessCounters count;
  uint32_t colourStatusReads = 0;  // drives display enable and retrace at port 3DAh
  uint32_t monoStatusReads = 0;    // drives bit 7 of port 3BAh on a Hercules card
  bool herculesStatusToggles = false;
};

extern Adapter gAdapter;

// Power-on state of the given adapter family: planes cleared, registers at their defaults.
void ResetAdapter(AdapterFamily family);

// Plane bytes 00h or FFh from the four bits of a colour.
inline constexpr uint32_t kExpandedColours[16] = {
    0x00000000, 0x000000FF, 0x0000FF00, 0x0000FFFF, 0x00FF0000, 0x00FF00FF, 0x00FFFF00, 0x00FFFFFF,
    0xFF000000, 0xFF0000FF, 0xFF00FF00, 0xFF00FFFF, 0xFFFF0000, 0xFFFF00FF, 0xFFFFFF00, 0xFFFFFFFF};
constexpr uint32_t ExpandColour(uint8_t colour) { return kExpandedColours[colour & 0x0F]; }

constexpr uint32_t Replicate(uint8_t byte) { return uint32_t(byte) * 0x01010101u; }

// Register decode for the two index/data pairs on the hot paths, kept inline so that a write
// with a constant index compiles to the few stores it makes.
[[gnu::always_inline]] inline void WriteGcRegister(uint8_t index, uint8_t value) {
  // Each register updates only the part of the write path it drives: the primitives write
  // the mode, set/reset and bit mask registers in every call.
  Adapter& a = gAdapter;
  GraphicsController& g = a.gc;
  WritePath& p = a.path;
  switch (index) {
    case kGcSetReset:
      g.setReset = value & 0x0F;
      p.setResetPlanes = ExpandColour(g.setReset);
      break;
    case kGcEnableSetReset:
      g.enableSetReset = value & 0x0F;
      p.enableSetReset = ExpandColour(g.enableSetReset);
      break;
    case kGcColourCompare:
      g.colourCompare = value & 0x0F;
      p.compareXor = ExpandColour(g.colourCompare);
      break;
    case kGcDataRotate:
      g.dataRotate = value & 0x1F;
      p.op = RasterOp((g.dataRotate >> 3) & 0x03);
      p.rotate = g.dataRotate & 0x07;
      break;
    case kGcReadMapSelect:
      g.readMapSelect = value & 0x03;
      p.readPlaneShift = uint8_t(8 * g.readMapSelect);
      break;
    case kGcMode: {
      g.mode = value & (a.family == AdapterFamily::Vga ? 0x7B : 0x3B);
      uint8_t writeMode = g.mode & 0x03;
      // The EGA defines write modes 0 to 2 only; mode 3 is undefined there and is modelled as 0.
      if (writeMode == 3 && a.family == AdapterFamily::Ega) writeMode = 0;
      p.writeMode = WriteMode(writeMode);
      p.readMode1 = (g.mode & 0x08) != 0;
      break;
    }
    case kGcMisc: g.misc = value & 0x0F; break;
    case kGcColourDontCare:
      g.colourDontCare = value & 0x0F;
      p.dontCare = ExpandColour(g.colourDontCare);
      break;
    case kGcBitMask:
      g.bitMask = value;
      p.bitMask = Replicate(value);
      break;
    default: break;
  }
}

[[gnu::always_inline]] inline void WriteSeqRegister(uint8_t index, uint8_t value) {
  Sequencer& s = gAdapter.seq;
  switch (index) {
    case 0: s.reset = value & 0x03; break;
    case 1: s.clocking = value & 0x3F; break;
    case kSeqMapMask:
      s.mapMask = value & 0x0F;
      gAdapter.path.mapMask = ExpandColour(s.mapMask);
      break;
    case 3: s.charMapSelect = value & 0x3F; break;
    case 4: s.memoryMode = value & 0x0F; break;
    default: break;
  }
}

// Port I/O as the CPU does it. A word write to an index port sets the register named by the
// low byte to the high byte (OUT DX, AX).
void OutPortByteDecode(uint16_t port, uint8_t value);  // every port but the GC index and data ports
uint8_t InPortByteDecode(uint16_t port);                // every port but the monochrome status

// The monochrome status port is decoded here, in line: the display detection polls it
// thousands of times (MonoStatusBit7Changes). Every other port is decoded out of line.
[[gnu::always_inline]] inline uint8_t InPortByte(uint16_t port) {
  if (port != kMonoStatusPort) return InPortByteDecode(port);
  Adapter& a = gAdapter;
  ++a.count.portReads;
  if (!a.herculesStatusToggles) return 0xFF;
  // A Hercules card's vertical sync shows in bit 7; it changes every few hundred reads.
  return uint8_t((++a.monoStatusReads >> 8 & 1) ? 0x80 : 0x00);
}

// Up to `reads` reads of the monochrome status port, as a loop of IN instructions polling it
// makes them, ending after the first whose bit 7 differs from `from` (00h or 80h); true if one
// did. A card whose status does not toggle answers FFh every time: all the reads, no change.
inline bool MonoStatusBit7Changes(uint8_t from, int32_t reads) {
  Adapter& a = gAdapter;
  if (reads <= 0) return false;
  if (!a.herculesStatusToggles) {
    const bool changes = from != 0x80;  // the first read shows it
    a.count.portReads += changes ? 1u : uint64_t(reads);
    return changes;
  }
  for (int32_t n = 0; n < reads; ++n)
    if ((InPortByte(kMonoStatusPort) & 0x80) != from) return true;
  return false;
}

[[gnu::always_inline]] inline void OutPortByte(uint16_t port, uint8_t value) {
  if (port == kGcIndexPort) {  // a register selection, as the decode makes it
    ++gAdapter.count.portWrites;
    ++gAdapter.count.indexBytes;
    gAdapter.gc.index = value & 0x0F;
    return;
  }
  if (port != kGcDataPort) return OutPortByteDecode(port, value);
  ++gAdapter.count.portWrites;
  ++gAdapter.count.dataBytes;
  WriteGcRegister(gAdapter.gc.index, value);
}

[[gnu::always_inline]] inline void OutPortWord(uint16_t port, uint16_t value) {
  ++gAdapter.count.portWrites;
  const uint8_t low = uint8_t(value), high = uint8_t(value >> 8);
  if (port == kGcIndexPort) {
    gAdapter.gc.index = low & 0x0F;
    WriteGcRegister(gAdapter.gc.index, high);
  } else if (port == kSeqIndexPort) {
    gAdapter.seq.index = low & 0x07;
    WriteSeqRegister(gAdapter.seq.index, high);
  } else {
    --gAdapter.count.portWrites;  // two byte writes count for themselves
    OutPortByte(port, low);
    OutPortByte(uint16_t(port + 1), high);
  }
}

// One register set with one word OUT to its index port: the low byte names it, the high byte
// is its value.
[[gnu::always_inline]] inline void SetGraphicsRegister(uint8_t index, uint8_t value) {
  OutPortWord(kGcIndexPort, uint16_t(value << 8 | index));
}
[[gnu::always_inline]] inline void SetSequencerRegister(uint8_t index, uint8_t value) {
  OutPortWord(kSeqIndexPort, uint16_t(value << 8 | index));
}

// A CPU read of display memory: loads the four latches and answers as the read mode says.
inline uint8_t ReadDisplay(uint16_t offset) {
  Adapter& a = gAdapter;
  ++a.count.reads;
  a.latches = a.cell[offset];
  if (!a.path.readMode1) return uint8_t(a.latches >> a.path.readPlaneShift);
  // Read mode 1: a bit is 1 where the pixel's colour equals the compare colour in every
  // plane that colour don't care includes.
  const uint32_t differ = (a.latches ^ a.path.compareXor) & a.path.dontCare;
  return uint8_t(~(differ | differ >> 8 | differ >> 16 | differ >> 24));
}

// `count` CPU reads of the bytes from `offset` on (16-bit wrap), each answer in `out` as
// ReadDisplay gives it; the latches hold the last byte read.
inline void ReadRun(uint16_t offset, int32_t count, uint8_t* out) {
  if (count <= 0) return;
  Adapter& a = gAdapter;
  const WritePath& p = a.path;
  const uint32_t compareXor = p.compareXor, dontCare = p.dontCare;
  const uint8_t shift = p.readPlaneShift;
  const bool mode1 = p.readMode1;
  const uint32_t* const cell = a.cell;
  uint32_t latches = a.latches;
  const auto run = [&](auto answer) {
    if (uint32_t(offset) + uint32_t(count) <= 0x10000u) {
      // No wrap: the last byte read is the last of the stretch.
      const uint32_t* const bytes = cell + offset;
      latches = bytes[count - 1];
      for (int32_t i = 0; i < count; ++i) out[i] = answer(bytes[i]);
      return;
    }
    for (int32_t i = 0; i < count; ++i, offset = uint16_t(offset + 1)) {
      latches = cell[offset];
      out[i] = answer(latches);
    }
  };
  if (!mode1) {
    run([=](uint32_t c) { return uint8_t(c >> shift); });
  } else {
    run([=](uint32_t c) {
      // The four planes' differences folded into the low byte in two steps.
      uint32_t differ = (c ^ compareXor) & dontCare;
      differ |= differ >> 16;
      differ |= differ >> 8;
      return uint8_t(~differ);
    });
  }
  a.latches = latches;
  a.count.reads += uint64_t(count);
}

// The four plane bytes a CPU write produces, before the map mask: a pure function of the
// write path, the latches and the CPU byte.
inline uint32_t WriteResult(const WritePath& p, uint32_t latches, uint8_t cpu) {
  uint32_t data, mask = p.bitMask;
  uint8_t rotated = p.rotate ? uint8_t(cpu >> p.rotate | cpu << (8 - p.rotate)) : cpu;
  switch (p.writeMode) {
    case WriteMode::Mode1:
      return latches;
    case WriteMode::Mode2:
      data = ExpandColour(cpu & 0x0F);
      break;
    case WriteMode::Mode3:
      data = p.setResetPlanes;
      mask &= Replicate(rotated);
      break;
    default:
      data = (Replicate(rotated) & ~p.enableSetReset) | (p.setResetPlanes & p.enableSetReset);
      break;
  }
  // Replace is the common function: a branch for the others keeps it off the latches' path.
  if (p.op != RasterOp::Replace) [[unlikely]] {
    switch (p.op) {
      case RasterOp::And: data &= latches; break;
      case RasterOp::Or: data |= latches; break;
      default: data ^= latches; break;
    }
  }
  return (data & mask) | (latches & ~mask);
}

// A CPU write of display memory: the planes the map mask enables take the write result.
inline void WriteDisplay(uint16_t offset, uint8_t cpu) {
  Adapter& a = gAdapter;
  ++a.count.writes;
  const uint32_t result = WriteResult(a.path, a.latches, cpu);
  a.cell[offset] = (result & a.path.mapMask) | (a.cell[offset] & ~a.path.mapMask);
}

// `count` accesses of a read then a write of `cpu`, `step` bytes apart from `offset` on (with
// 16-bit wrap), as a CPU loop of a load and a store per byte makes them: each read loads the
// latches, each write goes through the write path with them. No register changes within the
// run, so what the writes combine with the latches is worked out once and the counters are
// added up at its end.
inline void ReadWriteRun(uint16_t offset, int32_t count, int16_t step, uint8_t cpu) {
  if (count <= 0) return;
  Adapter& a = gAdapter;
  const WritePath& p = a.path;
  const uint8_t rotated = p.rotate ? uint8_t(cpu >> p.rotate | cpu << (8 - p.rotate)) : cpu;
  uint32_t data = 0, mask = p.bitMask;
  RasterOp op = p.op;
  switch (p.writeMode) {
    case WriteMode::Mode1: mask = 0, op = RasterOp::Replace; break;  // the latches themselves
    case WriteMode::Mode2: data = ExpandColour(cpu & 0x0F); break;
    case WriteMode::Mode3: data = p.setResetPlanes, mask &= Replicate(rotated); break;
    default: data = (Replicate(rotated) & ~p.enableSetReset) | (p.setResetPlanes & p.enableSetReset); break;
  }
  // A plane byte changes where both the bit mask and the map mask let the write through; the
  // latches read just before are that byte, so each write combines the data with the byte.
  mask &= p.mapMask;
  uint32_t* const cell = a.cell;
  uint32_t latches = a.latches;
  const auto run = [&](auto combine) {
    if (step == 1 && uint32_t(offset) + uint32_t(count) <= 0x10000u) {
      // No wrap: one stretch of display memory, each byte read once and then written, so the
      // last read leaves the latches holding the last byte as it was. Loaded first, the loop
      // is left with no value carried from byte to byte and works on several at once.
      uint32_t* const bytes = cell + offset;
      latches = bytes[count - 1];
      for (int32_t i = 0; i < count; ++i) bytes[i] = combine(bytes[i]);
      return;
    }
    for (int32_t n = count; n > 0; --n, offset = uint16_t(offset + step)) {
      latches = cell[offset];
      cell[offset] = combine(latches);
    }
  };
  switch (op) {
    case RasterOp::And: run([=](uint32_t c) { return c & (data | ~mask); }); break;
    case RasterOp::Or: run([=](uint32_t c) { return c | (data & mask); }); break;
    case RasterOp::Xor: run([=](uint32_t c) { return c ^ (data & mask); }); break;
    default: run([=](uint32_t c) { return (c & ~mask) | (data & mask); }); break;
  }
  a.latches = latches;
  a.count.reads += uint64_t(count);
  a.count.writes += uint64_t(count);
}

// `count` CPU writes of `cpu` (no reads: the latches stay) to the bytes from `offset` on, as a
// CPU's string store makes them; each byte takes the same write result through the map mask.
inline void WriteRun(uint16_t offset, int32_t count, uint8_t cpu) {
  if (count <= 0) return;
  Adapter& a = gAdapter;
  const uint32_t result = WriteResult(a.path, a.latches, cpu), mapMask = a.path.mapMask;
  if (mapMask == 0xFFFFFFFF && uint32_t(offset) + uint32_t(count) <= 0x10000u) {
    // Every plane takes the result: a stretch of stores. A block that holds it already, as
    // display memory the program has not drawn in holds zero after a mode set's clear, is
    // left unwritten, so that the host keeps no copy of it.
    uint32_t* bytes = a.cell + offset;
    for (int32_t left = count; left > 0;) {
      const int32_t n = left < 1024 ? left : 1024;
      uint32_t differ = 0;
      for (int32_t i = 0; i < n; ++i) differ |= bytes[i] ^ result;
      if (differ) std::fill(bytes, bytes + n, result);
      bytes += n, left -= n;
    }
  } else if (uint32_t(offset) + uint32_t(count) <= 0x10000u) {
    uint32_t* const bytes = a.cell + offset;  // no wrap: one stretch of display memory
    for (int32_t i = 0; i < count; ++i) bytes[i] = (result & mapMask) | (bytes[i] & ~mapMask);
  } else {
    for (int32_t n = count; n > 0; --n, offset = uint16_t(offset + 1))
      a.cell[offset] = (result & mapMask) | (a.cell[offset] & ~mapMask);
  }
  a.count.writes += uint64_t(count);
}

// As ReadWriteRun over the bytes from `offset` on, each written with its own CPU byte cpu[i].
inline void ReadWriteBytes(uint16_t offset, int32_t count, const uint8_t* cpu) {
  if (count <= 0) return;
  Adapter& a = gAdapter;
  const WritePath p = a.path;
  uint32_t latches = a.latches;
  if (p.writeMode == WriteMode::Mode0 && p.op == RasterOp::Replace) {
    // The common case, as WriteResult has it: the CPU byte (rotated) in the planes set/reset
    // leaves alone, through the bit mask and the map mask.
    const uint32_t mask = p.bitMask & p.mapMask, fromCpu = ~p.enableSetReset & mask;
    const uint32_t fromSetReset = p.setResetPlanes & p.enableSetReset & mask;
    const int r = p.rotate;
    const auto write = [&](uint32_t& byte, uint8_t c) {
      // The rotate count is the same for the whole run, most often 0.
      const uint8_t rotated = r == 0 ? c : uint8_t(c >> r | c << (8 - r));
      latches = byte;
      byte = (latches & ~mask) | (Replicate(rotated) & fromCpu) | fromSetReset;
    };
    if (uint32_t(offset) + uint32_t(count) <= 0x10000u) {
      uint32_t* const bytes = a.cell + offset;  // no wrap: one stretch of display memory
      if (r == 0) {
        latches = bytes[count - 1];  // as ReadWriteRun: the last byte as it was
        for (int32_t i = 0; i < count; ++i)
          bytes[i] = (bytes[i] & ~mask) | (Replicate(cpu[i]) & fromCpu) | fromSetReset;
      } else {
        for (int32_t i = 0; i < count; ++i) write(bytes[i], cpu[i]);
      }
    } else {
      for (int32_t i = 0; i < count; ++i, offset = uint16_t(offset + 1)) write(a.cell[offset], cpu[i]);
    }
  } else {
    for (int32_t i = 0; i < count; ++i, offset = uint16_t(offset + 1)) {
      latches = a.cell[offset];
      a.cell[offset] = (WriteResult(p, latches, cpu[i]) & p.mapMask) | (latches & ~p.mapMask);
    }
  }
  a.latches = latches;
  a.count.reads += uint64_t(count);
  a.count.writes += uint64_t(count);
}

// Plane byte p at an offset, for the host's screen and for tests; touches no latch or counter.
inline uint8_t PlaneByte(int plane, uint16_t offset) {
  return uint8_t(gAdapter.cell[offset] >> (8 * plane));
}
inline void SetPlaneByte(int plane, uint16_t offset, uint8_t value) {
  uint32_t& c = gAdapter.cell[offset];
  c = (c & ~(0xFFu << (8 * plane))) | uint32_t(value) << (8 * plane);
}

// The colour the display shows for a colour number: through the palette register, then the
// DAC (VGA) or the palette register's 6 rgbRGB bits (EGA). 8-bit red, green, blue.
Rgb ShownColour(uint8_t colourNumber);
