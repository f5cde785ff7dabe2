// The file formats' pure functions: the GET/PUT array encoded from display colours and decoded
// back, the memory-image header, and the image file's checks; the encoder's bytes against the
// files the converter itself writes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "formats/get_put_array.h"
#include "formats/image_file.h"
#include "formats/memory_image.h"
#include "formats/palette.h"
#include "tests/test_support.h"

using testing::HasSubstr;
using testing::IsEmpty;

namespace ts = test_support;

namespace {

using Bytes = std::vector<uint8_t>;

TEST(GetPutArray, TenPixelsOfColoursZeroToNine) {
  const IndexedImage line{10, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}};
  EXPECT_EQ(EncodeGetPutArray(line), (Bytes{0x0A, 0x00, 0x01, 0x00, 0x55, 0x40, 0x33, 0x00, 0x0F, 0x00, 0x00, 0xC0}));
}

TEST(GetPutArray, PlaneRowsOfEachScanLineInPlaneOrder) {
  // Two lines of one pixel: colour 5 (planes 0 and 2), then colour 10 (planes 1 and 3).
  const IndexedImage column{1, 2, {5, 10}};
  EXPECT_EQ(EncodeGetPutArray(column), (Bytes{1, 0, 2, 0, 0x80, 0x00, 0x80, 0x00, 0x00, 0x80, 0x00, 0x80}));
}

TEST(GetPutArray, SizesInBytes) {
  struct Case { uint32_t width, height; uint64_t bytes; };
  for (const Case& c : {Case{1, 1, 8}, Case{8, 1, 8}, Case{9, 1, 12}, Case{100, 50, 2604}, Case{256, 256, 32772},
                        Case{312, 259, 40408}, Case{639, 259, 82884}, Case{0, 7, 4}, Case{65535, 65535, 2147450884ull}})
    EXPECT_EQ(GetPutArrayBytes(c.width, c.height), c.bytes) << c.width << " x " << c.height;
}

TEST(GetPutArray, RoundTripsEveryWidthModEightAndLeavesUnusedBitsZero) {
  for (uint32_t width : {1u, 2u, 7u, 8u, 9u, 15u, 16u, 17u, 100u, 311u}) {
    const IndexedImage image = ts::RandomImage(width, 3, width);
    const Bytes array = EncodeGetPutArray(image);
    ASSERT_EQ(array.size(), GetPutArrayBytes(width, 3));
    const uint32_t rowBytes = PlaneRowBytes(width);
    const uint8_t unused = width % 8 ? uint8_t(0xFF >> (width % 8)) : 0;
    for (size_t row = 0; row < 3 * 4; ++row)
      EXPECT_EQ(array[4 + row * rowBytes + rowBytes - 1] & unused, 0) << "width " << width << " row " << row;
    IndexedImage back;
    std::string reason;
    ASSERT_TRUE(DecodeGetPutArray(array, back, reason)) << reason;
    EXPECT_EQ(back.width, width);
    EXPECT_EQ(back.height, 3u);
    EXPECT_EQ(back.pixels, image.pixels) << "width " << width;
  }
}

TEST(GetPutArray, OnlyTheLowFourBitsOfAPixelCountAndOversizedSidesGiveNothing) {
  EXPECT_EQ(EncodeGetPutArray({1, 1, {0xF3}}), EncodeGetPutArray({1, 1, {3}}));
  EXPECT_THAT(EncodeGetPutArray({65536, 1, Bytes(65536, 1)}), IsEmpty());
  EXPECT_THAT(EncodeGetPutArray({4, 4, Bytes(3, 1)}), IsEmpty());  // fewer pixels than the size says
}

TEST(GetPutArray, DecodeRefusesArraysShorterThanTheirSize) {
  struct Case { Bytes array; const char* reason; };
  const Case cases[] = {
      {{}, "holds 0"},
      {{9, 0, 1}, "holds 3"},
      {{9, 0, 1, 0, 1, 2, 3, 4, 5, 6, 7}, "9 x 1 pixels need 12 array bytes, there are 11"},
      {{0xFF, 0xFF, 0xFF, 0xFF}, "need 2147450884 array bytes"},
  };
  for (const Case& c : cases) {
    IndexedImage image;
    std::string reason;
    EXPECT_FALSE(DecodeGetPutArray(c.array, image, reason));
    EXPECT_THAT(reason, HasSubstr(c.reason));
  }
  IndexedImage image;
  std::string reason;
  EXPECT_TRUE(DecodeGetPutArray(Bytes{0, 0, 5, 0}, image, reason));  // 0 x 5: nothing to read
  EXPECT_THAT(image.pixels, IsEmpty());
}

TEST(MemoryImage, HeaderWrittenAndReadBack) {
  const Bytes data = {1, 2, 3};
  EXPECT_EQ(WriteMemoryImage(data), (Bytes{0xFD, 0x00, 0x20, 0x00, 0x00, 0x03, 0x00, 1, 2, 3}));
  const Bytes file = WriteMemoryImage(data, 0xB800, 0x1234);
  EXPECT_EQ(file, (Bytes{0xFD, 0x00, 0xB8, 0x34, 0x12, 0x03, 0x00, 1, 2, 3}));
  MemoryImage image;
  std::string reason;
  ASSERT_TRUE(ReadMemoryImage(file, image, reason)) << reason;
  EXPECT_EQ(image.header.segment, 0xB800);
  EXPECT_EQ(image.header.offset, 0x1234);
  EXPECT_EQ(image.header.length, 3);
  EXPECT_EQ(Bytes(image.data.begin(), image.data.end()), data);
  EXPECT_EQ(image.bytesAfterData, 0u);

  EXPECT_EQ(WriteMemoryImage(Bytes(65535, 0)).size(), 65542u);
  EXPECT_THAT(WriteMemoryImage(Bytes(65536, 0)), IsEmpty());
  // A length above 32767 is unsigned.
  ASSERT_TRUE(ReadMemoryImage(WriteMemoryImage(Bytes(40408, 0)), image, reason)) << reason;
  EXPECT_EQ(image.header.length, 40408);
}

