// The emulated graphics screen as the display shows it: the colour numbers held in the planes
// for the visible area of the current mode, and the colours those numbers show through the
// palette and DAC. Both hosts draw their window and their screenshots from it.
#pragma once

#include <cstdint>
#include <filesystem>

#include "services/pc/video_modes.h"

// The window shows every graphics mode on one 4:3 area as wide as the widest mode (640x480):
// 640x350 is stretched to it, a mode of fewer pixels a line has each pixel widened.
constexpr int kShownWidth = kMaxModeWidth;
constexpr int kShownHeight = kMaxModeWidth * 3 / 4;

struct ShownScreen {
  int width = 0;    // pixels a scan line
  int height = 0;   // visible scan lines, 0 on the text screen
  int colours = 0;  // colour numbers of the mode
  uint8_t pixels[kMaxModeWidth * kMaxModeHeight];  // colour numbers, row by row, `width` a row
  uint8_t rgb[kMaxModeColours][3];                 // 8-bit red, green, blue shown for each number
};

// Visible scan lines of the current video mode (BIOS data 0040:0049h); 0 in a text mode.
int ShownGraphicsHeight();

// Reads the planes and palette without touching the latches or the access counters.
void ReadShownScreen(ShownScreen& screen);

// The scan line of the screen that row `row` of the 4:3 area shows.
inline int SourceRow(int row, int height) { return row * height / kShownHeight; }

// The 4:3 picture at a whole-number scale: (640 x scale) x (480 x scale) pixels 00RRGGBBh,
// `pitch` pixels apart from row to row.
void ScaleShownScreen(const ShownScreen& screen, int scale, uint32_t* out, int pitch);

// Numbered screenshots: DIR/0001.png, DIR/0002.png, ... of the visible graphics screen.
struct Snapshots {
  std::filesystem::path folder;  // empty: no screenshots
  int taken = 0;
  bool failed = false;           // a write failed once (reported once)
};

// Writes the next screenshot (8-bit indexed: colour numbers, palette of the shown colours);
// nothing on the text screen or without a folder.
void TakeSnapshot(Snapshots& snapshots);
