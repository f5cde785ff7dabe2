// The EGA/VGA video BIOS (INT 10h) over the emulated adapter: mode set, cursor, scroll, write
// character, pixels, palette and DAC, fonts, display combination and EGA information.
// Left out: text-mode display memory (the text screen is the host's console), pages other than
// 0, the 8x8 fonts. Behaviour follows the IBM EGA and VGA BIOS interface references.
#include "services/pc/video_bios.h"

#include <algorithm>
#include <iterator>
#include <cstring>
#include <vector>

#include "services/pc/adapter.h"
#include "services/pc/machine.h"
#include "services/pc/memory.h"
#include "services/pc/platform.h"

uint32_t gVideoBiosCalls = 0;
const VideoMode* gModeSet = &kText350;

namespace {

constexpr uint16_t kFontVectorSegment = kGraphicsFontVector + 2;
constexpr uint16_t kUpperFontVector = 0x1F * 4;  // INT 1Fh: the upper half of the 8x8 font
constexpr uint16_t kBiosPageSize = 0x004C;
constexpr uint16_t kBiosPageStart = 0x004E;
constexpr uint16_t kBiosCursorShape = 0x0060;
constexpr uint16_t kBiosActivePage = 0x0062;

// The ROM holds the 8x14 and 8x16 fonts: a mode with another font height needs its font first.
constexpr uint16_t RomFontOffset(int height) { return height == 16 ? kRomFont8x16Offset : kRomFont8x14Offset; }
static_assert(std::all_of(std::begin(kVideoModes), std::end(kVideoModes),
                         [](const VideoMode* m) { return m->fontHeight == 14 || m->fontHeight == 16; }));

bool IsVga() { return HasEgaVga() && CurrentMachine().family == AdapterFamily::Vga; }

uint16_t FontHeight() {
  const uint16_t h = PeekWord(kBiosDataSegment, kBiosFontHeight);
  return uint16_t(std::clamp<uint16_t>(h, 1, 32));
}

void SetVector(uint16_t vectorOffset, uint16_t segment, uint16_t offset) {
  PokeWord(kVectorSegment, vectorOffset, offset);
  PokeWord(kVectorSegment, uint16_t(vectorOffset + 2), segment);
}

// --- Adapter register helpers: every service goes through the ports. ---

}  // namespace

void NormalRegisters() {
  SetSequencerRegister(kSeqMapMask, kAllPlanes);
  SetGraphicsRegister(kGcSetReset, 0);
  SetGraphicsRegister(kGcEnableSetReset, 0);
  SetGraphicsRegister(kGcColourCompare, 0);
  SetGraphicsRegister(kGcDataRotate, kFunctionReplace);
  SetGraphicsRegister(kGcReadMapSelect, 0);
  SetGraphicsRegister(kGcMode, kModeWrite0);
  SetGraphicsRegister(kGcColourDontCare, kAllPlanes);
  SetGraphicsRegister(kGcBitMask, kAllBits);
}

