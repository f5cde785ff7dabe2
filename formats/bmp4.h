// The 4-bit Windows bitmap the converter takes: a 14-byte file header, a 40-byte info header,
// 16 colour entries, the pixels at offset 118, uncompressed, bottom row first, each row padded
// to 4 bytes. Colour entry i holds the colour the screen shows for bitmap index i, so that any
// picture viewer shows what the converter's screen will.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/palette.h"

constexpr int kBmp4PixelOffset = 118;

// The file of a width x height picture given as display colour numbers (0..15, top row first,
// width * height of them; only the low 4 bits of each count). Width and height are 1 or more.
// The colour table holds `shown`, what the screen shows for each display colour.
std::vector<uint8_t> EncodeBmp4(int width, int height, std::span<const uint8_t> displayColours,
                                const std::array<Rgb, 16>& shown = kDefaultPalette);
