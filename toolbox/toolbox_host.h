// What the toolbox's commands need from the machine they run on. host/ fills it in (only host/
// knows libpng and the like); a command reaches the outside world through these and the C++
// standard library's files, never through a library of its own choosing.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

struct ToolboxColour {
  uint8_t r, g, b;
};

// A decoded picture: red, green, blue and alpha bytes per pixel, top row first.
struct ToolboxRgbaImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

struct ToolboxHost {
  // Writes `pixels` (width x height colour indexes, row by row) as an 8-bit indexed PNG with a
  // palette of `paletteSize` entries. False, with the reason, when it cannot.
  std::function<bool(const std::string& file, int width, int height, const uint8_t* pixels,
                     const ToolboxColour* palette, int paletteSize, std::string& error)>
      writeIndexedPng;
  // Decodes a Windows or OS/2 bitmap file of any kind the host's library reads (RLE among them).
  // False, with the library's reason, when it cannot.
  std::function<bool(std::span<const uint8_t> file, ToolboxRgbaImage& image, std::string& error)> decodeBmp;
};
