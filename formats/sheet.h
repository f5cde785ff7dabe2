// A sheet: the GET/PUT arrays of many pictures of one size back to back in one memory image,
// each padded to a whole number of 16-bit elements, so that in an integer array the picture k
// starts at element k x n (n the elements of one picture).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/get_put_array.h"
#include "formats/screen_arrays.h"

struct SheetLayout {
  uint32_t width = 0, height = 0;  // of every picture
  uint32_t pictures = 0;
  uint32_t elements = 0;  // 16-bit elements one picture takes (its stride in the array)
};

// The 16-bit elements one width x height array takes.
inline uint64_t GetPutArrayElements(uint32_t width, uint32_t height) {
  return (GetPutArrayBytes(width, height) + 1) / 2;
}

// The arrays of `pictures` (all of one size, at least one) back to back; empty when they differ in
// size or the pictures' sides are larger than an array can hold.
std::vector<uint8_t> EncodeSheet(std::span<const IndexedImage> pictures);

// Whether `data` (a memory image's data) is a sheet of two or more pictures: the first array's
// width and height, repeated at every stride, filling the data exactly. False, with a one-line
// reason, for anything else (a single picture among them).
bool ReadSheet(std::span<const uint8_t> data, SheetLayout& layout, std::string& reason);

// The same on any screen's layout (formats/screen_arrays.h): each picture's array in the screen's
// layout, padded to whole elements, back to back; a planar screen's sheet is EncodeSheet's.
std::vector<uint8_t> EncodeScreenSheet(const ScreenLayout& screen, std::span<const IndexedImage> pictures);
// ReadSheet on the screen's layout: the first array's words read as that screen's (a packed
// screen's width in bits), its width and height at every stride, the pictures no larger than the
// screen.
bool ReadScreenSheet(const ScreenLayout& screen, std::span<const uint8_t> data, SheetLayout& layout,
                     std::string& reason);
