// 8-bit indexed PNG files (libpng), for the screenshots of the emulated screen.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

struct PngColour {
  uint8_t r, g, b;
};

// Writes `pixels` (width x height colour indexes, row by row) with a palette of
// `paletteSize` entries (1 to 256). False, with the reason, when the file cannot be written
// or an index lies outside the palette.
bool WriteIndexedPng(const std::filesystem::path& file, int width, int height, const uint8_t* pixels,
                     const PngColour* palette, int paletteSize, std::string& error);
