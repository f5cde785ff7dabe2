// The GET/PUT arrays of SCREEN 1, 2, 7, 8 and 13 beside those of 9 and 12: bytes written by hand
// from the layouts the dialects document, every layout against a decoder of its own written here
// from the same description (a pixel's value read bit by bit at its offset in the line), and the
// refusals of arrays too short or of no whole pixel.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "formats/get_put_array.h"
#include "formats/screen_arrays.h"
#include "formats/sheet.h"

using testing::HasSubstr;

namespace {

using Bytes = std::vector<uint8_t>;

const ScreenLayout& Screen(int n) { return *ScreenLayoutNumbered(n); }

// Independent reading of the documented layout: words of width (pixels when planar, bits when
// packed) and height; a scan line is `planes` rows of ceil(width x bits / 8) bytes; the pixel x of
// a row occupies the bits x*bits .. x*bits+bits-1 counted from the most significant bit of the
// row's first byte; in a planar array plane p gives bit p of the colour.
IndexedImage ReadAsDocumented(int bits, int planes, const Bytes& a) {
  const uint32_t word0 = a[0] + 256u * a[1], height = a[2] + 256u * a[3];
  const uint32_t width = planes > 1 ? word0 : word0 / uint32_t(bits);
  const uint32_t row = (width * uint32_t(bits) + 7) / 8;
  IndexedImage out{width, height, std::vector<uint8_t>(size_t(width) * height)};
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      unsigned value = 0;
      for (int p = 0; p < planes; ++p) {
        const size_t lineStart = 4 + (size_t(y) * unsigned(planes) + unsigned(p)) * row;
        unsigned field = 0;
        for (int b = 0; b < bits; ++b) {
          const size_t bit = size_t(x) * unsigned(bits) + unsigned(b);
          field = field << 1 | (a[lineStart + bit / 8] >> (7 - bit % 8) & 1);
        }
        value |= planes > 1 ? field << p : field;
      }
      out.pixels[size_t(y) * width + x] = uint8_t(value);
    }
  return out;
}

IndexedImage Random(uint32_t w, uint32_t h, int colours, unsigned seed) {
  std::mt19937 random(seed);
  IndexedImage image{w, h, std::vector<uint8_t>(size_t(w) * h)};
  for (uint8_t& p : image.pixels) p = uint8_t(random() % unsigned(colours));
  return image;
}

TEST(ScreenArrays, BytesAsTheDialectsDocumentThem) {
  struct Case {
    int screen;
    IndexedImage image;
    Bytes bytes;
  };
  const Case cases[] = {
      // SCREEN 1: two bits a pixel, the width word in bits (5 pixels: 10 bits), lines byte-aligned.
      {1, {5, 2, {1, 2, 3, 0, 3, /**/ 3, 3, 3, 3, 1}}, {10, 0, 2, 0, 0x6C, 0xC0, 0xFF, 0x40}},
      // SCREEN 2: one bit a pixel; 10 pixels take two bytes a line, the last six bits 0.
      {2, {10, 1, {1, 0, 1, 1, 0, 0, 0, 1, 1, 1}}, {10, 0, 1, 0, 0xB1, 0xC0}},
      // SCREEN 13: the width in bits (8 a pixel), one byte a pixel.
      {13, {3, 2, {0, 255, 16, /**/ 40, 1, 200}}, {24, 0, 2, 0, 0, 255, 16, 40, 1, 200}},
      // SCREEN 7 and 8: the planar array of SCREEN 9 and 12 (width in pixels, four plane rows).
      {7, {2, 1, {5, 10}}, {2, 0, 1, 0, 0x80, 0x40, 0x80, 0x40}},
      {8, {1, 2, {5, 10}}, {1, 0, 2, 0, 0x80, 0x00, 0x80, 0x00, 0x00, 0x80, 0x00, 0x80}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("SCREEN " + std::to_string(c.screen));
    EXPECT_EQ(EncodeScreenArray(Screen(c.screen), c.image), c.bytes);
    IndexedImage back;
    std::string reason;
    ASSERT_TRUE(DecodeScreenArray(Screen(c.screen), c.bytes, back, reason)) << reason;
    EXPECT_EQ(back.width, c.image.width);
    EXPECT_EQ(back.pixels, c.image.pixels);
  }
}

TEST(ScreenArrays, EveryLayoutAgreesWithTheDocumentedReadingAtEveryWidth) {
  for (const ScreenLayout& layout : kScreenLayouts) {
    for (uint32_t width : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 17u, 63u, 320u}) {
      SCOPED_TRACE("SCREEN " + std::to_string(layout.screen.number) + " width " + std::to_string(width));
      const IndexedImage image = Random(width, 3, layout.colours, width * 31u + unsigned(layout.screen.number));
      const Bytes array = EncodeScreenArray(layout, image);
      ASSERT_EQ(array.size(), ScreenArrayBytes(layout, width, 3));
      const IndexedImage documented = ReadAsDocumented(layout.bitsPerPixel, layout.planes, array);
      EXPECT_EQ(documented.width, width);
      EXPECT_EQ(documented.pixels, image.pixels);
      // The unused low bits of every row's last byte stay 0.
      const uint32_t rowBytes = LayoutRowBytes(layout, width);
      const uint32_t usedBits = width * uint32_t(layout.bitsPerPixel) % 8;
      for (uint32_t r = 0; usedBits && r < 3u * uint32_t(layout.planes); ++r)
        EXPECT_EQ(array[4 + (r + 1) * rowBytes - 1] & (0xFF >> usedBits), 0) << "row " << r;
      IndexedImage back;
      std::string reason;
      ASSERT_TRUE(DecodeScreenArray(layout, array, back, reason)) << reason;
      EXPECT_EQ(back.pixels, image.pixels);
    }
  }
}

