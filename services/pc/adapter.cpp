// Register decode of the emulated EGA/VGA: one switch per index/data pair, each register masked
// to its defined bits, and the write path recomputed inside the function that writes a register.
#include "services/pc/adapter.h"

#include <cstring>

Adapter gAdapter;

namespace {

uint8_t ReadGcRegister(uint8_t index) {
  const GraphicsController& g = gAdapter.gc;
  switch (index) {
    case kGcSetReset: return g.setReset;
    case kGcEnableSetReset: return g.enableSetReset;
    case kGcColourCompare: return g.colourCompare;
    case kGcDataRotate: return g.dataRotate;
    case kGcReadMapSelect: return g.readMapSelect;
    case kGcMode: return g.mode;
    case kGcMisc: return g.misc;
    case kGcColourDontCare: return g.colourDontCare;
    case kGcBitMask: return g.bitMask;
    default: return 0xFF;
  }
}

uint8_t ReadSeqRegister(uint8_t index) {
  const Sequencer& s = gAdapter.seq;
  switch (index) {
    case 0: return s.reset;
    case 1: return s.clocking;
    case kSeqMapMask: return s.mapMask;
    case 3: return s.charMapSelect;
    case 4: return s.memoryMode;
    default: return 0xFF;
  }
}

void WriteAttribute(uint8_t value) {
  AttributeController& at = gAdapter.attr;
  if (!at.dataNext) {
    at.index = value & 0x3F;
    at.dataNext = true;
    return;
  }
  at.dataNext = false;
  const uint8_t reg = at.index & 0x1F;
  if (reg < 16) {
    at.palette[reg] = value & 0x3F;
    return;
  }
  switch (reg) {
    case 0x10: at.modeControl = value; break;
    case 0x11: at.border = value; break;
    case 0x12: at.planeEnable = value & 0x3F; break;
    case 0x13: at.panning = value & 0x0F; break;
    case 0x14: at.colourSelect = value & 0x0F; break;
    default: break;
  }
}

uint8_t ReadAttribute() {
  const AttributeController& at = gAdapter.attr;
  const uint8_t reg = at.index & 0x1F;
  if (reg < 16) return at.palette[reg];
  switch (reg) {
    case 0x10: return at.modeControl;
    case 0x11: return at.border;
    case 0x12: return at.planeEnable;
    case 0x13: return at.panning;
    case 0x14: return at.colourSelect;
    default: return 0;
  }
}

}  // namespace

void ResetAdapter(AdapterFamily family) {
  Adapter& a = gAdapter;
  a.family = family;
  // Display memory starts as the process's zero pages: cleared only after an adapter has run.
  static bool cellsUsed = false;
  if (cellsUsed) std::memset(a.cell, 0, sizeof a.cell);
  cellsUsed = true;
  a.latches = 0;
  a.gc = {};
  a.gc.misc = 0x05;
  a.gc.colourDontCare = 0x0F;
  a.seq = {};
  a.attr = {};
  for (int i = 0; i < 16; ++i) a.attr.palette[i] = uint8_t(i);
  a.dac = {};
  a.count = {};
  a.colourStatusReads = 0;
  a.monoStatusReads = 0;
  // The write path follows from the power-on registers through their own decode.
  for (uint8_t index = kGcSetReset; index <= kGcBitMask; ++index) WriteGcRegister(index, ReadGcRegister(index));
  WriteSeqRegister(kSeqMapMask, a.seq.mapMask);
}

