// The 16 colours the default palette of the 16-colour screens (640x480 and 640x350) shows for
// the display colour numbers 0 to 15, and the order in which the converter reads a 4-bit
// bitmap's pixel values. The VGA DAC holds the levels 00h, 15h, 2Ah, 3Fh (6 bits); in 8 bits
// they are 00, 55, AA and FF. Colour 6 is brown (AA5500), not dark yellow.
#pragma once

#include <array>
#include <cstdint>

#include "formats/rgb.h"

inline constexpr std::array<Rgb, 16> kDefaultPalette = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

// The display colour the converter shows for a 4-bit bitmap's pixel value: bits 0 and 2
// exchanged (a Windows 16-colour table has red in bit 0, the screen's palette blue). The
// exchange is its own inverse, so it also gives the pixel value that shows a display colour.
constexpr uint8_t DisplayColourOfBitmapIndex(uint8_t index) {
  return uint8_t((index & 0x0A) | (index & 1) << 2 | (index & 4) >> 2);
}
