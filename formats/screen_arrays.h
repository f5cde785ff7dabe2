// The GET/PUT arrays of every graphics screen of BASIC that a game uses, one row a screen. Each
// array starts with two 16-bit little-endian words, then the rows of the picture from the top:
//   planar (SCREEN 7, 8, 9, 12): the width in pixels, the height, then for each scan line the
//     four plane rows, plane 0 first, a row (width + 7) div 8 bytes, the leftmost pixel in bit 7
//     (get_put_array.h);
//   packed (SCREEN 1, 2, 13): the width in bits (2, 1 or 8 a pixel), the height, then each scan
//     line's pixels packed from the high bits of its first byte on, a line starting on a new byte
//     ((bits + 7) div 8 bytes); the unused low bits of a line's last byte are 0.
// The image file (.QVL) of any of them is the array behind the 7-byte memory-image header.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/basic_screens.h"
#include "formats/get_put_array.h"

struct ScreenLayout {
  BasicScreen screen;  // number, width and height (and the aspect of its pixels)
  int bitsPerPixel;    // of one plane
  int planes;          // 4: planar; 1: packed
  int colours;         // the attributes a pixel takes: 2^(bits x planes)
  bool Planar() const { return planes > 1; }
};

inline constexpr ScreenLayout kScreenLayouts[] = {
    {{1, 320, 200, 6, 5}, 2, 1, 4},    {{2, 640, 200, 12, 5}, 1, 1, 2},   {{7, 320, 200, 6, 5}, 1, 4, 16},
    {{8, 640, 200, 12, 5}, 1, 4, 16},  {{9, 640, 350, 48, 35}, 1, 4, 16}, {{12, 640, 480, 1, 1}, 1, 4, 16},
    {{13, 320, 200, 6, 5}, 8, 1, 256},
};
static_assert(kScreenLayouts[4].screen.number == kBasicScreens[0].number &&
                  kScreenLayouts[4].screen.height == kBasicScreens[0].height &&
                  kScreenLayouts[5].screen.number == kBasicScreens[1].number &&
                  kScreenLayouts[5].screen.height == kBasicScreens[1].height,
              "the 16-colour screens of the converter are rows of both tables");

// The row of SCREEN `number`, or nothing.
const ScreenLayout* ScreenLayoutNumbered(int number);
// "1, 2, 7, 8, 9, 12 or 13", for messages.
std::string ScreenNumbersText();

// The first word of the array: the width in pixels (planar) or in bits (packed).
uint32_t StoredWidth(const ScreenLayout& layout, uint32_t width);
// The bytes of one plane's row of `width` pixels.
uint32_t LayoutRowBytes(const ScreenLayout& layout, uint32_t width);
// 4 + planes x height x LayoutRowBytes; 64 bits hold every size of up to 65535 x 65535.
uint64_t ScreenArrayBytes(const ScreenLayout& layout, uint32_t width, uint32_t height);
// The 16-bit elements that hold the array (the odd byte of a packed array takes a whole one).
inline uint64_t ScreenArrayElements(const ScreenLayout& layout, uint32_t width, uint32_t height) {
  return (ScreenArrayBytes(layout, width, height) + 1) / 2;
}
// "DIM A%(N)" with N the array's DimBound.
std::string ScreenArrayDim(const ScreenLayout& layout, uint32_t width, uint32_t height, const std::string& name = "A%");

// The array of a picture whose pixels are the screen's attributes; only the low bits a pixel
// has count. Empty when the stored width would not fit its word (above 65535 bits) or the
// picture holds fewer pixels than its size.
std::vector<uint8_t> EncodeScreenArray(const ScreenLayout& layout, const IndexedImage& image);

// The width and height an array's first words give on this screen; false, with the reason, when
// the first word is not a whole number of pixels.
bool ScreenArraySize(const ScreenLayout& layout, std::span<const uint8_t> array, GetPutSize& size, std::string& reason);

// The picture an array holds, as the screen's attributes. False, with the reason in one line,
// when the array is shorter than its size needs or its first word is no whole number of pixels.
bool DecodeScreenArray(const ScreenLayout& layout, std::span<const uint8_t> array, IndexedImage& image,
                       std::string& reason);

// The screens whose layout an image file's data can be: the first words give a picture of
// exactly `length` bytes (or fewer, for a data longer than one picture) on them. Planar and
// packed arrays of one picture differ fourfold in size, so the header tells the two kinds apart;
// the screens of one kind cannot be told apart by the bytes (a SCREEN 13 array of width w is a
// SCREEN 2 array of width 8w), and a palette file or --screen has to say which.
std::vector<const ScreenLayout*> ScreensOfArray(std::span<const uint8_t> array);
