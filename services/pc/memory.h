// The PC's real-mode memory below 1 MiB as the program sees it: the interrupt vector table,
// the BIOS data area and the video BIOS ROM (its fonts). Display memory at A000h is the
// adapter's own (adapter.h) and is not held here. Addresses wrap at 1 MiB as on an 8086.
#pragma once

#include <cstdint>

constexpr uint32_t kMemorySize = 0x100000;
extern uint8_t gMemory[kMemorySize];

constexpr uint32_t Linear(uint16_t segment, uint16_t offset) {
  return ((uint32_t(segment) << 4) + offset) & (kMemorySize - 1);
}

inline uint8_t PeekByte(uint16_t segment, uint16_t offset) { return gMemory[Linear(segment, offset)]; }
inline uint16_t PeekWord(uint16_t segment, uint16_t offset) {
  return uint16_t(PeekByte(segment, offset) | PeekByte(segment, uint16_t(offset + 1)) << 8);
}
inline void PokeByte(uint16_t segment, uint16_t offset, uint8_t value) { gMemory[Linear(segment, offset)] = value; }
inline void PokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
  PokeByte(segment, offset, uint8_t(value));
  PokeByte(segment, uint16_t(offset + 1), uint8_t(value >> 8));
}

// BIOS data area (segment 0040h) and the vectors the program relies on.
constexpr uint16_t kBiosDataSegment = 0x0040;
constexpr uint16_t kBiosEquipment = 0x0010;      // word: the equipment list
constexpr uint16_t kBiosMemoryKilobytes = 0x0013; // word: conventional memory in KiB
constexpr uint16_t kBiosVideoMode = 0x0049;      // byte: current video mode
constexpr uint16_t kBiosColumns = 0x004A;        // word: text columns
constexpr uint16_t kBiosCursorPage0 = 0x0050;    // byte column, byte row (0-based) of page 0
constexpr uint16_t kBiosCrtPort = 0x0063;        // word: CRT controller port, 3D4h or 3B4h
constexpr uint16_t kBiosRows = 0x0084;           // byte: text rows - 1
constexpr uint16_t kBiosFontHeight = 0x0085;     // word: character height in scan lines
constexpr uint16_t kBiosEgaMisc = 0x0087;        // byte: bits 5-6 display memory, bit 7 kept at mode set
constexpr uint16_t kBiosEgaSwitches = 0x0088;    // byte: the EGA's switch settings
constexpr uint16_t kBiosTimerCount = 0x006C;     // dword: ticks since midnight
constexpr uint16_t kBiosKeyboardHead = 0x001A;   // word: offset of the next key to take
constexpr uint16_t kBiosKeyboardTail = 0x001C;   // word: offset where the next key goes
constexpr uint16_t kBiosKeyboardBuffer = 0x001E; // 16 words: character, then scan code
constexpr uint16_t kBiosKeyboardStart = 0x0080;  // word: offset of the buffer's first word
constexpr uint16_t kBiosKeyboardEnd = 0x0082;    // word: offset just past its last word
constexpr uint16_t kVectorSegment = 0x0000;
constexpr uint16_t kGraphicsFontVector = 0x43 * 4;  // 0000:010Ch, far pointer offset then segment

// Where the video BIOS ROM keeps its graphics fonts.
constexpr uint16_t kVideoRomSegment = 0xC000;
