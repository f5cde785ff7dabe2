// The video BIOS (INT 10h) of an EGA or VGA as the program and the replay tool use it: mode
// set, cursor, write character, scroll, palette and DAC, pixel read and write, user fonts,
// the display combination and EGA information answers. Every service drives the emulated
// adapter through its ports and display memory (adapter.h), as the ROM code does; its state
// lives in the BIOS data area (memory.h). Left out: text-mode rendering (the text screen is the
// host's console), pages other than 0, services the program does not call.
#pragma once

#include <cstdint>

#include "services/pc/adapter.h"
#include "services/pc/memory.h"
#include "services/pc/video_modes.h"

struct Registers {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, bp = 0, es = 0;
  uint8_t al() const { return uint8_t(ax); }
  uint8_t ah() const { return uint8_t(ax >> 8); }
  uint8_t bl() const { return uint8_t(bx); }
  uint8_t bh() const { return uint8_t(bx >> 8); }
  uint8_t cl() const { return uint8_t(cx); }
  uint8_t ch() const { return uint8_t(cx >> 8); }
  uint8_t dl() const { return uint8_t(dx); }
  uint8_t dh() const { return uint8_t(dx >> 8); }
};

// INT 10h: AH=00h, 02h, 03h, 06h, 09h, 0Ch, 0Dh, 0Fh, 1000h-1017h, 1121h, 1130h, 12h/BL=10h, 1A00h.
// Unsupported functions leave the registers as they were.
void VideoBiosInt10(Registers& r);

// The palette registers the BIOS loads for the 16-colour modes and the text mode: the EGA's
// 64-colour rgbRGB numbers of the 16 standard colours.
constexpr uint8_t kEgaPalette[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                     0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

// An EGA or VGA adapter (planar memory and registers) in the machine.
bool HasEgaVga();
// The registers as the BIOS leaves them after each service: map mask 0Fh, enable set/reset 0,
// colour compare 0, replace, write mode 0, don't care 0Fh, bit mask FFh.
void NormalRegisters();

// The mode set takes the modes the machine lists (video_modes.h); bit 7 of a mode number
// (display memory kept) is no part of the mode. A graphics mode the machine shows.
bool IsGraphicsMode(uint8_t mode);

// The current video mode (BIOS data 0040:0049h).
inline uint8_t CurrentVideoMode() { return PeekByte(kBiosDataSegment, kBiosVideoMode); }

// The record the last mode set took, and the machine's record of another number (its text
// mode for a number it does not show).
extern const VideoMode* gModeSet;
const VideoMode& LookUpMode(uint8_t number);
// The current mode's record. In line: the drawing primitives take their scan line from it at
// every call, PlotPixel at every pixel.
[[gnu::always_inline]] inline const VideoMode& CurrentMode() {
  const uint8_t number = CurrentVideoMode();
  return gModeSet->number == number ? *gModeSet : LookUpMode(number);
}
bool InGraphicsMode();
// Scan lines of the current mode: a graphics mode's own, the text mode's rows at its font.
int ScreenHeight();
// Text rows of the current mode, as the BIOS data keeps them (0040:0084h): a font load changes them.
int TextRows();

// Colour number 0 to 15 held in the planes for pixel (x, y) of the current mode's screen, for
// the host's screen and for tests; touches no latch or counter.
inline uint8_t PixelColour(int x, int y) {
  const uint32_t c = gAdapter.cell[uint16_t(y * CurrentMode().bytesPerLine + (x >> 3))] >> (7 - (x & 7));
  return uint8_t((c & 1) | (c >> 7 & 2) | (c >> 14 & 4) | (c >> 21 & 8));
}

// The BIOS text cursor of page 0, 0-based (BIOS data 0040:0050h).
void BiosSetCursor(uint8_t row, uint8_t column);
uint8_t BiosCursorRow();
uint8_t BiosCursorColumn();
// AH=09h with count 1 at the cursor: glyph pixels in colour (bit 7: exclusive-or), the cell's
// other pixels colour 0 (unchanged when exclusive-or).
void BiosWriteCharacter(uint8_t character, uint8_t colour);
// AH=06h: scroll the window rows top..bottom, columns left..right (0-based) up by `lines`
// (0 clears it); the freed rows take colour `fill`.
void BiosScrollUp(uint8_t lines, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t fill);

// The ROM fonts (generated at build time), 256 glyphs each.
extern const uint8_t kFont8x16[256 * 16];
extern const uint8_t kFont8x14[256 * 14];

// Where the video ROM (segment kVideoRomSegment) keeps them, and an empty alternate
// (9-dot) glyph table, which AX=1130h BH=5 and BH=7 point to.
constexpr uint16_t kRomFont8x16Offset = 0x1000;
constexpr uint16_t kRomFont8x14Offset = 0x2000;
constexpr uint16_t kRomAlternateOffset = 0x2E00;

// Machine start (machine.cpp): the ROM fonts copied into memory, then the BIOS's own start in
// text mode 03h (BIOS data and vectors set, no host call).
void InstallVideoRom();
void VideoBiosPowerOn();

// INT 10h calls made since the start, for tests that a kept answer calls no service.
extern uint32_t gVideoBiosCalls;