namespace {

void WriteAttributeRegister(uint8_t index, uint8_t value) {
  InPortByte(kInputStatus1Port);  // the flip-flop to "index"
  OutPortByte(kAttrPort, index & 0x1F);
  OutPortByte(kAttrPort, value);
  OutPortByte(kAttrPort, kAttrPaletteSource);
}

uint8_t ReadAttributeRegister(uint8_t index) {
  InPortByte(kInputStatus1Port);
  OutPortByte(kAttrPort, uint8_t((index & 0x1F) | kAttrPaletteSource));
  const uint8_t v = InPortByte(kAttrReadPort);
  InPortByte(kInputStatus1Port);
  return v;
}

void WriteDacEntry(uint8_t index, uint8_t r, uint8_t g, uint8_t b) {
  OutPortByte(kDacWriteIndexPort, index);
  OutPortByte(kDacDataPort, r);
  OutPortByte(kDacDataPort, g);
  OutPortByte(kDacDataPort, b);
}

void SetCursorOfPage(uint8_t page, uint8_t row, uint8_t column) {
  PokeWord(kBiosDataSegment, uint16_t(kBiosCursorPage0 + 2 * (page & 7)), uint16_t(row << 8 | column));
}

// --- Mode set ---

void SetMode(uint8_t requested, bool tellHost) {
  const uint8_t mode = requested & 0x7F;
  const bool keepMemory = (requested & 0x80) != 0;
  const MachineProfile& m = CurrentMachine();
  const VideoMode* info = FindMode(m, mode);
  if (!info) return;

  if (tellHost) gHost->DisplayModeChanging(CurrentVideoMode(), mode);

  const bool vga = IsVga();
  const uint16_t fontHeight = info->fontHeight;

  if (m.hasEgaVga) {
    // Sequencer and Graphics Controller: planar graphics at A000h, or odd/even text at B800h.
    SetSequencerRegister(kSeqMemoryMode, info->graphics ? kMemoryModePlanar : kMemoryModeOddEven);
    NormalRegisters();
    SetGraphicsRegister(kGcMode, info->graphics ? kModeWrite0 : kModeOddEven);
    SetGraphicsRegister(kGcMisc, info->graphics ? kMiscGraphicsA000 : kMiscTextB800);
    if (info->graphics && !keepMemory)
      WriteRun(0, 0x10000, 0);
    SetGraphicsRegister(kGcMode, kModeWrite0);

    for (uint8_t i = 0; i < 16; ++i) WriteAttributeRegister(i, kEgaPalette[i]);
    WriteAttributeRegister(0x10, info->graphics ? 0x01 : (vga ? 0x0C : 0x08));
    WriteAttributeRegister(0x11, 0x00);
    WriteAttributeRegister(0x12, 0x0F);
    WriteAttributeRegister(0x13, info->graphics || !vga ? 0x00 : 0x08);
    if (vga) {
      WriteAttributeRegister(0x14, 0x00);
      OutPortByte(kPelMaskPort, 0xFF);
      // DAC 0 to 63: the EGA's 64 colours (bits 0-2 blue, green, red at 2/3, bits 3-5 at 1/3).
      // The 16-colour modes use no other entry, and the BIOS leaves entries 64 to 255 as they are.
      for (int i = 0; i < 64; ++i) {
        auto level = [i](int strong, int weak) {
          return uint8_t(((i >> strong) & 1) * 42 + ((i >> weak) & 1) * 21);
        };
        WriteDacEntry(uint8_t(i), level(2, 5), level(1, 4), level(0, 3));
      }
    }
  }

  gModeSet = info;
  PokeByte(kBiosDataSegment, kBiosVideoMode, mode);
  PokeWord(kBiosDataSegment, kBiosColumns, info->columns);
  PokeWord(kBiosDataSegment, kBiosPageSize, info->pageSize);
  PokeWord(kBiosDataSegment, kBiosPageStart, 0);
  for (uint16_t page = 0; page < 8; ++page) PokeWord(kBiosDataSegment, uint16_t(kBiosCursorPage0 + 2 * page), 0);
  PokeWord(kBiosDataSegment, kBiosCursorShape, 0x0607);
  PokeByte(kBiosDataSegment, kBiosActivePage, 0);
  PokeWord(kBiosDataSegment, kBiosCrtPort, uint16_t(0x0300 | m.crtPortLow));
  PokeByte(kBiosDataSegment, kBiosRows, uint8_t(info->rows - 1));
  PokeWord(kBiosDataSegment, kBiosFontHeight, fontHeight);
  PokeByte(kBiosDataSegment, kBiosEgaMisc,
           uint8_t((PeekByte(kBiosDataSegment, kBiosEgaMisc) & 0x7F) | (keepMemory ? 0x80 : 0)));
  SetVector(kGraphicsFontVector, kVideoRomSegment, RomFontOffset(fontHeight));
  // A text mode's screen is the console: the mode set clears it as it clears display memory.
  if (tellHost && !info->graphics && !keepMemory) gHost->TextScreenClear();
}

// --- Text in the graphics modes ---

void WriteCharacters(uint8_t character, uint8_t colour, uint16_t count, uint8_t page) {
  if (!InGraphicsMode() || !HasEgaVga()) return;
  const uint16_t h = FontHeight(), line = CurrentMode().bytesPerLine;
  const uint16_t fontOff = PeekWord(kVectorSegment, kGraphicsFontVector);
  const uint16_t fontSeg = PeekWord(kVectorSegment, kFontVectorSegment);
  const uint16_t cursor = PeekWord(kBiosDataSegment, uint16_t(kBiosCursorPage0 + 2 * (page & 7)));
  const uint8_t column = uint8_t(cursor), row = uint8_t(cursor >> 8);
  const bool exclusiveOr = (colour & 0x80) != 0;
  // The planes of the colour take the glyph (or are exclusive-ored with it); set/reset gives
  // the others 0 (or, exclusive-ored with 0, leaves them as they are).
  SetGraphicsRegister(kGcSetReset, 0);
  SetGraphicsRegister(kGcEnableSetReset, uint8_t(~colour & kAllPlanes));
  SetGraphicsRegister(kGcDataRotate, exclusiveOr ? kFunctionXor : kFunctionReplace);
  const uint16_t glyph = uint16_t(fontOff + character * h);
  for (uint16_t i = 0; i < count; ++i) {
    uint16_t offset = uint16_t(row * line * h + column + i);
    for (uint16_t r = 0; r < h; ++r, offset = uint16_t(offset + line)) {
      ReadDisplay(offset);
      WriteDisplay(offset, PeekByte(fontSeg, uint16_t(glyph + r)));
    }
  }
  NormalRegisters();
}

void Scroll(uint8_t lines, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t fill) {
  if (!InGraphicsMode() || !HasEgaVga()) return;
  const VideoMode& mode = CurrentMode();
  bottom = std::min<uint8_t>(bottom, uint8_t(TextRows() - 1));
  right = std::min<uint8_t>(right, uint8_t(mode.columns - 1));
  if (top > bottom || left > right) return;
  const int h = FontHeight(), line = mode.bytesPerLine;
  const int height = bottom - top + 1, width = right - left + 1;
  if (lines == 0 || lines > height) lines = uint8_t(height);
  auto lineOffset = [&](int textRow, int scan) { return uint16_t((textRow * h + scan) * line + left); };
  // Write mode 1: each byte read loads the latches, each write stores them in all four planes.
  SetGraphicsRegister(kGcMode, kModeWrite1);
  for (int r = top; r + lines <= bottom; ++r)
    for (int s = 0; s < h; ++s) {
      const uint16_t dst = lineOffset(r, s), src = lineOffset(r + lines, s);
      for (int i = 0; i < width; ++i) {
        ReadDisplay(uint16_t(src + i));
        WriteDisplay(uint16_t(dst + i), 0);
      }
    }
  SetGraphicsRegister(kGcMode, kModeWrite0);
  SetGraphicsRegister(kGcSetReset, fill & 0x0F);
  SetGraphicsRegister(kGcEnableSetReset, kAllPlanes);
  for (int r = bottom - lines + 1; r <= bottom; ++r)
    for (int s = 0; s < h; ++s) {
      const uint16_t dst = lineOffset(r, s);
      for (int i = 0; i < width; ++i) {
        ReadDisplay(uint16_t(dst + i));
        WriteDisplay(uint16_t(dst + i), 0);
      }
    }
  NormalRegisters();
}

// --- Pixels ---

void WritePixel(uint16_t x, uint16_t y, uint8_t colour) {
  const VideoMode& mode = CurrentMode();
  if (!mode.graphics || !HasEgaVga() || x >= mode.width) return;
  const uint16_t offset = uint16_t(y * mode.bytesPerLine + x / 8);
  SetGraphicsRegister(kGcSetReset, colour & 0x0F);
  SetGraphicsRegister(kGcEnableSetReset, kAllPlanes);
  SetGraphicsRegister(kGcDataRotate, (colour & 0x80) ? kFunctionXor : kFunctionReplace);
  SetGraphicsRegister(kGcBitMask, uint8_t(0x80 >> (x & 7)));
  ReadDisplay(offset);
  WriteDisplay(offset, 0);
  NormalRegisters();
}

uint8_t ReadPixel(uint16_t x, uint16_t y) {
  const VideoMode& mode = CurrentMode();
  if (!mode.graphics || !HasEgaVga() || x >= mode.width) return 0;
  const uint16_t offset = uint16_t(y * mode.bytesPerLine + x / 8);
  uint8_t colour = 0;
  for (uint8_t p = 0; p < 4; ++p) {
    SetGraphicsRegister(kGcReadMapSelect, p);
    if (ReadDisplay(offset) & (0x80 >> (x & 7))) colour |= uint8_t(1 << p);
  }
  SetGraphicsRegister(kGcReadMapSelect, 0);
  return colour;
}

// --- Palette and DAC (AH=10h) ---

void PaletteService(Registers& r) {
  if (!HasEgaVga()) return;
  const bool vga = IsVga();
  switch (r.al()) {
    case 0x00:
      if (r.bl() < 0x10 || (vga && r.bl() <= 0x14)) WriteAttributeRegister(r.bl(), r.bh());
      break;
    case 0x01: WriteAttributeRegister(0x11, r.bh()); break;
    case 0x02:
      for (uint8_t i = 0; i < 16; ++i) WriteAttributeRegister(i, PeekByte(r.es, uint16_t(r.dx + i)));
      WriteAttributeRegister(0x11, PeekByte(r.es, uint16_t(r.dx + 16)));
      break;
    case 0x07:
      if (vga && r.bl() <= 0x14) r.bx = uint16_t(ReadAttributeRegister(r.bl()) << 8 | r.bl());
      break;
    case 0x08:
      if (vga) r.bx = uint16_t(ReadAttributeRegister(0x11) << 8 | r.bl());
      break;
    case 0x09:
      if (!vga) break;
      for (uint8_t i = 0; i < 16; ++i) PokeByte(r.es, uint16_t(r.dx + i), ReadAttributeRegister(i));
      PokeByte(r.es, uint16_t(r.dx + 16), ReadAttributeRegister(0x11));
      break;
    case 0x10:
      if (vga) WriteDacEntry(r.bl(), r.dh(), r.ch(), r.cl());
      break;
    case 0x12:
      if (!vga) break;
      for (uint32_t i = 0; i < r.cx; ++i) {
        const uint16_t at = uint16_t(r.dx + 3 * i);
        WriteDacEntry(uint8_t(r.bx + i), PeekByte(r.es, at), PeekByte(r.es, uint16_t(at + 1)),
                      PeekByte(r.es, uint16_t(at + 2)));
      }
      break;
    case 0x15:
      if (!vga) break;
      OutPortByte(kDacReadIndexPort, r.bl());
      r.dx = uint16_t(InPortByte(kDacDataPort) << 8 | r.dl());
      r.cx = uint16_t(InPortByte(kDacDataPort) << 8);
      r.cx = uint16_t(r.cx | InPortByte(kDacDataPort));
      break;
    case 0x17:
      if (!vga) break;
      OutPortByte(kDacReadIndexPort, r.bl());
      for (uint32_t i = 0; i < 3u * r.cx; ++i) {
        if (i % 3 == 0) OutPortByte(kDacReadIndexPort, uint8_t(r.bx + i / 3));
        PokeByte(r.es, uint16_t(r.dx + i), InPortByte(kDacDataPort));
      }
      break;
    default: break;
  }
}

// --- Fonts (AH=11h) ---

void InstallGraphicsFont(uint16_t segment, uint16_t offset, uint16_t height, uint8_t rowSpec, uint8_t rows) {
  switch (rowSpec) {
    case 0: break;
    case 1: rows = 14; break;
    case 2: rows = 25; break;
    case 3: rows = 43; break;
    default: return;
  }
  if (rows == 0 || height == 0) return;
  SetVector(kGraphicsFontVector, segment, offset);
  PokeWord(kBiosDataSegment, kBiosFontHeight, height);
  PokeByte(kBiosDataSegment, kBiosRows, uint8_t(rows - 1));
}

void FontService(Registers& r) {
  if (!HasEgaVga()) return;
  switch (r.al()) {
    case 0x21: InstallGraphicsFont(r.es, r.bp, r.cx, r.bl(), r.dl()); break;
    case 0x22: InstallGraphicsFont(kVideoRomSegment, kRomFont8x14Offset, 14, r.bl(), r.dl()); break;
    case 0x24: InstallGraphicsFont(kVideoRomSegment, kRomFont8x16Offset, 16, r.bl(), r.dl()); break;
    case 0x30: {
      uint16_t seg = r.es, off = r.bp;
      switch (r.bh()) {
        case 0:
          off = PeekWord(kVectorSegment, kUpperFontVector);
          seg = PeekWord(kVectorSegment, kUpperFontVector + 2);
          break;
        case 1:
          off = PeekWord(kVectorSegment, kGraphicsFontVector);
          seg = PeekWord(kVectorSegment, kFontVectorSegment);
          break;
        case 2: seg = kVideoRomSegment; off = kRomFont8x14Offset; break;
        case 5: case 7: seg = kVideoRomSegment; off = kRomAlternateOffset; break;
        case 6: seg = kVideoRomSegment; off = kRomFont8x16Offset; break;
        default: break;  // no 8x8 font in this ROM: ES:BP as they were
      }
      r.es = seg;
      r.bp = off;
      r.cx = PeekWord(kBiosDataSegment, kBiosFontHeight);
      r.dx = uint16_t((r.dx & 0xFF00) | PeekByte(kBiosDataSegment, kBiosRows));
      break;
    }
    default: break;
  }
}

}  // namespace

