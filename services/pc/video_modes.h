// The video modes of the emulated EGA/VGA, one record each: the geometry the BIOS mode set
// programs and the display shows. A machine lists the records of the modes it can show
// (machine.h); the BIOS, the run-time and the hosts read the current mode's record. Left out:
// the CGA's and monochrome adapters' own modes. Figures from the IBM EGA and VGA references.
#pragma once

#include <cstdint>
#include <span>

// Mode numbers (INT 10h AH=00h AL).
constexpr uint8_t kTextMode = 0x03;
constexpr uint8_t kMode640x350 = 0x10;
constexpr uint8_t kMode640x480 = 0x12;

struct VideoMode {
  uint8_t number = 0;
  bool graphics = false;      // 16-colour planar graphics at A000h; otherwise text (the host's console)
  uint16_t width = 0;         // pixels a scan line
  uint16_t height = 0;        // scan lines shown
  uint8_t bytesPerLine = 0;   // display memory from the start of one scan line to the next
  uint8_t columns = 0;        // text columns: a graphics mode's cell is one display byte wide
  uint8_t rows = 0;           // text rows at the mode's own font
  uint8_t fontHeight = 0;     // scan lines of the ROM font the mode set installs
  uint8_t colours = 0;        // colour numbers a pixel or character cell can have
  uint16_t pageSize = 0;      // bytes of a display page (BIOS data 0040:004Ch)
};

// The text mode at 350 scan lines (EGA, 8x14 cells) and at 400 (VGA, 9x16 cells).
inline constexpr VideoMode kText350{.number = kTextMode, .graphics = false, .width = 640, .height = 350,
                                    .bytesPerLine = 80, .columns = 80, .rows = 25, .fontHeight = 14,
                                    .colours = 16, .pageSize = 0x1000};
inline constexpr VideoMode kText400{.number = kTextMode, .graphics = false, .width = 720, .height = 400,
                                    .bytesPerLine = 80, .columns = 80, .rows = 25, .fontHeight = 16,
                                    .colours = 16, .pageSize = 0x1000};
inline constexpr VideoMode kGraphics640x350{.number = kMode640x350, .graphics = true, .width = 640, .height = 350,
                                            .bytesPerLine = 80, .columns = 80, .rows = 25, .fontHeight = 14,
                                            .colours = 16, .pageSize = 0x8000};
inline constexpr VideoMode kGraphics640x480{.number = kMode640x480, .graphics = true, .width = 640, .height = 480,
                                            .bytesPerLine = 80, .columns = 80, .rows = 30, .fontHeight = 16,
                                            .colours = 16, .pageSize = 0xA000};

// Every record, for the sizes that must hold any mode and for tests.
inline constexpr const VideoMode* kVideoModes[] = {&kText350, &kText400, &kGraphics640x350, &kGraphics640x480};

// The record of `number` (bit 7, display memory kept, is no part of it) among `modes`; null
// when none has it.
constexpr const VideoMode* FindMode(std::span<const VideoMode* const> modes, uint8_t number) {
  for (const VideoMode* m : modes)
    if (m->number == (number & 0x7F)) return m;
  return nullptr;
}

// The largest graphics screen and palette of any mode: what a copy of the shown screen holds.
constexpr int kMaxModeWidth = [] {
  int most = 0;
  for (const VideoMode* m : kVideoModes) most = m->graphics && m->width > most ? m->width : most;
  return most;
}();
constexpr int kMaxModeHeight = [] {
  int most = 0;
  for (const VideoMode* m : kVideoModes) most = m->graphics && m->height > most ? m->height : most;
  return most;
}();
constexpr int kMaxModeColours = [] {
  int most = 0;
  for (const VideoMode* m : kVideoModes) most = m->colours > most ? m->colours : most;
  return most;
}();

// What the planar memory model gives every graphics record: eight pixels to a plane byte, each
// scan line shown whole, the shown screen inside one 64 KiB plane, a cell one byte wide.
constexpr bool kGraphicsModesArePlanar = [] {
  for (const VideoMode* m : kVideoModes) {
    if (!m->graphics) continue;
    if (m->width != 8 * m->bytesPerLine || m->columns != m->bytesPerLine) return false;
    if (uint32_t(m->height) * m->bytesPerLine > 0x10000u || m->colours != 16) return false;
  }
  return true;
}();
static_assert(kGraphicsModesArePlanar);