void OutPortByteDecode(uint16_t port, uint8_t value) {
  Adapter& a = gAdapter;
  ++a.count.portWrites;
  switch (port) {
    case kGcIndexPort: ++a.count.indexBytes; a.gc.index = value & 0x0F; break;
    case kGcDataPort: ++a.count.dataBytes; WriteGcRegister(a.gc.index, value); break;
    case kSeqIndexPort: ++a.count.indexBytes; a.seq.index = value & 0x07; break;
    case kSeqDataPort: ++a.count.dataBytes; WriteSeqRegister(a.seq.index, value); break;
    case kAttrPort: WriteAttribute(value); break;
    case kDacReadIndexPort:
      if (a.family != AdapterFamily::Vga) break;
      a.dac.readIndex = value;
      a.dac.component = 0;
      a.dac.lastWasRead = true;
      break;
    case kDacWriteIndexPort:
      if (a.family != AdapterFamily::Vga) break;
      a.dac.writeIndex = value;
      a.dac.component = 0;
      a.dac.lastWasRead = false;
      break;
    case kDacDataPort:
      if (a.family != AdapterFamily::Vga) break;
      a.dac.rgb[a.dac.writeIndex][a.dac.component] = value & 0x3F;
      if (++a.dac.component == 3) {
        a.dac.component = 0;
        ++a.dac.writeIndex;
      }
      break;
    case 0x3C6:
      if (a.family == AdapterFamily::Vga) a.dac.pelMask = value;
      break;
    default: break;
  }
}

uint8_t InPortByteDecode(uint16_t port) {
  Adapter& a = gAdapter;
  ++a.count.portReads;
  const bool vga = a.family == AdapterFamily::Vga;
  switch (port) {
    case kGcIndexPort: return vga ? a.gc.index : 0xFF;
    case kGcDataPort: return vga ? ReadGcRegister(a.gc.index) : 0xFF;
    case kSeqIndexPort: return vga ? a.seq.index : 0xFF;
    case kSeqDataPort: return vga ? ReadSeqRegister(a.seq.index) : 0xFF;
    case kAttrPort: return vga ? a.attr.index : 0xFF;
    case kAttrReadPort: return vga ? ReadAttribute() : 0xFF;
    case kInputStatus1Port: {
      a.attr.dataNext = false;
      // Display enable and vertical retrace come and go as the beam moves.
      const uint32_t beam = ++a.colourStatusReads;
      return uint8_t(((beam >> 2) & 1) | ((beam >> 6) & 1) << 3);
    }
    case kDacReadIndexPort: return vga ? (a.dac.lastWasRead ? 0x03 : 0x00) : 0xFF;
    case kDacWriteIndexPort: return vga ? a.dac.writeIndex : 0xFF;
    case kDacDataPort: {
      if (!vga) return 0xFF;
      const uint8_t v = a.dac.rgb[a.dac.readIndex][a.dac.component];
      if (++a.dac.component == 3) {
        a.dac.component = 0;
        ++a.dac.readIndex;
      }
      return v;
    }
    case 0x3C6: return vga ? a.dac.pelMask : 0xFF;  // the EGA has no PEL mask
    default: return 0xFF;
  }
}

Rgb ShownColour(uint8_t colourNumber) {
  const Adapter& a = gAdapter;
  // The colour plane enable register masks the planes' bits before the palette lookup.
  const uint8_t pal = a.attr.palette[colourNumber & a.attr.planeEnable & 0x0F];
  if (a.family == AdapterFamily::Vga) {
    // Palette bits 0-5 choose the DAC entry; bits 4-5 come from the palette register
    // (mode control bit 7 clear), bits 6-7 from the colour select register.
    uint8_t index = uint8_t((pal & 0x3F) | (a.attr.colourSelect & 0x0C) << 4);
    if (a.attr.modeControl & 0x80) index = uint8_t((pal & 0x0F) | (a.attr.colourSelect & 0x0F) << 4);
    index &= a.dac.pelMask;
    const uint8_t* c = a.dac.rgb[index];
    auto to8 = [](uint8_t v) { return uint8_t((v << 2) | (v >> 4)); };
    return {to8(c[0]), to8(c[1]), to8(c[2])};
  }
  // EGA 6-bit colour: bits 0-2 blue, green, red at 2/3 intensity, bits 3-5 at 1/3.
  auto level = [pal](int strong, int weak) {
    return uint8_t(((pal >> strong) & 1) * 0xAA + ((pal >> weak) & 1) * 0x55);
  };
  return {level(2, 5), level(1, 4), level(0, 3)};
}