TEST(ScreenArrays, OnlyTheBitsAPixelHasAreWritten) {
  // Colour 7 on SCREEN 1 is attribute 3, colour 3 on SCREEN 2 is 1: a stray high bit never spills
  // into the neighbouring pixel.
  EXPECT_EQ(EncodeScreenArray(Screen(1), {2, 1, {7, 0}}), (Bytes{4, 0, 1, 0, 0xC0}));
  EXPECT_EQ(EncodeScreenArray(Screen(2), {2, 1, {3, 2}}), (Bytes{2, 0, 1, 0, 0x80}));
}

TEST(ScreenArrays, FullScreensAndTheirDimLines) {
  struct Case {
    int screen;
    uint64_t bytes;
    std::string dim;
  };
  for (const Case& c : {Case{1, 16004, "DIM A%(8001)"}, Case{2, 16004, "DIM A%(8001)"}, Case{7, 32004, "DIM A%(16001)"},
                        Case{8, 64004, "DIM A%(32001)"}, Case{9, 112004, "DIM A%(56001)"},
                        Case{12, 153604, "DIM A%(76801)"}, Case{13, 64004, "DIM A%(32001)"}}) {
    const ScreenLayout& l = Screen(c.screen);
    EXPECT_EQ(ScreenArrayBytes(l, uint32_t(l.screen.width), uint32_t(l.screen.height)), c.bytes) << c.screen;
    EXPECT_EQ(ScreenArrayDim(l, uint32_t(l.screen.width), uint32_t(l.screen.height)), c.dim) << c.screen;
  }
  // An odd number of bytes takes its last element whole.
  EXPECT_EQ(ScreenArrayBytes(Screen(13), 3, 3), 13u);
  EXPECT_EQ(ScreenArrayDim(Screen(13), 3, 3, "S%"), "DIM S%(6)");
  EXPECT_EQ(ScreenArrayDim(Screen(2), 8, 2), "DIM A%(2)");
}

TEST(ScreenArrays, RefusesShortArraysAndPartPixels) {
  struct Case {
    int screen;
    Bytes array;
    std::string reason;
  };
  const Case cases[] = {
      {13, {8, 0}, "4 bytes of width and height"},
      {13, {16, 0, 2, 0, 1, 2, 3}, "need 8 array bytes, there are 7"},
      {13, {12, 0, 1, 0, 1, 2}, "not a whole number of SCREEN 13 pixels"},
      {1, {3, 0, 1, 0, 0}, "not a whole number of SCREEN 1 pixels"},
      {2, {9, 0, 2, 0, 0, 0, 0}, "need 8 array bytes, there are 7"},
      {7, {9, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}, "need 12 array bytes, there are 11"},
  };
  for (const Case& c : cases) {
    IndexedImage image;
    std::string reason;
    EXPECT_FALSE(DecodeScreenArray(Screen(c.screen), c.array, image, reason)) << c.screen;
    EXPECT_THAT(reason, HasSubstr(c.reason)) << c.screen;
  }
}

