// One pixel through write mode 2 and the bit mask: one read and one write of one display byte.
// Inline: the preview plots every pixel of the bitmap through it.
#pragma once

#include <cstdint>

#include "services/pc/adapter.h"
#include "services/pc/video_bios.h"

// Write mode 2: the bit mask admits the one pixel, the read loads the latches so that the
// byte's seven other pixels are written back unchanged. `lineBytes` is the current mode's
// bytes a scan line (CurrentMode()), which a caller plotting many pixels reads once.
[[gnu::always_inline]] inline void PlotPixel(int16_t x, int16_t y, int16_t colour, uint16_t lineBytes) {
  // 16-bit arithmetic: no clipping, x = 640 is the next scan line of a 640-pixel mode.
  const uint16_t offset = uint16_t(uint16_t(y) * lineBytes + (uint16_t(x) >> 3));
  const uint8_t mask = uint8_t(0x80 >> (x & 7));

  SetGraphicsRegister(kGcMode, kModeWrite2);
  SetGraphicsRegister(kGcBitMask, mask);
  ReadDisplay(offset);
  WriteDisplay(offset, uint8_t(colour));  // write mode 2: the low 4 bits are the colour
  SetGraphicsRegister(kGcBitMask, kAllBits);
  SetGraphicsRegister(kGcMode, kModeWrite0);
}