void InstallVideoRom() {
  std::memcpy(&gMemory[Linear(kVideoRomSegment, kRomFont8x16Offset)], kFont8x16, sizeof kFont8x16);
  std::memcpy(&gMemory[Linear(kVideoRomSegment, kRomFont8x14Offset)], kFont8x14, sizeof kFont8x14);
  PokeByte(kVideoRomSegment, kRomAlternateOffset, 0);  // an empty alternate table ends at once
}

void VideoBiosPowerOn() {
  SetMode(kTextMode, false);
  gVideoBiosCalls = 0;
}

void VideoBiosInt10(Registers& r) {
  ++gVideoBiosCalls;
  switch (r.ah()) {
    case 0x00: SetMode(r.al(), true); break;
    case 0x02: SetCursorOfPage(r.bh(), r.dh(), r.dl()); break;
    case 0x03: {
      const uint16_t cursor = PeekWord(kBiosDataSegment, uint16_t(kBiosCursorPage0 + 2 * (r.bh() & 7)));
      r.dx = cursor;
      r.cx = PeekWord(kBiosDataSegment, kBiosCursorShape);
      break;
    }
    case 0x06: Scroll(r.al(), r.ch(), r.cl(), r.dh(), r.dl(), r.bh()); break;
    case 0x09: WriteCharacters(r.al(), r.bl(), r.cx, r.bh()); break;
    case 0x0C: WritePixel(r.cx, r.dx, r.al()); break;
    case 0x0D: r.ax = uint16_t((r.ax & 0xFF00) | ReadPixel(r.cx, r.dx)); break;
    case 0x0F:
      r.ax = uint16_t(PeekByte(kBiosDataSegment, kBiosColumns) << 8 | CurrentVideoMode() |
                      (PeekByte(kBiosDataSegment, kBiosEgaMisc) & 0x80));
      r.bx = uint16_t(PeekByte(kBiosDataSegment, kBiosActivePage) << 8 | r.bl());
      break;
    case 0x10: PaletteService(r); break;
    case 0x11: FontService(r); break;
    case 0x12:
      if (r.bl() == 0x10 && CurrentMachine().egaInformation) {
        r.bx = uint16_t(CurrentMachine().egaMono << 8 | 0x03);  // 256 KiB of display memory
        r.cx = CurrentMachine().egaSwitches;                    // feature bits 0, switch settings
      }
      break;
    case 0x1A:
      if (r.al() == 0x00 && CurrentMachine().displayCombination) {
        r.ax = 0x001A;
        r.bx = CurrentMachine().activeDisplayCode;  // BH: no alternate display
      }
      break;
    default: break;
  }
}

