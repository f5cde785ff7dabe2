// Sprites, sheets and full screens as pure functions: the mask drawn with AND then the sprite
// with OR over a background, tiles cut in order, strips under the array limit, the planes of
// display memory, a sheet's layout recognised, and the 16-colour bitmap read as the converter
// shows it (bitmaps written by ImageMagick and netpbm).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "formats/converter_bitmap.h"
#include "formats/get_put_array.h"
#include "formats/sheet.h"
#include "tests/test_support.h"
#include "toolbox/sprites/source.h"
#include "toolbox/sprites/sprites.h"

using testing::HasSubstr;
using testing::IsEmpty;

namespace ts = test_support;

namespace {

using Bytes = std::vector<uint8_t>;

// Every pixel of the mask ANDed into a background, then the sprite ORed in: what PUT with AND and
// OR does to each pixel's colour number.
TEST(Sprite, MaskThenSpriteShowsTheBackgroundOnlyWhereTransparent) {
  const IndexedImage picture = ts::RandomImage(13, 7, 1);
  std::mt19937 random(2);
  Bytes transparent;
  for (size_t i = 0; i < picture.pixels.size(); ++i) transparent.push_back(random() % 3 == 0);
  const Sprite sprite = MakeSprite(picture, transparent);
  for (uint8_t background = 0; background < 16; ++background)
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
      const uint8_t shown = uint8_t((background & sprite.mask.pixels[i]) | sprite.picture.pixels[i]);
      EXPECT_EQ(shown, transparent[i] ? background : picture.pixels[i]) << "pixel " << i << " over " << int(background);
      EXPECT_EQ(sprite.mask.pixels[i], transparent[i] ? 15 : 0);
      EXPECT_EQ(sprite.picture.pixels[i], transparent[i] ? 0 : picture.pixels[i]);
    }
}

TEST(Sprite, PixelsOfOneColourAreTheTransparentOnes) {
  const IndexedImage picture{5, 1, {3, 0, 3, 15, 0x13}};
  EXPECT_EQ(PixelsOfColour(picture, 3), (Bytes{1, 0, 1, 0, 1}));
  EXPECT_EQ(PixelsOfColour(picture, 0), (Bytes{0, 1, 0, 0, 0}));
}

// The largest size in a box that shows a square-pixel picture with its own aspect: on the 640x350
// screen a 4:3 picture fills the screen; kept one to one, it is 4:3 in pixels.
TEST(FitInBox, LargestSizeThatShowsTheAspectOnTheScreen) {
  struct Case {
    int width, height, boxWidth, boxHeight, screen;
    bool keepPixels;
    int wantWidth, wantHeight;
  };
  const Case cases[] = {
      {640, 480, 640, 350, 9, false, 640, 350}, {640, 480, 640, 350, 9, true, 467, 350},
      {640, 480, 640, 480, 12, false, 640, 480}, {100, 100, 640, 350, 9, false, 480, 350},
      {100, 100, 640, 480, 12, false, 480, 480}, {1000, 10, 640, 350, 9, false, 640, 5},
      {1, 1000, 640, 350, 9, false, 1, 350},
  };
  for (const Case& c : cases) {
    PrepOptions o;
    o.screen = c.screen;
    o.keepPixels = c.keepPixels;
    const PictureSize got = FitInBox(c.width, c.height, c.boxWidth, c.boxHeight, o);
    EXPECT_EQ(got.width, c.wantWidth) << c.width << "x" << c.height << " screen " << c.screen << " " << c.keepPixels;
    EXPECT_EQ(got.height, c.wantHeight) << c.width << "x" << c.height << " screen " << c.screen << " " << c.keepPixels;
  }
}

