// The colours a picture of each graphics screen is shown in, and the colour file beside an image
// file of SCREEN 1 or 13 (NAME.PAL, as for the 16-colour screens' palettes):
//   SCREEN 1   COLOR background, palette: attribute 0 the background (any of the 16 colours),
//              1 to 3 light green, light red, yellow (palette 0) or light cyan, light magenta,
//              white (palette 1), as the EGA and VGA BIOS show the CGA's intense palettes;
//   SCREEN 2   black and white;
//   SCREEN 7, 8 the 16 default colours (PALETTE there maps an attribute to one of those 16);
//   SCREEN 13  256 colours of the DAC, six bits a channel; the BIOS starts with its default 256
//              (the 16 colours, 16 greys, nine rings of 24 hues at three values and three
//              saturations, eight black).
// The colour file:
//   0  "QVLPAL"   6  the screen: 1 or 13
//   SCREEN 1:  7  4 (attributes)   8  the CGA palette: 0 or 1   9  the background: 0 to 15
//   SCREEN 13: 7  0 (256 colours)  8  256 entries, colour 0 first: red, green, blue as DAC levels 0-63
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/rgb.h"

struct CgaColours {
  int palette = 1;     // 0 or 1
  int background = 0;  // display colour 0 to 15
  bool operator==(const CgaColours&) const = default;
};

using DacLevels = std::array<std::array<uint8_t, 3>, 256>;

// The colours of a SCREEN 1 or 13 picture; `screen` says which part holds them.
struct ScreenColours {
  int screen = 13;
  CgaColours cga;
  DacLevels dac{};
  bool operator==(const ScreenColours&) const = default;
};

constexpr size_t kCgaColourFileBytes = 10;
constexpr size_t kDacColourFileBytes = 8 + 256 * 3;

// The display colours (0 to 15) of SCREEN 1's attributes 0 to 3.
std::array<uint8_t, 4> CgaDisplayColours(const CgaColours& cga);

// The DAC's 256 colours as the BIOS sets them for SCREEN 13.
const DacLevels& DefaultDacLevels();

// What the screen shows for each attribute, in 8 bits a channel: 4 colours on SCREEN 1, 2 on
// SCREEN 2, 16 on SCREEN 7, 8, 9 and 12 (the defaults), 256 on SCREEN 13. `colours` is used for
// SCREEN 1 and 13 (their default colours when it is for another screen).
std::vector<Rgb> ShownScreenColours(int screen, const ScreenColours* colours);

// The default colours of SCREEN 1 (palette 1 on black) or 13 (the BIOS's 256).
ScreenColours DefaultScreenColours(int screen);

std::vector<uint8_t> EncodeColourFile(const ScreenColours& colours);
// Whether `file` is a colour file of SCREEN 1 or 13 at all (its signature and screen byte), so
// that a reader can tell it from a 16-colour palette file before it decodes either.
bool IsColourFile(std::span<const uint8_t> file);
// False, with the reason in one line, for anything but exactly one colour file as above.
bool DecodeColourFile(std::span<const uint8_t> file, ScreenColours& colours, std::string& reason);
