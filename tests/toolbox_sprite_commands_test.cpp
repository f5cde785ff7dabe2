// qvl sprite, qvl sheet and qvl screen as a user runs them, on bitmaps netpbm writes and PNGs
// ImageMagick writes: a sprite or tile that fits the converter has the converter's own bytes
// (its real output, made here), the masks follow the transparent pixels, a full screen's strips
// and planes hold every pixel, and bad usage or a bad file ends in exit 2 or 1 with nothing lost.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "formats/get_put_array.h"
#include "formats/memory_image.h"
#include "formats/sheet.h"
#include "tests/test_support.h"
#include "toolbox/sprites/sprites.h"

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

// The DIM figure a command prints for a file is the one the program of that file declares and the
// one qvl info gives it: the elements the array's bytes take (the converter's box shows one more).
TEST(QvlSprite, OneDimFigureInTheReportAndTheProgram) {
  ts::ScratchDir dir("qvl-sprite");
  const std::regex printed("S\\.QVL: [0-9]+ x [0-9]+, ([0-9]+) array bytes, DIM A%\\(([0-9]+)\\)");
  const std::regex declared("DIM S%\\(([0-9]+)\\)");
  for (const int width : {1, 16, 29}) {
    SCOPED_TRACE(width);
    std::string error;
    ASSERT_TRUE(ts::MakeStandard4BitBmp(dir / "IN.BMP", ts::PatternPicture(width, 7, 2), &error)) << error;
    const ts::RunResult made = Qvl({"sprite", "IN.BMP", "S.QVL", "M.QVL"}, dir.path);
    ASSERT_EQ(made.exitCode, 0) << ts::Describe(made);
    const ts::RunResult program = Qvl({"basic", "S.QVL", "--sprite", "M.QVL", "--dialect", "pcbasic"}, dir.path);
    ASSERT_EQ(program.exitCode, 0) << ts::Describe(program);
    std::smatch report, dim;
    ASSERT_TRUE(std::regex_search(made.out, report, printed)) << made.out;
    ASSERT_TRUE(std::regex_search(program.out, dim, declared)) << program.out;
    EXPECT_EQ(report[2].str(), dim[1].str());
    const long bytes = std::stol(report[1].str());
    EXPECT_EQ(std::stol(dim[1].str()), (bytes + 1) / 2 - 1);  // exactly the elements the bytes take
    const ts::RunResult info = Qvl({"info", "S.QVL"}, dir.path);
    EXPECT_THAT(info.out, HasSubstr("DIM name( " + dim[1].str() + " )"));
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

// A picture that fits the converter as it is still gets 350/480 as many rows on the 640x350
// screen, so that it shows with its own aspect there; --keep-pixels keeps it one to one.
TEST(QvlSprite, APictureThatFitsIsScaledToTheScreensPixelShape) {
  ts::ScratchDir dir("qvl-aspect");
  ts::WritePpm(dir / "in.ppm", ts::PatternPicture(32, 16));
  struct Case {
    std::vector<std::string> options;
    uint32_t width, height;
  };
  const Case cases[] = {
      {{}, 32, 16},
      {{"--screen", "12", "--keep-pixels"}, 32, 16},
      {{"--screen", "9"}, 32, 12},
      {{"--screen=9", "--keep-pixels"}, 32, 16},
      {{"--keep-pixels", "--screen", "9", "--fit", "64x64"}, 64, 32},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& o : c.options) shown += " " + o;
    SCOPED_TRACE(shown);
    std::vector<std::string> sprite{"sprite", "in.ppm", "S.QVL", "M.QVL"}, prep{"prep", "in.ppm", "P.BMP"};
    sprite.insert(sprite.end(), c.options.begin(), c.options.end());
    prep.insert(prep.end(), c.options.begin(), c.options.end());
    const ts::RunResult made = Qvl(sprite, dir.path);
    ASSERT_EQ(made.exitCode, 0) << ts::Describe(made);
    for (const char* file : {"S.QVL", "M.QVL"}) {
      const IndexedImage image = Decoded(ts::ReadBytes(dir / file));
      EXPECT_EQ(image.width, c.width) << file;
      EXPECT_EQ(image.height, c.height) << file;
    }
    const ts::RunResult prepped = Qvl(prep, dir.path);
    ASSERT_EQ(prepped.exitCode, 0) << ts::Describe(prepped);
    ts::DecodedBitmap bitmap;
    ASSERT_TRUE(ts::Decode4BitBmp(ts::ReadBytes(dir / "P.BMP"), bitmap));
    EXPECT_EQ(bitmap.width, int(c.width));
    EXPECT_EQ(bitmap.height, int(c.height));
  }
}

// An RGBA PNG made by ImageMagick from a PAM whose columns [from, to) hold one colour each, or
// alpha 0 where a colour is "none".
void WriteColumnsPng(const fs::path& png, int w, int h, std::initializer_list<std::pair<int, const char*>> columns) {
  std::string pam = "P7\nWIDTH " + std::to_string(w) + "\nHEIGHT " + std::to_string(h) +
                    "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  for (int y = 0; y < h; ++y) {
    int from = 0;
    for (const auto& [to, colour] : columns) {
      const bool none = std::string(colour) == "none";
      const unsigned rgb = none ? 0 : unsigned(std::stoul(colour + 1, nullptr, 16));
      for (int x = from; x < to; ++x)
        pam += {char(rgb >> 16), char(rgb >> 8 & 0xFF), char(rgb & 0xFF), char(none ? 0 : 255)};
      from = to;
    }
  }
  const fs::path in = png.parent_path() / (png.stem().string() + ".pam");
  ts::WriteBytes(in, Bytes(pam.begin(), pam.end()));
  std::string error;
  ASSERT_TRUE(ts::ConvertWithImageMagick(in, {}, "PNG32:" + png.string(), &error)) << error;
}

