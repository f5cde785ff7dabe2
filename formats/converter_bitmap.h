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

// The width the converter gives a row of the preview: the header's width rounded up to a
// multiple of 8, in its 16-bit arithmetic (a width of 0 or below is kept, one near 32767 wraps).
constexpr int16_t ConverterPaddedWidth(int16_t width) {
  const int16_t r = int16_t(width % 8);  // takes the sign of the width
  return r <= 0 ? width : int16_t(width - r + 8);
}

// The bytes of the image array the converter computes for the header's width and height: four
// planes of the padded row's bytes (rounded down, also below 0) a row, and the 4-byte head.
constexpr int32_t ConverterArrayBytes(int16_t width, int16_t height) {
  const int32_t padded = ConverterPaddedWidth(width);
  const int32_t rowBytes = padded >= 0 ? padded / 8 : -((-padded + 7) / 8);
  return rowBytes * height * 4 + 4;
}

// Why the converter will not make an image file of a bitmap with the header's width and height
// and an array of arrayBytes, in the words of its prompt box (each after the blank that sets it
// off); nullptr when it makes one. A width or height below 1 (a top-down bitmap among them)
// draws no preview.
constexpr const char* ConverterMakeRefusal(int width, int height, int64_t arrayBytes) {
  if (width < 1 || height < 1) return " NO IMAGE DRAWN TO MAKE";
  if (width > kConverterWidestViewable) return " IMAGE IS TOO WIDE TO VIEW";
  if (arrayBytes > kConverterLargestArray) return " IMAGE IS TOO LARGE FOR ONE FILE";
  return nullptr;
}

// Whether the file has the form above (signature, offset 118, a 40-byte info header, 4 bits a
// pixel, no compression, bottom-up, a positive width): the test that decides whether a picture
// is taken as it is or prepared.
bool IsConverterBitmap(std::span<const uint8_t> file);

// The display colours of such a bitmap. False, with a
// one-line reason, when the file is not one or its pixels are cut short.
bool ReadConverterBitmap(std::span<const uint8_t> file, IndexedImage& image, std::string& reason);
