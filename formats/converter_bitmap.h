// A 16-colour bitmap as the converter reads it: "BM", the pixel data at offset 118, a 4-bit
// uncompressed picture, bottom row first, rows padded to 4 bytes; bitmap index i is shown as
// display colour DisplayColourOfBitmapIndex(i), whatever the colour table holds.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "formats/get_put_array.h"

// What the converter can make into one image file it can show back: at most this many columns
// (the view stands beside the preview on a 640-pixel screen), rows (the preview's part of the
// screen) and array bytes (one memory image's 16-bit length).
constexpr int kConverterWidestViewable = 639;
constexpr int kConverterTallest = 259;
constexpr int64_t kConverterLargestArray = 0xFFFF;

// Whether the file has the form above (signature, offset 118, a 40-byte info header, 4 bits a
// pixel, no compression, bottom-up, a positive width): the test that decides whether a picture
// is taken as it is or prepared.
bool IsConverterBitmap(std::span<const uint8_t> file);

// The display colours of such a bitmap. False, with a
// one-line reason, when the file is not one or its pixels are cut short.
bool ReadConverterBitmap(std::span<const uint8_t> file, IndexedImage& image, std::string& reason);