// Tile k of a sheet file, decoded.
IndexedImage SheetTile(const Bytes& file, size_t k) {
  MemoryImage image;
  SheetLayout layout;
  IndexedImage tile;
  std::string reason;
  EXPECT_TRUE(ReadMemoryImage(file, image, reason)) << reason;
  EXPECT_TRUE(ReadSheet(image.data, layout, reason)) << reason;
  const size_t n = layout.elements;
  EXPECT_TRUE(DecodeGetPutArray(std::span(image.data).subspan(2 * n * k, 2 * n), tile, reason)) << reason;
  return tile;
}

std::vector<uint8_t> LeftHalf(const IndexedImage& image) {
  std::vector<uint8_t> out;
  for (uint32_t y = 0; y < image.height; ++y)
    for (uint32_t x = 0; x < image.width / 2; ++x) out.push_back(image.At(x, y));
  return out;
}

// A 32x16 picture, its left half opaque in a colour between the display colours, its right half
// alpha 0: as a sheet of two 16x16 tiles, tile 1 is colour 0 with mask 15 throughout (no speck
// of the left tile's dithering gets into it), and tile 0 is what the left half gives alone, as a
// sprite, and as the left half of the whole picture made a sprite.
TEST(QvlSheet, MasksHoldAndNoErrorCrossesATilesEdge) {
  ts::ScratchDir dir("qvl-sheet-masks");
  const std::vector<uint8_t> opaque(256, 0), clear(256, kMaskTransparent);
  for (const char* colour : {"#C00000", "#FF8000", "#FFA500", "#808080", "#C08040", "#3060C0", "#102030"})
    for (const char* dither : {"fs", "atkinson", "ordered8"}) {
      SCOPED_TRACE(std::string(colour) + " " + dither);
      WriteColumnsPng(dir / "two.png", 32, 16, {{16, colour}, {32, "none"}});
      WriteColumnsPng(dir / "one.png", 16, 16, {{16, colour}});
      const ts::RunResult sheet =
          Qvl({"sheet", "two.png", "TWO.QVL", "--tile", "16x16", "--mask", "TWOM.QVL", "--dither", dither}, dir.path);
      ASSERT_EQ(sheet.exitCode, 0) << ts::Describe(sheet);
      const Bytes tiles = ts::ReadBytes(dir / "TWO.QVL"), masks = ts::ReadBytes(dir / "TWOM.QVL");
      EXPECT_EQ(SheetTile(tiles, 1).pixels, opaque);
      EXPECT_EQ(SheetTile(masks, 1).pixels, clear);
      EXPECT_EQ(SheetTile(masks, 0).pixels, opaque);
      for (const char* in : {"one.png", "two.png"}) {
        const ts::RunResult sprite = Qvl({"sprite", in, "S.QVL", "M.QVL", "--dither", dither}, dir.path);
        ASSERT_EQ(sprite.exitCode, 0) << ts::Describe(sprite);
        const IndexedImage alone = Decoded(ts::ReadBytes(dir / "S.QVL"));
        EXPECT_EQ(SheetTile(tiles, 0).pixels, alone.width == 16 ? alone.pixels : LeftHalf(alone)) << in;
        if (alone.width == 32) {
          const IndexedImage mask = Decoded(ts::ReadBytes(dir / "M.QVL"));
          for (uint32_t y = 0; y < 16; ++y)
            for (uint32_t x = 16; x < 32; ++x) {
              EXPECT_EQ(alone.At(x, y), 0) << x << "," << y;
              EXPECT_EQ(mask.At(x, y), kMaskTransparent) << x << "," << y;
            }
        }
      }
    }
}