// The files ReadImageFile refuses, and why; and those it takes.
TEST(ImageFile, RefusalsNameTheirReason) {
  struct Case { const char* what; Bytes file; const char* reason; };
  const Bytes good = WriteMemoryImage(EncodeGetPutArray({10, 1, Bytes(10, 3)}));
  Bytes longer = good;
  longer[5] = 13;  // the length says one byte more than the file holds
  Bytes shortLength = WriteMemoryImage(Bytes{10, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0});  // 11 of 12 bytes
  const Case cases[] = {
      {"empty", {}, "0 bytes: too short for the 7-byte memory-image header"},
      {"six bytes", {0xFD, 0, 0x20, 0, 0, 0}, "6 bytes: too short"},
      {"a bitmap", {'B', 'M', 0, 0, 0, 0, 0, 0}, "first byte 42h: not a memory-image file"},
      {"length beyond the data", longer, "the header's length is 13 bytes, the file holds 12 after the header"},
      {"no width and height", WriteMemoryImage(Bytes{1, 0, 1}), "too short for an image array's width and height"},
      {"zero width", WriteMemoryImage(Bytes{0, 0, 1, 0}), "the array is 0 x 1 pixels: no picture"},
      {"zero height", WriteMemoryImage(Bytes{8, 0, 0, 0}), "the array is 8 x 0 pixels: no picture"},
      {"size beyond the length", shortLength, "10 x 1 pixels need 12 array bytes, the header's length is 11"},
  };
  for (const Case& c : cases) {
    ImageFile image;
    std::string reason;
    EXPECT_FALSE(ReadImageFile(c.file, image, reason)) << c.what;
    EXPECT_THAT(reason, HasSubstr(c.reason)) << c.what;
  }

  ImageFile image;
  std::string reason;
  ASSERT_TRUE(ReadImageFile(good, image, reason)) << reason;
  EXPECT_EQ(image.width, 10u);
  EXPECT_EQ(image.height, 1u);
  EXPECT_EQ(image.arrayBytes, 12u);
  EXPECT_TRUE(image.lengthMatches);
  Bytes saved = good;  // as GW-BASIC's BSAVE leaves it: a 1Ah after the data
  saved.push_back(0x1A);
  ASSERT_TRUE(ReadImageFile(saved, image, reason)) << reason;
  EXPECT_TRUE(image.lengthMatches);
  EXPECT_EQ(image.file.bytesAfterData, 1u);
  Bytes two = good;  // a length that holds two arrays of that size
  two[5] = 24;
  two.insert(two.end(), good.begin() + 7, good.end());
  ASSERT_TRUE(ReadImageFile(two, image, reason)) << reason;
  EXPECT_FALSE(image.lengthMatches);
}

TEST(Palette, DefaultColoursAndTheBitmapIndexOrder) {
  EXPECT_EQ(kDefaultPalette[0], (Rgb{0, 0, 0}));
  EXPECT_EQ(kDefaultPalette[1], (Rgb{0, 0, 0xAA}));
  EXPECT_EQ(kDefaultPalette[4], (Rgb{0xAA, 0, 0}));
  EXPECT_EQ(kDefaultPalette[6], (Rgb{0xAA, 0x55, 0}));
  EXPECT_EQ(kDefaultPalette[8], (Rgb{0x55, 0x55, 0x55}));
  EXPECT_EQ(kDefaultPalette[14], (Rgb{0xFF, 0xFF, 0x55}));
  EXPECT_EQ(kDefaultPalette[15], (Rgb{0xFF, 0xFF, 0xFF}));
  const uint8_t order[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (uint8_t i = 0; i < 16; ++i) {
    EXPECT_EQ(DisplayColourOfBitmapIndex(i), order[i]) << int(i);
    EXPECT_EQ(DisplayColourOfBitmapIndex(order[i]), i) << int(i);
  }
}

// The converter's own files, made from bitmaps netpbm writes: the encoder gives the same bytes.
TEST(GetPutArray, EncoderWritesTheConvertersBytes) {
  ts::ScratchDir dir("formats");
  struct Case { int width, height; };
  for (const Case& c : {Case{1, 1}, Case{7, 3}, Case{9, 160}, Case{100, 50}, Case{256, 256}, Case{312, 259}}) {
    const std::string name = "P" + std::to_string(c.width) + "X" + std::to_string(c.height);
    std::string error;
    ASSERT_TRUE(ts::MakeStandard4BitBmp(dir / (name + ".BMP"), ts::PatternPicture(c.width, c.height, c.width), &error))
        << error;
    ts::DecodedBitmap bitmap;
    ASSERT_TRUE(ts::Decode4BitBmp(ts::ReadBytes(dir / (name + ".BMP")), bitmap, &error)) << error;
    const ts::RunResult run = ts::RunQuorvel({"--headless", "--keys", "{Enter}{Esc}", name}, dir.path);
    ASSERT_EQ(run.exitCode, 0) << ts::Describe(run);
    const IndexedImage image{uint32_t(c.width), uint32_t(c.height), bitmap.colours};
    EXPECT_EQ(ts::ReadBytes(dir / (name + ".QVL")), WriteMemoryImage(EncodeGetPutArray(image))) << name;
  }
}

}  // namespace