TEST(ScreenArrays, TheBytesTellPlanarFromPackedButNotOnePackedScreenFromAnother) {
  const auto numbers = [](const Bytes& array) {
    std::vector<int> n;
    for (const ScreenLayout* l : ScreensOfArray(array)) n.push_back(l->screen.number);
    return n;
  };
  // 320 x 200 planar: the four 16-colour screens.
  EXPECT_EQ(numbers(EncodeScreenArray(Screen(7), Random(320, 200, 16, 1))), (std::vector<int>{7, 8, 9, 12}));
  // 640 x 200 planar: too wide for SCREEN 7.
  EXPECT_EQ(numbers(EncodeScreenArray(Screen(8), Random(640, 200, 16, 2))), (std::vector<int>{8, 9, 12}));
  // A packed word of 2560 bits: 320 pixels of SCREEN 13, too wide for SCREEN 1 (1280) and 2 (2560).
  EXPECT_EQ(numbers(EncodeScreenArray(Screen(13), Random(320, 200, 256, 3))), (std::vector<int>{13}));
  // 80 bits: 40 pixels of SCREEN 1, 80 of SCREEN 2, 10 of SCREEN 13; and an even-length copy.
  Bytes packed = EncodeScreenArray(Screen(1), Random(40, 3, 4, 4));
  EXPECT_EQ(numbers(packed), (std::vector<int>{1, 2, 13}));
  // 3 bits: only SCREEN 2's one-bit pixels; padded to a whole element as BSAVE of an array would.
  packed = EncodeScreenArray(Screen(2), Random(3, 3, 2, 5));
  ASSERT_EQ(packed.size(), 7u);
  EXPECT_EQ(numbers(packed), (std::vector<int>{2}));
  packed.push_back(0);
  EXPECT_EQ(numbers(packed), (std::vector<int>{2}));
  packed.push_back(0);
  EXPECT_EQ(numbers(packed), (std::vector<int>{}));
}

// A sheet of any screen: tile k's array at byte k x 2n (n its elements, an odd array padded by a
// zero byte), each read here as documented; ReadScreenSheet finds the tiles again and refuses
// bytes that are not whole arrays of one size.
TEST(ScreenArrays, SheetsOfEveryScreenHoldTheirTilesAtWholeElements) {
  struct Case {
    int screen;
    uint32_t width, height;  // 3 x 3 on SCREEN 1 and 13: odd arrays (4 + 3 and 4 + 9 bytes)
  };
  for (const Case& c : {Case{1, 3, 3}, Case{2, 10, 3}, Case{7, 5, 2}, Case{8, 17, 1}, Case{13, 3, 3}}) {
    SCOPED_TRACE("SCREEN " + std::to_string(c.screen));
    const ScreenLayout& l = Screen(c.screen);
    std::vector<IndexedImage> tiles;
    for (unsigned k = 0; k < 3; ++k) tiles.push_back(Random(c.width, c.height, l.colours, 7 + k));
    const Bytes sheet = EncodeScreenSheet(l, tiles);
    const uint64_t stride = (4 + uint64_t(l.planes) * c.height * ((c.width * unsigned(l.bitsPerPixel) + 7) / 8) + 1) / 2 * 2;
    ASSERT_EQ(sheet.size(), 3 * stride);
    for (size_t k = 0; k < 3; ++k) {
      const Bytes one(sheet.begin() + ptrdiff_t(k * stride), sheet.begin() + ptrdiff_t((k + 1) * stride));
      EXPECT_EQ(ReadAsDocumented(l.bitsPerPixel, l.planes, one).pixels, tiles[k].pixels) << k;
    }
    SheetLayout layout;
    std::string reason;
    ASSERT_TRUE(ReadScreenSheet(l, sheet, layout, reason)) << reason;
    EXPECT_EQ(layout.width, c.width);
    EXPECT_EQ(layout.height, c.height);
    EXPECT_EQ(layout.pictures, 3u);
    EXPECT_EQ(2 * uint64_t(layout.elements), stride);
    // One array alone, a byte short, and a second array of another size are no sheets.
    EXPECT_FALSE(ReadScreenSheet(l, Bytes(sheet.begin(), sheet.begin() + ptrdiff_t(stride)), layout, reason));
    EXPECT_FALSE(ReadScreenSheet(l, Bytes(sheet.begin(), sheet.end() - 1), layout, reason));
    Bytes other = sheet;
    other[stride + 2] ^= 1;
    EXPECT_FALSE(ReadScreenSheet(l, other, layout, reason));
  }
}

}  // namespace