// A full screen whose right half is transparent: colour 0 there, as the black around a picture.
TEST(QvlScreen, TransparentPixelsAreColourZero) {
  ts::ScratchDir dir("qvl-screen-clear");
  WriteColumnsPng(dir / "half.png", 640, 480, {{320, "#C00000"}, {640, "none"}});
  const ts::RunResult run = Qvl({"screen", "half.png", "HALF", "--planes"}, dir.path);
  ASSERT_EQ(run.exitCode, 0) << ts::Describe(run);
  for (int p = 0; p < 4; ++p) {
    MemoryImage plane;
    std::string reason;
    const Bytes file = ts::ReadBytes(dir / ("HALF.PL" + std::to_string(p)));
    ASSERT_TRUE(ReadMemoryImage(file, plane, reason)) << reason;
    ASSERT_EQ(plane.data.size(), 80u * 480);
    size_t set = 0;
    for (size_t y = 0; y < 480; ++y)
      for (size_t b = 40; b < 80; ++b) set += plane.data[y * 80 + b] != 0;
    EXPECT_EQ(set, 0u) << "plane " << p;
  }
}

// Every screen's rows follow the shape of its pixels, and --keep-pixels keeps them one to one
// on the screens the toolbox writes itself too: SCREEN 7 and 13 have pixels 6/5 as tall as wide,
// SCREEN 2 12/5 (SCREEN 9 as qvl sprite shows above).
TEST(QvlPrep, EveryScreensPixelShapeSetsTheRowsAndKeepPixelsKeepsThem) {
  ts::ScratchDir dir("qvl-aspect-screens");
  ts::WritePpm(dir / "in.ppm", ts::PatternPicture(32, 16));
  struct Case {
    const char* screen;
    uint32_t height, keptHeight;
  };
  for (const Case& c : {Case{"13", 13, 16}, Case{"7", 13, 16}, Case{"2", 7, 16}}) {
    for (const bool keep : {false, true}) {
      SCOPED_TRACE(std::string("SCREEN ") + c.screen + (keep ? " keeping pixels" : ""));
      std::vector<std::string> args{"prep", "in.ppm", "OUT.QVL", "--screen", c.screen};
      if (keep) args.push_back("--keep-pixels");
      const ts::RunResult run = Qvl(args, dir.path);
      ASSERT_EQ(run.exitCode, 0) << ts::Describe(run);
      EXPECT_THAT(run.out, HasSubstr("32 x " + std::to_string(keep ? c.keptHeight : c.height))) << run.out;
    }
  }
}

// 4 x 3 whole tiles of 17 x 9 and a partial column and row: twelve tiles, each at element k x n
// holding the converter's bytes of that tile with colour 0 where it is transparent; the masks in
// the same order; --count takes fewer.

