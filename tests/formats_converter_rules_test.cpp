// The converter's rules for making an image file, which the converter and qvl make both follow:
// the padded row and the array size in its 16-bit arithmetic, and its three refusals in order.
#include <gtest/gtest.h>

#include "formats/converter_bitmap.h"

namespace {

TEST(ConverterRules, RowsArePaddedToEightPixelsInSixteenBits) {
  struct Case {
    int16_t width, padded;
  };
  const Case cases[] = {{1, 8}, {8, 8}, {9, 16}, {639, 640}, {0, 0}, {-5, -5}, {-8, -8},
                        {32767, -32768}};  // the last wraps as a 16-bit sum does
  for (const Case& c : cases) EXPECT_EQ(ConverterPaddedWidth(c.width), c.padded) << c.width;
}

TEST(ConverterRules, ArrayBytesRoundRowsDownAlsoBelowZero) {
  struct Case {
    int16_t width, height;
    int32_t bytes;
  };
  const Case cases[] = {
      {1, 1, 8},          {639, 204, 65284}, {639, 205, 65604},
      {-5, 3, -8},        // a row of -5/8 bytes rounds down to -1
      {-9, 1, -4},        // -9 -> -2 bytes a row
      {32767, 1, -16380}, // the padded width wrapped to -32768
  };
  for (const Case& c : cases)
    EXPECT_EQ(ConverterArrayBytes(c.width, c.height), c.bytes) << c.width << " x " << c.height;
}

TEST(ConverterRules, RefusalsComeInTheConvertersOrder) {
  struct Case {
    int width, height;
    int64_t bytes;
    const char* refusal;  // nullptr: the file is made
  };
  const Case cases[] = {
      {0, 5, 8, " NO IMAGE DRAWN TO MAKE"},
      {5, -1, 8, " NO IMAGE DRAWN TO MAKE"},
      {0, 1, 1000000, " NO IMAGE DRAWN TO MAKE"},  // before the size rules
      {640, 1, 324, " IMAGE IS TOO WIDE TO VIEW"},
      {700, 300, 1000000, " IMAGE IS TOO WIDE TO VIEW"},  // before the array's size
      {639, 205, 65604, " IMAGE IS TOO LARGE FOR ONE FILE"},
      {639, 204, 65284, nullptr},
      {1, 1, 0xFFFF, nullptr},
  };
  for (const Case& c : cases) {
    const char* got = ConverterMakeRefusal(c.width, c.height, c.bytes);
    if (c.refusal == nullptr) {
      EXPECT_EQ(got, nullptr) << c.width << " x " << c.height << ": " << got;
    } else {
      ASSERT_NE(got, nullptr) << c.width << " x " << c.height;
      EXPECT_STREQ(got, c.refusal) << c.width << " x " << c.height;
    }
  }
}

}  // namespace
