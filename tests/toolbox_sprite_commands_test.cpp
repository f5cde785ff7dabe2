// qvl sprite, qvl sheet and qvl screen as a user runs them, on bitmaps netpbm writes and PNGs
// ImageMagick writes: a sprite or tile that fits the converter has the converter's own bytes
// (its real output, made here), the masks follow the transparent pixels, a full screen's strips
// and planes hold every pixel, and bad usage or a bad file ends in exit 2 or 1 with nothing lost.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formats/get_put_array.h"
#include "formats/memory_image.h"
#include "formats/sheet.h"
#include "tests/test_support.h"

using testing::HasSubstr;
using testing::IsEmpty;

namespace ts = test_support;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

ts::RunResult Qvl(const std::vector<std::string>& args, const fs::path& dir) {
  return ts::RunCommand(QVL_BINARY, args, dir);
}

// The converter's own .QVL of `picture`, written by netpbm as NAME.BMP in `dir`.
Bytes ConvertersFile(const ts::ScratchDir& dir, const std::string& name, const ts::Picture& picture) {
  std::string error;
  EXPECT_TRUE(ts::MakeStandard4BitBmp(dir / (name + ".BMP"), picture, &error)) << error;
  const ts::RunResult run = ts::RunQuorvel({"--headless", "--keys", "{Enter}{Esc}", name}, dir.path);
  EXPECT_EQ(run.exitCode, 0) << ts::Describe(run);
  return ts::ReadBytes(dir / (name + ".QVL"));
}

// The picture with every pixel of Windows colour `from` given colour `to`.
ts::Picture Recoloured(ts::Picture p, uint8_t from, uint8_t to) {
  for (ts::Rgb& c : p.pixels)
    if (c == ts::kWindowsColours[from]) c = ts::kWindowsColours[to];
  return p;
}

// Black where the picture has Windows colour `clear` is white (all planes), the rest black: the mask.
ts::Picture MaskOf(ts::Picture p, uint8_t clear) {
  for (ts::Rgb& c : p.pixels) c = ts::kWindowsColours[c == ts::kWindowsColours[clear] ? 15 : 0];
  return p;
}

ts::Picture Cropped(const ts::Picture& p, int left, int top, int width, int height) {
  ts::Picture out{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) out.pixels.push_back(p.At(left + x, top + y));
  return out;
}

IndexedImage Decoded(const Bytes& file) {
  MemoryImage image;
  IndexedImage pixels;
  std::string reason;
  EXPECT_TRUE(ReadMemoryImage(file, image, reason)) << reason;
  EXPECT_TRUE(DecodeGetPutArray(image.data, pixels, reason)) << reason;
  return pixels;
}

