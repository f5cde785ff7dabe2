// Indexed PNG files (libpng), for the screenshots of the emulated screen and the toolbox.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/rgb.h"

// How the picture data is compressed. The defaults are the fastest of those measured on the
// program's own screenshots (bench/png_bench.cpp): a palette of up to 16 colours packed two
// pixels to a byte, zlib's run-length strategy at level 1, no row filter.
struct PngCompression {
  enum class Strategy { Default, RunLength };
  int level = 1;  // zlib's 0 (stored) to 9 (smallest)
  Strategy strategy = Strategy::RunLength;
  bool packSmallPalettes = true;  // bit depth 4 for 16 colours or fewer, else 8
};

// Writes `pixels` (width x height colour indexes, row by row) with a palette of
// `paletteSize` entries (1 to 256). False, with the reason, when the file cannot be written
// or an index lies outside the palette (then no file is made).
bool WriteIndexedPng(const std::filesystem::path& file, int width, int height, const uint8_t* pixels,
                     const Rgb* palette, int paletteSize, std::string& error,
                     const PngCompression& compression = {});
// The same PNG file's bytes, in memory.
bool EncodeIndexedPng(int width, int height, const uint8_t* pixels, const Rgb* palette, int paletteSize,
                      std::vector<uint8_t>& bytes, std::string& error, const PngCompression& compression = {});