TEST(Tiles, CutLeftToRightTopToBottomLeavingPartialOnesOut) {
  // 10 x 7 pixels, each pixel's colour (x + 3 y) mod 16, so that every tile's first pixel names it.
  IndexedImage image{10, 7, {}};
  for (uint32_t y = 0; y < 7; ++y)
    for (uint32_t x = 0; x < 10; ++x) image.pixels.push_back(uint8_t((x + 3 * y) % 16));
  struct Case { uint32_t w, h, count; std::vector<std::pair<uint32_t, uint32_t>> corners; };
  const std::vector<Case> cases = {
      {3, 2, 0, {{0, 0}, {3, 0}, {6, 0}, {0, 2}, {3, 2}, {6, 2}, {0, 4}, {3, 4}, {6, 4}}},
      {3, 2, 4, {{0, 0}, {3, 0}, {6, 0}, {0, 2}}},
      {5, 7, 9, {{0, 0}, {5, 0}}},
      {10, 7, 0, {{0, 0}}},
      {11, 1, 0, {}},
      {1, 8, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " count " << c.count);
    const std::vector<IndexedImage> tiles = CutTiles(image, c.w, c.h, c.count);
    ASSERT_EQ(tiles.size(), c.corners.size());
    for (size_t k = 0; k < tiles.size(); ++k) {
      const auto [left, top] = c.corners[k];
      ASSERT_EQ(tiles[k].width, c.w);
      ASSERT_EQ(tiles[k].height, c.h);
      for (uint32_t y = 0; y < c.h; ++y)
        for (uint32_t x = 0; x < c.w; ++x)
          ASSERT_EQ(tiles[k].At(x, y), image.At(left + x, top + y)) << "tile " << k << " at " << x << "," << y;
    }
  }
}

TEST(Strips, FewestStripsOfOneHeightUnderTheLimitCoverTheScreen) {
  struct Case { uint32_t width, height; uint64_t limit; std::vector<uint32_t> heights; };
  const std::vector<Case> cases = {
      {640, 350, 32767, {88, 88, 88, 86}},   // 102 lines would fit one strip; 4 strips are needed
      {640, 480, 32767, {96, 96, 96, 96, 96}},
      {640, 102, 32767, {102}},              // 4 + 102 x 320 = 32,644 bytes
      {640, 103, 32767, {52, 51}},
      {8, 5, 4 + 4, {1, 1, 1, 1, 1}},        // one line of 4 plane bytes a strip
      {640, 350, 323, {}},                   // not even one line fits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " limit " << c.limit);
    const IndexedImage screen = ts::RandomImage(c.width, c.height, c.height);
    const std::vector<Strip> strips = CutStrips(screen, c.limit);
    ASSERT_EQ(strips.size(), c.heights.size());
    uint32_t top = 0;
    for (size_t k = 0; k < strips.size(); ++k) {
      EXPECT_EQ(strips[k].top, top);
      EXPECT_EQ(strips[k].image.height, c.heights[k]) << "strip " << k;
      EXPECT_LE(EncodeGetPutArray(strips[k].image).size(), c.limit);
      for (uint32_t y = 0; y < strips[k].image.height; ++y)
        for (uint32_t x = 0; x < c.width; ++x) ASSERT_EQ(strips[k].image.At(x, y), screen.At(x, top + y));
      top += strips[k].image.height;
    }
    if (!strips.empty()) {
      EXPECT_EQ(top, c.height);
    }
  }
}

// A plane's scan line is the same bytes as that plane's row in the line's GET/PUT array.
TEST(Planes, EachPlaneHoldsTheArraysPlaneRows) {
  const IndexedImage screen = ts::RandomImage(640, 5, 9);
  const auto planes = ScreenPlanes(screen);
  for (int p = 0; p < 4; ++p) {
    ASSERT_EQ(planes[p].size(), 80u * 5);
    for (uint32_t y = 0; y < 5; ++y) {
      const Bytes line = EncodeGetPutArray(Crop(screen, 0, y, 640, 1));
      EXPECT_EQ(Bytes(planes[p].begin() + y * 80, planes[p].begin() + (y + 1) * 80),
                Bytes(line.begin() + 4 + p * 80, line.begin() + 4 + (p + 1) * 80))
          << "plane " << p << " line " << y;
    }
  }
}

TEST(Sheet, TileKStartsAtElementKTimesN) {
  for (uint32_t width : {1u, 8u, 13u}) {
    std::vector<IndexedImage> tiles;
    for (unsigned k = 0; k < 5; ++k) tiles.push_back(ts::RandomImage(width, 3, 10 * width + k));
    const Bytes sheet = EncodeSheet(tiles);
    const uint64_t n = GetPutArrayElements(width, 3);
    ASSERT_EQ(sheet.size(), 5 * 2 * n);
    for (size_t k = 0; k < tiles.size(); ++k) {
      const Bytes array = EncodeGetPutArray(tiles[k]);
      EXPECT_EQ(Bytes(sheet.begin() + ptrdiff_t(2 * n * k), sheet.begin() + ptrdiff_t(2 * n * k + array.size())),
                array);
    }
    SheetLayout layout;
    std::string reason;
    ASSERT_TRUE(ReadSheet(sheet, layout, reason)) << reason;
    EXPECT_EQ(layout.width, width);
    EXPECT_EQ(layout.height, 3u);
    EXPECT_EQ(layout.pictures, 5u);
    EXPECT_EQ(layout.elements, n);
  }
  const IndexedImage a = ts::RandomImage(4, 4, 1), b = ts::RandomImage(5, 4, 2);
  EXPECT_THAT(EncodeSheet(std::vector<IndexedImage>{a, b}), IsEmpty());
}