// Windows colour 5 (dark magenta) is display colour 5; colour 1 (dark red) is display colour 4.
TEST(QvlSprite, SpriteAndMaskOfABitmapAreTheConvertersFiles) {
  ts::ScratchDir dir("qvl-sprite");
  const ts::Picture picture = ts::PatternPicture(29, 11, 4);
  std::string error;
  ASSERT_TRUE(ts::MakeStandard4BitBmp(dir / "IN.BMP", picture, &error)) << error;
  struct Case { std::vector<std::string> options; uint8_t windowsColour; };
  for (const Case& c : {Case{{}, 0}, Case{{"--transparent", "5"}, 5}, Case{{"--transparent", "4"}, 1}}) {
    std::vector<std::string> args = {"sprite", "IN.BMP", "S.QVL", "M.QVL"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ts::RunResult run = Qvl(args, dir.path);
    ASSERT_EQ(run.exitCode, 0) << ts::Describe(run);
    const std::string tag = "colour " + std::to_string(c.windowsColour);
    EXPECT_EQ(ts::ReadBytes(dir / "S.QVL"), ConvertersFile(dir, "SPR", Recoloured(picture, c.windowsColour, 0))) << tag;
    EXPECT_EQ(ts::ReadBytes(dir / "M.QVL"), ConvertersFile(dir, "MSK", MaskOf(picture, c.windowsColour))) << tag;
    EXPECT_THAT(run.out, HasSubstr("S.QVL: 29 x 11"));
  }
}

// An RGBA PNG from ImageMagick: transparent exactly where alpha is below one half (127 is, 128 is
// not); the opaque pixels, all of them display colours, keep their colours.
TEST(QvlSprite, AlphaBelowOneHalfIsTransparentInAPng) {
  ts::ScratchDir dir("qvl-sprite-png");
  const int w = 12, h = 3;
  const uint8_t alphas[] = {0, 127, 128, 255};
  const uint8_t rgb[16][3] = {{0, 0, 0}, {0, 0, 0xAA}, {0, 0xAA, 0}, {0, 0xAA, 0xAA}, {0xAA, 0, 0}, {0xAA, 0, 0xAA},
                              {0xAA, 0x55, 0}, {0xAA, 0xAA, 0xAA}, {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF},
                              {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF}, {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF},
                              {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF}};
  std::string pam = "P7\nWIDTH " + std::to_string(w) + "\nHEIGHT " + std::to_string(h) +
                    "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  std::vector<uint8_t> colour, alpha;
  for (int i = 0; i < w * h; ++i) {
    colour.push_back(uint8_t((i * 7) % 16));
    alpha.push_back(alphas[i % 4]);
    pam += std::string(reinterpret_cast<const char*>(rgb[colour.back()]), 3) + char(alpha.back());
  }
  ts::WriteBytes(dir / "IN.PAM", Bytes(pam.begin(), pam.end()));
  std::string error;
  ASSERT_TRUE(ts::ConvertWithImageMagick(dir / "IN.PAM", {}, "PNG32:" + (dir / "IN.PNG").string(), &error)) << error;
  const ts::RunResult run = Qvl({"sprite", "IN.PNG", "S.QVL", "M.QVL"}, dir.path);
  ASSERT_EQ(run.exitCode, 0) << ts::Describe(run);
  const IndexedImage sprite = Decoded(ts::ReadBytes(dir / "S.QVL"));
  const IndexedImage mask = Decoded(ts::ReadBytes(dir / "M.QVL"));
  ASSERT_EQ(sprite.width, uint32_t(w));
  ASSERT_EQ(sprite.height, uint32_t(h));
  for (int i = 0; i < w * h; ++i) {
    const bool clear = alpha[size_t(i)] < 128;
    EXPECT_EQ(mask.pixels[size_t(i)], clear ? 15 : 0) << "pixel " << i;
    EXPECT_EQ(sprite.pixels[size_t(i)], clear ? 0 : colour[size_t(i)]) << "pixel " << i;
  }
}

// 4 x 3 whole tiles of 17 x 9 and a partial column and row: twelve tiles, each at element k x n
// holding the converter's bytes of that tile; the masks in the same order; --count takes fewer.
TEST(QvlSheet, EveryTileIsTheConvertersArrayAtElementKTimesN) {
  ts::ScratchDir dir("qvl-sheet");
  const int w = 17, h = 9;
  const ts::Picture picture = ts::PatternPicture(4 * w + 5, 3 * h + 4, 6);
  std::string error;
  ASSERT_TRUE(ts::MakeStandard4BitBmp(dir / "IN.BMP", picture, &error)) << error;
  const ts::RunResult run =
      Qvl({"sheet", "IN.BMP", "SHEET.QVL", "--tile", "17x9", "--mask", "MASKS.QVL", "--transparent", "4"}, dir.path);
  ASSERT_EQ(run.exitCode, 0) << ts::Describe(run);
  MemoryImage sheet, masks;
  std::string reason;
  const Bytes sheetFile = ts::ReadBytes(dir / "SHEET.QVL"), maskFile = ts::ReadBytes(dir / "MASKS.QVL");
  ASSERT_TRUE(ReadMemoryImage(sheetFile, sheet, reason)) << reason;
  ASSERT_TRUE(ReadMemoryImage(maskFile, masks, reason)) << reason;
  SheetLayout layout;
  ASSERT_TRUE(ReadSheet(sheet.data, layout, reason)) << reason;
  EXPECT_EQ(layout.pictures, 12u);
  const size_t n = layout.elements;
  EXPECT_EQ(n, GetPutArrayElements(w, h));
  for (size_t k = 0; k < 12; ++k) {
    const ts::Picture tile = Cropped(picture, int(k % 4) * w, int(k / 4) * h, w, h);
    const Bytes own = ConvertersFile(dir, "TILE", tile);
    ASSERT_GT(own.size(), 7u);
    const Bytes array(own.begin() + 7, own.end());
    EXPECT_EQ(
        Bytes(sheet.data.begin() + ptrdiff_t(2 * n * k), sheet.data.begin() + ptrdiff_t(2 * n * k + array.size())),
        array)
        << "tile " << k;
    const Bytes ownMask = ConvertersFile(dir, "TMSK", MaskOf(tile, 1));  // display colour 4
    EXPECT_EQ(
        Bytes(masks.data.begin() + ptrdiff_t(2 * n * k), masks.data.begin() + ptrdiff_t(2 * n * k + array.size())),
        Bytes(ownMask.begin() + 7, ownMask.end()))
        << "mask " << k;
    EXPECT_THAT(run.out, HasSubstr("PUT (x, y), A%(" + std::to_string(k * n) + "), PSET"));
  }
  const ts::RunResult five = Qvl({"sheet", "IN.BMP", "FIVE.QVL", "--tile", "17x9", "--count", "5"}, dir.path);
  ASSERT_EQ(five.exitCode, 0) << ts::Describe(five);
  const Bytes fiveFile = ts::ReadBytes(dir / "FIVE.QVL");
  EXPECT_EQ(fiveFile, WriteMemoryImage(std::span(sheet.data.begin(), 5 * 2 * n)));
}

// A screen-sized bitmap: strips of at most 32,767 array bytes that hold its rows one below the
// other, or four planes of display memory for segment A000h.
TEST(QvlScreen, StripsAndPlanesHoldEveryPixel) {
  ts::ScratchDir dir("qvl-screen");
  struct Case { const char* screen; int height; int strips; };
  for (const Case& c : {Case{"9", 350, 4}, Case{"12", 480, 5}}) {
    const ts::Picture picture = ts::PatternPicture(640, c.height, 8);
    std::string error;
    ASSERT_TRUE(ts::MakeStandard4BitBmp(dir / "IN.BMP", picture, &error)) << error;
    ts::DecodedBitmap bitmap;
    ASSERT_TRUE(ts::Decode4BitBmp(ts::ReadBytes(dir / "IN.BMP"), bitmap, &error)) << error;
    const ts::RunResult run = Qvl({"screen", "IN.BMP", "TITLE", "--screen", c.screen}, dir.path);
    ASSERT_EQ(run.exitCode, 0) << ts::Describe(run);
    int top = 0;
    for (int k = 1; k <= c.strips; ++k) {
      const Bytes file = ts::ReadBytes(dir / ("TITLE" + std::to_string(k) + ".QVL"));
      ASSERT_LE(file.size(), 7u + 32767u) << "strip " << k;
      const IndexedImage strip = Decoded(file);
      ASSERT_EQ(strip.width, 640u);
      for (uint32_t y = 0; y < strip.height; ++y)
        for (uint32_t x = 0; x < 640; ++x)
          ASSERT_EQ(strip.At(x, y), bitmap.At(int(x), top + int(y))) << "strip " << k << " at " << x << "," << y;
      top += int(strip.height);
    }
    EXPECT_EQ(top, c.height);
    EXPECT_FALSE(fs::exists(dir / ("TITLE" + std::to_string(c.strips + 1) + ".QVL")));

    const ts::RunResult planes = Qvl({"screen", "IN.BMP", "TITLE", "--screen", c.screen, "--planes"}, dir.path);
    ASSERT_EQ(planes.exitCode, 0) << ts::Describe(planes);
    std::vector<Bytes> files;
    for (int p = 0; p < 4; ++p) {
      files.push_back(ts::ReadBytes(dir / ("TITLE.PL" + std::to_string(p))));
      ASSERT_EQ(files.back().size(), 7u + 80u * uint32_t(c.height));
      EXPECT_EQ(ts::GetLe16(files.back(), 1), 0xA000);
      EXPECT_EQ(ts::GetLe16(files.back(), 3), 0);
      EXPECT_EQ(ts::GetLe16(files.back(), 5), 80 * c.height);
    }
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < 640; ++x) {
        int colour = 0;
        for (int p = 0; p < 4; ++p)
          colour |= (files[size_t(p)][7 + size_t(y) * 80 + size_t(x) / 8] >> (7 - x % 8) & 1) << p;
        ASSERT_EQ(colour, bitmap.At(x, y)) << "planes at " << x << "," << y;
      }
  }
}

