// The planar image array (a screen rectangle copied out of the four planes: width, height,
// then four plane rows per scan line) and the image file (the array behind the 7-byte
// memory-image header: FDh, segment, offset, length).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "services/errors.h"

// An array of 16-bit elements indexed from 0; the image starts at the first byte of element 0.
using ImageArray = std::vector<uint16_t>;

// Bytes an image array of that size takes: 4 + 4 x height x ((width + 7) div 8).
uint32_t ImageArrayBytes(uint32_t width, uint32_t height);

ErrorCode TryCaptureImage(int16_t x1, int16_t y1, int16_t x2, int16_t y2, ImageArray& array);
ErrorCode TryPutImage(int16_t x, int16_t y, const ImageArray& array);
ErrorCode TrySaveImageFile(std::string_view name, const ImageArray& array, uint16_t length);
ErrorCode TryLoadImageFile(std::string_view name, ImageArray& array);

void CaptureImage(int16_t x1, int16_t y1, int16_t x2, int16_t y2, ImageArray& array,
                  std::source_location where = std::source_location::current());
void PutImage(int16_t x, int16_t y, const ImageArray& array,
              std::source_location where = std::source_location::current());
void SaveImageFile(std::string_view name, const ImageArray& array, uint16_t length,
                   std::source_location where = std::source_location::current());
void LoadImageFile(std::string_view name, ImageArray& array,
                   std::source_location where = std::source_location::current());