TEST(Sheet, AnythingButSameSizedArraysFillingTheDataIsNoSheet) {
  const Bytes one = EncodeGetPutArray(ts::RandomImage(9, 2, 3));
  const Bytes other = EncodeGetPutArray(ts::RandomImage(8, 2, 4));
  Bytes two = one;
  two.insert(two.end(), one.begin(), one.end());
  Bytes mixed = one;
  mixed.insert(mixed.end(), other.begin(), other.end());
  mixed.resize(2 * one.size());  // the right length, but the second array's size differs
  Bytes trailing = two;
  trailing.push_back(0);
  struct Case { const char* what; Bytes data; };
  for (const Case& c : {Case{"one picture", one}, Case{"second of another size", mixed}, Case{"a byte more", trailing},
                        Case{"empty", {}}, Case{"width 0", Bytes{0, 0, 2, 0, 0, 0, 2, 0}}}) {
    SheetLayout layout;
    std::string reason;
    EXPECT_FALSE(ReadSheet(c.data, layout, reason)) << c.what;
    EXPECT_FALSE(reason.empty()) << c.what;
  }
}

// Bitmaps written by the tools in their own palette orders: the display colours are those the
// pixel values give under the converter's remap, whatever the colour table says.
TEST(ConverterBitmap, ReadsTheDisplayColoursTheConverterShows) {
  ts::ScratchDir dir("sprites");
  const ts::Picture picture = ts::PatternPicture(13, 6, 3);
  ts::WritePpm(dir / "IN.PPM", picture);
  std::string error;
  ASSERT_TRUE(ts::ConvertWithImageMagick(dir / "IN.PPM", {"-colors", "16"}, "BMP3:" + (dir / "M.BMP").string(), &error))
      << error;
  ASSERT_TRUE(ts::ConvertWithPpmtobmp(dir / "IN.PPM", {"-bpp", "4", "-windows"}, dir / "P.BMP", &error)) << error;
  for (const char* name : {"M.BMP", "P.BMP"}) {
    const Bytes file = ts::ReadBytes(dir / name);
    ts::DecodedBitmap decoded;
    ASSERT_TRUE(ts::Decode4BitBmp(file, decoded, &error)) << error;
    IndexedImage image;
    std::string reason;
    ASSERT_TRUE(IsConverterBitmap(file)) << name;
    ASSERT_TRUE(ReadConverterBitmap(file, image, reason)) << name << ": " << reason;
    EXPECT_EQ(image.width, 13u);
    EXPECT_EQ(image.height, 6u);
    EXPECT_EQ(image.pixels, decoded.colours) << name;
  }
}

TEST(ConverterBitmap, OtherFormsAreNotTakenAsItIs) {
  const Bytes good = ts::Build4BitBmp(3, 2, Bytes(8, 0x12));
  struct Case { const char* what; size_t at; uint32_t value; bool word; };
  for (const Case& c : {Case{"offset 122", 10, 122, false}, Case{"8 bits", 28, 8, true},
                        Case{"RLE4", 30, 2, false}, Case{"top-down", 22, uint32_t(-2), false},
                        Case{"width 0", 18, 0, false}, Case{"OS/2 header", 14, 12, false}}) {
    Bytes file = good;
    if (c.word) ts::PutLe16(file, c.at, uint16_t(c.value)); else ts::PutLe32(file, c.at, c.value);
    EXPECT_FALSE(IsConverterBitmap(file)) << c.what;
  }
  IndexedImage image;
  std::string reason;
  EXPECT_TRUE(IsConverterBitmap(good));
  const Bytes cut(good.begin(), good.end() - 1);
  EXPECT_FALSE(ReadConverterBitmap(cut, image, reason));
  EXPECT_THAT(reason, HasSubstr("cut short"));
}

}  // namespace