bool HasEgaVga() { return CurrentMachine().hasEgaVga; }

bool IsGraphicsMode(uint8_t mode) {
  const VideoMode* m = FindMode(CurrentMachine(), mode);
  return m && m->graphics;
}

const VideoMode& LookUpMode(uint8_t number) {
  const VideoMode* m = FindMode(CurrentMachine(), number);
  if (!m) m = FindMode(CurrentMachine(), kTextMode);
  return m ? *m : kText350;  // a machine of a test's own may list no mode at all
}

bool InGraphicsMode() { return CurrentMode().graphics; }

int ScreenHeight() {
  const VideoMode& mode = CurrentMode();
  return mode.graphics ? mode.height : TextRows() * FontHeight();
}

int TextRows() { return PeekByte(kBiosDataSegment, kBiosRows) + 1; }

void BiosSetCursor(uint8_t row, uint8_t column) {
  Registers r{.ax = 0x0200, .dx = uint16_t(row << 8 | column)};
  VideoBiosInt10(r);
}

uint8_t BiosCursorRow() { return PeekByte(kBiosDataSegment, kBiosCursorPage0 + 1); }
uint8_t BiosCursorColumn() { return PeekByte(kBiosDataSegment, kBiosCursorPage0); }

void BiosWriteCharacter(uint8_t character, uint8_t colour) {
  Registers r{.ax = uint16_t(0x0900 | character), .bx = colour, .cx = 1};
  VideoBiosInt10(r);
}

void BiosScrollUp(uint8_t lines, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t fill) {
  Registers r{.ax = uint16_t(0x0600 | lines), .bx = uint16_t(fill << 8), .cx = uint16_t(top << 8 | left),
              .dx = uint16_t(bottom << 8 | right)};
  VideoBiosInt10(r);
}