TEST(QvlSpriteCommands, BadUsageIsExitTwoAndABadFileExitOneLeavingOutputsAlone) {
  ts::ScratchDir dir("qvl-sprite-usage");
  std::string error;
  ASSERT_TRUE(ts::MakeStandard4BitBmp(dir / "IN.BMP", ts::PatternPicture(20, 10, 1), &error)) << error;
  ts::WriteBytes(dir / "NOT.PNG", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'});
  ASSERT_TRUE(ts::MakeStandard4BitBmp(dir / "HUGE.BMP", ts::PatternPicture(640, 220, 2), &error)) << error;
  struct Case { std::vector<std::string> args; int exit; const char* message; };
  const std::vector<Case> cases = {
      {{"sprite", "IN.BMP", "S.QVL"}, 2, "give a picture"},
      {{"sprite", "IN.BMP", "S.QVL", "OLD.QVL", "--transparent", "16"}, 2, "0 to 15"},
      {{"sprite", "IN.BMP", "S.QVL", "OLD.QVL", "--frob"}, 2, "unknown option '--frob'"},
      {{"sprite", "NOT.PNG", "OLD.QVL", "M.QVL"}, 1, "NOT.PNG"},
      {{"sprite", "MISSING.BMP", "OLD.QVL", "M.QVL"}, 1, "MISSING.BMP"},
      {{"sheet", "IN.BMP", "OLD.QVL"}, 2, "--tile"},
      {{"sheet", "IN.BMP", "OLD.QVL", "--tile", "16"}, 2, "WxH"},
      {{"sheet", "IN.BMP", "OLD.QVL", "--tile", "0x4"}, 2, "WxH"},
      {{"sheet", "IN.BMP", "OLD.QVL", "--tile", "8x8", "--count", "0"}, 2, "--count"},
      {{"sheet", "IN.BMP", "OLD.QVL", "--tile", "21x10"}, 1, "no whole tile"},
      {{"sheet", "HUGE.BMP", "OLD.QVL", "--tile", "8x2"}, 1, "at most 65,535"},
      {{"screen", "IN.BMP"}, 2, "NAME"},
      {{"screen", "IN.BMP", "TOOLONG8"}, 2, "1 to 7 letters"},
      {{"screen", "IN.BMP", "BAD.NAME"}, 2, "1 to 7 letters"},
      {{"screen", "IN.BMP", "OLD", "--size", "700x100"}, 2, "larger than the screen"},
      {{"screen", "NOT.PNG", "OLD"}, 1, "NOT.PNG"},
  };
  const Bytes old = {1, 2, 3};
  for (const Case& c : cases) {
    ts::WriteBytes(dir / "OLD.QVL", old);
    ts::WriteBytes(dir / "OLD1.QVL", old);
    const ts::RunResult run = Qvl(c.args, dir.path);
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    EXPECT_EQ(run.exitCode, c.exit) << line << ts::Describe(run);
    EXPECT_THAT(run.err, HasSubstr(c.message)) << line;
    EXPECT_EQ(ts::ReadBytes(dir / "OLD.QVL"), old) << line;
    EXPECT_EQ(ts::ReadBytes(dir / "OLD1.QVL"), old) << line;
    EXPECT_THAT(run.out, IsEmpty()) << line;
  }
}

}  // namespace
