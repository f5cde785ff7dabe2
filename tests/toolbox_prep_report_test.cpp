// qvl prep's line on what it did, and flat art (few colours) kept flat unless dithering is asked for.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "formats/converter_bitmap.h"
#include "tests/test_support.h"

namespace ts = test_support;
namespace fs = std::filesystem;
using testing::HasSubstr;

namespace {

// Two colours in bands of 3 columns: a logo's flat colours.
ts::Picture Bands(int width, int height, ts::Rgb a, ts::Rgb b) {
  ts::Picture p{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) p.pixels.push_back(x / 3 % 2 ? b : a);
  return p;
}

std::set<uint8_t> ColoursOf(const fs::path& bmp) {
  IndexedImage image;
  std::string reason;
  EXPECT_TRUE(ReadConverterBitmap(ts::ReadBytes(bmp), image, reason)) << reason;
  return std::set<uint8_t>(image.pixels.begin(), image.pixels.end());
}

TEST(QvlPrepReport, OneLineOnWhatWasDoneAndFlatArtStaysFlat) {
  const ts::Rgb navy{0x00, 0x00, 0x80}, white{0xFF, 0xFF, 0xFF}, grey{0x80, 0x80, 0x80}, teal{0x00, 0x80, 0x80};
  const struct {
    const char* name;
    ts::Picture picture;
    std::vector<std::string> options;
    const char* line;           // in the line after "OUT.BMP: "; empty: no line at all
    std::set<uint8_t> colours;  // the display colours of the result; empty: not looked at
  } kCases[] = {
      {"navy and white: flat", Bands(30, 10, navy, white), {},
       "30 x 10 kept, SCREEN 12, no dithering (flat art: 2 colours; --dither fs dithers it), the default palette",
       {1, 15}},
      {"asked to dither", Bands(30, 10, navy, white), {"--dither", "fs"},
       "30 x 10 kept, SCREEN 12, Floyd-Steinberg dithering, the default palette", {}},
      {"ordered on SCREEN 9 keeps its size with --keep-pixels", Bands(30, 10, navy, white),
       {"--dither", "ordered4", "--screen", "9", "--keep-pixels"},
       "30 x 10 kept, SCREEN 9, ordered 4x4 dithering, the default palette", {}},
      // Mid grey's nearest screen colour may not be a grey; dithering shows it grey.
      {"a grey that has no grey nearest", Bands(30, 10, grey, teal), {},
       "30 x 10 kept, SCREEN 12, Floyd-Steinberg dithering, the default palette", {}},
      {"one colour: a swatch, which shows how it dithers", Bands(30, 10, navy, navy), {},
       "30 x 10 kept, SCREEN 12, Floyd-Steinberg dithering, the default palette", {0, 1}},
      {"many colours", ts::PatternPicture(30, 10, 2), {},
       "30 x 10 kept, SCREEN 12, Floyd-Steinberg dithering, the default palette", {}},
      {"scaled: resampling makes new colours", Bands(1000, 10, navy, white), {},
       "1000 x 10 scaled to 639 x 6, SCREEN 12, Floyd-Steinberg dithering, the default palette", {}},
      {"its own palette", Bands(30, 10, navy, white), {"--palette", "own"}, "a palette of its own", {}},
      {"quiet", Bands(30, 10, navy, white), {"--quiet"}, "", {1, 15}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ts::ScratchDir dir("prep-report");
    ts::WritePpm(dir / "in.ppm", c.picture);
    std::vector<std::string> args = {"prep", "in.ppm", "OUT.BMP"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ts::RunResult r = ts::RunCommand(QVL_BINARY, args, dir.path);
    ASSERT_EQ(r.exitCode, 0) << ts::Describe(r);
    if (*c.line == 0) {
      EXPECT_EQ(r.out, "");
    } else {
      EXPECT_TRUE(r.out.starts_with("OUT.BMP: ")) << r.out;
      EXPECT_THAT(r.out, HasSubstr(c.line));
      EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1);
    }
    if (!c.colours.empty()) {
      EXPECT_EQ(ColoursOf(dir / "OUT.BMP"), c.colours);
    }
  }
  // Navy dithered is a checkerboard of blue and black: what flat art is kept from.
  ts::ScratchDir dir("prep-report");
  ts::WritePpm(dir / "in.ppm", Bands(30, 10, navy, white));
  ASSERT_EQ(ts::RunCommand(QVL_BINARY, {"prep", "in.ppm", "OUT.BMP", "--dither", "fs"}, dir.path).exitCode, 0);
  EXPECT_EQ(ColoursOf(dir / "OUT.BMP"), (std::set<uint8_t>{0, 1, 15}));
}

// A size the converter cannot take is refused with its limits and the option that meets them.
TEST(QvlPrepReport, ASizeTooLargeIsRefusedWithTheFix) {
  ts::ScratchDir dir("prep-report");
  ts::WritePpm(dir / "in.ppm", ts::PatternPicture(8, 8));
  const ts::RunResult r = ts::RunCommand(QVL_BINARY, {"prep", "in.ppm", "OUT.BMP", "--size", "700x300"}, dir.path);
  EXPECT_EQ(r.exitCode, 2) << ts::Describe(r);
  EXPECT_THAT(r.err, HasSubstr("at most 639 columns, 259 rows and a 65,535-byte image array): --fit 700x300 gives "
                               "the largest size that fits"));
  EXPECT_FALSE(fs::exists(dir / "OUT.BMP"));
}

}  // namespace