// holding the converter's bytes of that tile; the masks in the same order; --count takes fewer.
// --first K with --count N gives the tiles K to K+N-1 of the whole sheet, masks alike, and the
// report says which dialects' programs hold a sheet and how to split one that is too large.
TEST(QvlSheet, FirstAndCountSplitASheetAndTheReportNamesTheDialects) {
  ts::ScratchDir dir("qvl-sheet");
  ts::WritePpm(dir / "in.ppm", ts::PatternPicture(64, 48, 6));  // 8 x 6 tiles of 8 x 8
  ASSERT_EQ(Qvl({"sheet", "in.ppm", "ALL.QVL", "--tile", "8x8", "--mask", "ALLM.QVL"}, dir.path).exitCode, 0);
  const struct {
    uint32_t first, count;
  } kParts[] = {{0, 5}, {5, 20}, {25, 23}, {47, 1}, {40, 100}};
  MemoryImage whole, wholeMasks;
  const Bytes all = ts::ReadBytes(dir / "ALL.QVL"), allMasks = ts::ReadBytes(dir / "ALLM.QVL");
  std::string reason;
  ASSERT_TRUE(ReadMemoryImage(all, whole, reason)) << reason;
  ASSERT_TRUE(ReadMemoryImage(allMasks, wholeMasks, reason)) << reason;
  const size_t tileBytes = 4 + 4 * 8 * 1;
  for (const auto& p : kParts) {
    SCOPED_TRACE(std::to_string(p.first) + "+" + std::to_string(p.count));
    const ts::RunResult r = Qvl({"sheet", "in.ppm", "PART.QVL", "--tile", "8x8", "--first", std::to_string(p.first),
                                 "--count", std::to_string(p.count), "--mask", "PARTM.QVL"},
                                dir.path);
    ASSERT_EQ(r.exitCode, 0) << ts::Describe(r);
    const size_t taken = std::min<size_t>(p.count, 48 - p.first);
    MemoryImage part, masks;
    const Bytes partBytes = ts::ReadBytes(dir / "PART.QVL"), maskBytes = ts::ReadBytes(dir / "PARTM.QVL");
    ASSERT_TRUE(ReadMemoryImage(partBytes, part, reason)) << reason;
    ASSERT_TRUE(ReadMemoryImage(maskBytes, masks, reason)) << reason;
    EXPECT_EQ(Bytes(part.data.begin(), part.data.end()),
              Bytes(whole.data.begin() + ptrdiff_t(p.first * tileBytes),
                    whole.data.begin() + ptrdiff_t((p.first + taken) * tileBytes)));
    EXPECT_EQ(Bytes(masks.data.begin(), masks.data.end()),
              Bytes(wholeMasks.data.begin() + ptrdiff_t(p.first * tileBytes),
                    wholeMasks.data.begin() + ptrdiff_t((p.first + taken) * tileBytes)));
    EXPECT_THAT(r.out, HasSubstr("fits the programs of QBasic, GW-BASIC, PC-BASIC\n"));
  }
  const ts::RunResult past = Qvl({"sheet", "in.ppm", "PART.QVL", "--tile", "8x8", "--first", "48"}, dir.path);
  EXPECT_EQ(past.exitCode, 1) << ts::Describe(past);
  EXPECT_THAT(past.err, HasSubstr("hold 48 whole tiles, none from tile 48 on"));

  // 127 tiles of 32 x 32 (516 bytes each): one file, but more than PC-BASIC's arrays hold
  // beside the tile its program copies out.
  ts::WritePpm(dir / "big.ppm", ts::PatternPicture(32 * 127, 32, 7));
  const ts::RunResult big = Qvl({"sheet", "big.ppm", "BIG.QVL", "--tile", "32x32"}, dir.path);
  ASSERT_EQ(big.exitCode, 0) << ts::Describe(big);
  EXPECT_THAT(big.out, HasSubstr("127 tiles of 32 x 32, 258 elements each, 65532 array bytes, DIM A%(32765)"));
  EXPECT_THAT(big.out, HasSubstr("fits the programs of QBasic, GW-BASIC; not PC-BASIC, whose arrays hold about "
                                 "60,000 (59,204 measured to work) bytes: 113 tiles; --count 113 and then --first "
                                 "113 split the sheet"));
  const ts::RunResult tooMany = Qvl({"sheet", "big.ppm", "BIG.QVL", "--tile", "16x8"}, dir.path);
  EXPECT_EQ(tooMany.exitCode, 1) << ts::Describe(tooMany);
  EXPECT_THAT(tooMany.err, HasSubstr("one file holds at most 65,535: 963 tiles; --count 963 and then --first 963"));
}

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
    // Colour 0 where the tile is transparent (display colour 4, Windows colour 1), as in a sprite.
    const Bytes own = ConvertersFile(dir, "TILE", Recoloured(tile, 1, 0));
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
  const ts::RunResult five =
      Qvl({"sheet", "IN.BMP", "FIVE.QVL", "--tile", "17x9", "--count", "5", "--transparent", "4"}, dir.path);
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
      // BSAVE's closing 1Ah after the data: PC-BASIC's BLOAD would take a last data byte of 1Ah
      // for the end of the file.
      ASSERT_EQ(files.back().size(), 7u + 80u * uint32_t(c.height) + 1u);
      EXPECT_EQ(files.back().back(), 0x1A);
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
