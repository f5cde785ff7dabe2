// The shared test helpers checked against the tools they wrap: the independent decoder reads
// back what ppmtobmp wrote from a known picture, the colour remap and the child process runs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/test_support.h"

using testing::HasSubstr;

namespace ts = test_support;

namespace {

int WindowsIndex(const ts::Rgb& c) {
  for (int i = 0; i < 16; ++i)
    if (ts::kWindowsColours[i] == c) return i;
  return -1;
}

TEST(TestSupport, DecoderReadsWhatPpmtobmpWrote) {
  ts::ScratchDir dir("support");
  for (auto [w, h] : {std::pair{1, 1}, {10, 3}, {17, 5}, {64, 2}}) {
    const ts::Picture picture = ts::PatternPicture(w, h, unsigned(w * 31 + h));
    std::string error;
    ASSERT_TRUE(ts::MakeStandard4BitBmp(dir / "p.bmp", picture, &error)) << error;
    const auto bytes = ts::ReadBytes(dir / "p.bmp");
    ts::DecodedBitmap d;
    ASSERT_TRUE(ts::Decode4BitBmp(bytes, d, &error)) << error;
    EXPECT_EQ(d.dataOffset, 118);
    EXPECT_EQ(d.bitCount, 4);
    ASSERT_EQ(d.width, w);
    ASSERT_EQ(d.height, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        ASSERT_EQ(d.At(x, y), ts::DisplayColourOf(uint8_t(WindowsIndex(picture.At(x, y))))) << x << "," << y;
  }
}

TEST(TestSupport, DisplayColourExchangesBitsZeroAndTwo) {
  const uint8_t expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(ts::DisplayColourOf(uint8_t(i)), expected[i]) << i;
}

TEST(TestSupport, DecoderTopDownAndBeyondTheEnd) {
  // Two rows of 3 pixels (4-byte rows); the second row is cut short after one byte.
  std::vector<uint8_t> data = {0x12, 0x30, 0, 0, 0x9F};
  ts::DecodedBitmap d;
  ASSERT_TRUE(ts::Decode4BitBmp(ts::Build4BitBmp(3, -2, data), d));
  EXPECT_EQ((std::vector<uint8_t>(d.colours.begin(), d.colours.end())),
            (std::vector<uint8_t>{4, 2, 6, 12, 15, 0}));
  ASSERT_TRUE(ts::Decode4BitBmp(ts::Build4BitBmp(3, 2, data), d));
  EXPECT_EQ((std::vector<uint8_t>(d.colours.begin(), d.colours.end())),
            (std::vector<uint8_t>{12, 15, 0, 4, 2, 6}));
}

TEST(TestSupport, RunCommandCapturesOutputsAndExitCode) {
  ts::ScratchDir dir("support");
  const auto r = ts::RunCommand("/bin/sh", {"-c", "pwd; echo err >&2; read x || echo no-input; exit 7"}, dir.path);
  EXPECT_EQ(r.exitCode, 7);
  EXPECT_THAT(r.out, HasSubstr(dir.path.filename().string()));
  EXPECT_THAT(r.out, HasSubstr("no-input"));
  EXPECT_EQ(r.err, "err\n");
  const auto slow = ts::RunCommand("/bin/sleep", {"10"}, {}, 1);
  EXPECT_TRUE(slow.timedOut);
}

}  // namespace

namespace {

// An indexed PNG written by ImageMagick (4 bits per pixel, a palette of its own order): the
// reader must give the same number wherever the picture has the same colour, and different
// numbers for different colours.
TEST(TestSupport, ReadsIndexedPngOfAnotherWriter) {
  ts::ScratchDir dir("support");
  const ts::Picture picture = ts::PatternPicture(37, 9, 5);
  ts::WritePpm(dir / "p.ppm", picture);
  std::string error;
  ASSERT_TRUE(ts::ConvertWithImageMagick(dir / "p.ppm", {"-define", "png:bit-depth=4"},
                                         "PNG8:" + (dir / "p.png").string(), &error))
      << error;
  ts::Screenshot shot;
  ASSERT_TRUE(ts::ReadIndexedPng(dir / "p.png", shot, &error)) << error;
  ASSERT_EQ(shot.width, 37);
  ASSERT_EQ(shot.height, 9);
  int numberOf[16];
  std::fill(std::begin(numberOf), std::end(numberOf), -1);
  int seen[256];
  std::fill(std::begin(seen), std::end(seen), -1);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 37; ++x) {
      const int colour = WindowsIndex(picture.At(x, y)), number = shot.At(x, y);
      if (numberOf[colour] < 0) numberOf[colour] = number;
      if (seen[number] < 0) seen[number] = colour;
      ASSERT_EQ(numberOf[colour], number) << x << "," << y;
      ASSERT_EQ(seen[number], colour) << x << "," << y;
    }
  // Another format is refused with libpng's reason in the error text, and nothing on the terminal.
  EXPECT_FALSE(ts::ReadIndexedPng(dir / "p.ppm", shot, &error));
  EXPECT_THAT(error, HasSubstr("Not a PNG file"));
}

}  // namespace
