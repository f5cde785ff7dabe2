// What the toolbox's commands need from the machine they run on. host/ fills it in (only host/
// knows libpng and the like); a command reaches the outside world through these and the C++
// standard library's files, never through a library of its own choosing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct ToolboxColour {
  uint8_t r, g, b;
};

struct ToolboxHost {
  // Writes `pixels` (width x height colour indexes, row by row) as an 8-bit indexed PNG with a
  // palette of `paletteSize` entries. False, with the reason, when it cannot.
  std::function<bool(const std::string& file, int width, int height, const uint8_t* pixels,
                     const ToolboxColour* palette, int paletteSize, std::string& error)>
      writeIndexedPng;
};
