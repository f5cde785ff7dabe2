// Pictures read from PNG, JPEG, GIF, BMP and netpbm files, as 16-bit samples in linear light.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "toolbox/toolbox_host.h"

// Red, green and blue in linear light and straight (not premultiplied) alpha, 0..65535 each,
// four samples a pixel, top row first.
struct LinearPicture {
  int width = 0, height = 0;
  std::vector<uint16_t> rgba;
  const uint16_t* At(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

// The largest picture read, in pixels (8000 x 4000 and more fit).
constexpr int64_t kLargestPicturePixels = int64_t(1) << 25;

// Decodes a PNG (any colour type and depth), JPEG, GIF (its first frame), BMP or netpbm
// (PBM/PGM/PPM, plain or raw, and PAM) file. False, with a one-line reason, for anything else.
bool DecodePicture(const ToolboxHost& host, std::span<const uint8_t> file, LinearPicture& picture,
                   std::string& reason);

// The sRGB transfer function and its inverse, on 0..1.
double SrgbToLinear(double encoded);
double LinearToSrgb(double linear);
