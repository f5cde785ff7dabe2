// The 16 colours of the 16-colour screens' default palette, and the order in which a 4-bit
// bitmap's indexes reach them.
#pragma once

#include <array>
#include <cstdint>

struct Rgb8 {
  uint8_t r, g, b;
  bool operator==(const Rgb8&) const = default;
};

// What display colour n (0..15) shows under the default palette of the 640x480 and 640x350
// screens: the levels 00, AA, 55, FF, with colour 6 brown (AA5500) rather than dark yellow.
constexpr std::array<Rgb8, 16> kDisplayColours = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

// The converter shows bitmap index i as display colour kColourRemap[i]: bits 0 and 2 change
// places (the Windows 16-colour order has red in bit 0, the screen's palette blue). The
// exchange is its own inverse, so the same table gives the bitmap index of a display colour.
constexpr std::array<uint8_t, 16> kColourRemap = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
