// A colour as the display shows it: 8-bit red, green and blue.
#pragma once

#include <cstdint>

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};
