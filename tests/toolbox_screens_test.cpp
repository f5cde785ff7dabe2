// qvl prep --screen 1, 2, 7, 8 and 13 and the commands that read what it writes: the size each
// screen's pixel aspect asks for, the colours each screen takes (SCREEN 1's palette and
// background chosen for the picture, SCREEN 13's default and own 256), the colour file beside
// the image file, qvl png's pixels and colours, qvl info's report, and the refusals.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "formats/memory_image.h"
#include "formats/screen_arrays.h"
#include "formats/screen_colours.h"
#include "formats/screen_palette.h"
#include "formats/sheet.h"
#include "tests/test_support.h"

using testing::HasSubstr;

namespace ts = test_support;
namespace fs = std::filesystem;

namespace {

ts::RunResult Qvl(const std::vector<std::string>& args, const fs::path& dir) {
  ts::RunResult r = ts::RunCommand(QVL_BINARY, args, dir, 300);
  EXPECT_FALSE(ts::HasSanitizerReport(r.err)) << r.err;
  return r;
}

ts::Picture Bands(int w, int h) { return ts::RedToBlueWithYellowBlock(w, h); }

ts::Picture Flat(int w, int h, std::vector<ts::Rgb> stripes) {
  ts::Picture p{w, h, {}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.pixels.push_back(stripes[size_t(x * int(stripes.size()) / w)]);
  return p;
}

IndexedImage Attributes(const fs::path& file, int screen) {
  const std::vector<uint8_t> bytes = ts::ReadBytes(file);
  MemoryImage image;
  std::string reason;
  IndexedImage out;
  EXPECT_TRUE(ReadMemoryImage(bytes, image, reason)) << reason;
  EXPECT_TRUE(DecodeScreenArray(*ScreenLayoutNumbered(screen), image.data, out, reason)) << reason;
  return out;
}

class Screens : public ::testing::Test {
 protected:
  ts::ScratchDir dir_{"qvlscreens"};
};

TEST_F(Screens, PrepSizesEachScreenForItsPixelsAndKeepsToItsAttributes) {
  ts::WritePpm(dir_ / "wide.ppm", Bands(400, 300));
  ts::WritePpm(dir_ / "small.ppm", Bands(64, 48));
  struct Case {
    std::string in;
    int screen;
    std::vector<std::string> options;
    uint32_t width, height;
  };
  // A 4:3 picture fills 320x200 (pixels 1.2 times as tall as wide); at 640x200 (2.4) it keeps
  // its own 400 columns and takes 125 rows; a small one keeps its width; --fit's box holds.
  const Case cases[] = {
      {"wide.ppm", 1, {}, 320, 200},  {"wide.ppm", 2, {}, 400, 125},   {"wide.ppm", 7, {}, 320, 200},
      {"wide.ppm", 8, {}, 400, 125},  {"wide.ppm", 13, {}, 320, 200},  {"small.ppm", 13, {}, 64, 40},
      {"small.ppm", 8, {}, 64, 20},   {"wide.ppm", 2, {"--fit", "100x100"}, 100, 31},
      {"wide.ppm", 7, {"--size", "17x9"}, 17, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("SCREEN " + std::to_string(c.screen) + " of " + c.in);
    std::vector<std::string> args = {"prep", c.in, "OUT.QVL", "--screen", std::to_string(c.screen)};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ts::RunResult r = Qvl(args, dir_.path);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("SCREEN " + std::to_string(c.screen)));
    const IndexedImage image = Attributes(dir_ / "OUT.QVL", c.screen);
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    const int colours = ScreenLayoutNumbered(c.screen)->colours;
    std::set<int> used(image.pixels.begin(), image.pixels.end());
    EXPECT_LT(*used.rbegin(), colours);
    EXPECT_GT(used.size(), 1u) << "dithered onto more than one attribute";
    EXPECT_EQ(fs::exists(dir_ / "OUT.PAL"), c.screen == 1 || c.screen == 13);
    fs::remove(dir_ / "OUT.PAL");
  }
}

// A picture of SCREEN 2, 7 or 8 has no colour file; one an earlier picture of the same name left
// beside it (any screen's) would be read as the new picture's colours, so prep takes it away.
// A file of that name that is no colour file stays.
TEST_F(Screens, PrepTakesAwayTheColoursAnEarlierPictureOfTheNameLeft) {
  ts::WritePpm(dir_ / "p.ppm", Bands(64, 48));
  const std::vector<uint8_t> notColours = {'N', 'O', 'T', 'E', 'S', '\n'};
  struct Case {
    std::string before;  // a screen number, "9-palette", or "notes"
    int screen;
    bool kept;
  };
  const Case cases[] = {
      {"1", 7, false}, {"13", 2, false}, {"13", 8, false}, {"1", 2, false}, {"9-palette", 7, false},
      {"notes", 8, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before + " then SCREEN " + std::to_string(c.screen));
    fs::remove(dir_ / "X.PAL");
    if (c.before == "9-palette")
      ts::WriteBytes(dir_ / "X.PAL", EncodePaletteFile(DefaultScreenPalette(9)));
    else if (c.before == "notes")
      ts::WriteBytes(dir_ / "X.PAL", notColours);
    else
      ASSERT_EQ(Qvl({"prep", "p.ppm", "X.QVL", "--screen", c.before, "--force"}, dir_.path).exitCode, 0);
    ASSERT_TRUE(fs::exists(dir_ / "X.PAL"));
    const std::string s = std::to_string(c.screen);
    const ts::RunResult r = Qvl({"prep", "p.ppm", "X.QVL", "--screen", s, "--force"}, dir_.path);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(fs::exists(dir_ / "X.PAL"), c.kept);
    if (c.kept) {
      EXPECT_EQ(ts::ReadBytes(dir_ / "X.PAL"), notColours);
      continue;
    }
    // The program of the new picture is its screen's, with no colours of the old one.
    const ts::RunResult b = Qvl({"basic", "X.QVL", "--dialect", "pcbasic", "--screen", s}, dir_.path);
    ASSERT_EQ(b.exitCode, 0) << b.err;
    EXPECT_THAT(b.out, HasSubstr("SCREEN " + s));
    EXPECT_THAT(b.out, testing::Not(HasSubstr("COLOR ")));
  }
}

TEST_F(Screens, ScreenOneTakesThePaletteAndBackgroundThatShowThePicture) {
  struct Case {
    std::vector<ts::Rgb> stripes;
    std::vector<std::string> options;
    CgaColours chosen;  // background -1: any
  };
  const ts::Rgb green{0x55, 0xFF, 0x55}, red{0xFF, 0x55, 0x55}, yellow{0xFF, 0xFF, 0x55}, cyan{0x55, 0xFF, 0xFF},
      magenta{0xFF, 0x55, 0xFF}, white{255, 255, 255}, blue{0, 0, 0xAA}, brown{0xAA, 0x55, 0};
  const Case cases[] = {
      {{green, red, yellow, brown}, {}, {0, 6}},
      {{cyan, magenta, white, blue}, {}, {1, 1}},
      {{cyan, magenta, white, blue}, {"--cga-palette", "0"}, {0, -1}},
      {{cyan, magenta, white, blue}, {"--background", "0"}, {1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options));
    ts::WritePpm(dir_ / "flat.ppm", Flat(64, 40, c.stripes));
    std::vector<std::string> args = {"prep", "flat.ppm", "C.QVL", "--screen", "1", "--size", "64x40"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ts::RunResult r = Qvl(args, dir_.path);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ScreenColours colours;
    std::string reason;
    ASSERT_TRUE(DecodeColourFile(ts::ReadBytes(dir_ / "C.PAL"), colours, reason)) << reason;
    EXPECT_EQ(colours.screen, 1);
    EXPECT_EQ(colours.cga.palette, c.chosen.palette);
    if (c.chosen.background >= 0) {
      EXPECT_EQ(colours.cga.background, c.chosen.background);
    }
    // The picture's exact colours: every stripe one attribute, the one that shows that colour.
    if (c.options.empty()) {
      const IndexedImage image = Attributes(dir_ / "C.QVL", 1);
      const std::array<uint8_t, 4> shown = CgaDisplayColours(colours.cga);
      for (size_t s = 0; s < 4; ++s) EXPECT_EQ(image.At(uint32_t(s * 16 + 8), 20), s == 3 ? 0 : s + 1) << s;
      EXPECT_EQ(shown[0], c.chosen.background);
    }
  }
}

TEST_F(Screens, ScreenThirteenShowsTheDefaultOrItsOwnColoursExactly) {
  // Pure red is entry 40 of the default 256; the other stripes are none of them.
  ts::WritePpm(dir_ / "red.ppm", Flat(40, 24, {{255, 0, 0}}));
  ASSERT_EQ(Qvl({"prep", "red.ppm", "R.QVL", "--screen", "13"}, dir_.path).exitCode, 0);
  for (uint8_t p : Attributes(dir_ / "R.QVL", 13).pixels) ASSERT_EQ(p, 40);

  const std::vector<ts::Rgb> own = {{0x9C, 0x34, 0x7D}, {0x21, 0x8A, 0x6D}, {0xE3, 0xC1, 0x49}};
  ts::WritePpm(dir_ / "own.ppm", Flat(60, 24, own));
  ASSERT_EQ(Qvl({"prep", "own.ppm", "O.QVL", "--screen", "13", "--palette", "own"}, dir_.path).exitCode, 0);
  ScreenColours colours;
  std::string reason;
  ASSERT_TRUE(DecodeColourFile(ts::ReadBytes(dir_ / "O.PAL"), colours, reason)) << reason;
  EXPECT_EQ(colours.dac[0], (std::array<uint8_t, 3>{0, 0, 0})) << "colour 0 stays black";
  const std::vector<Rgb> shown = ShownScreenColours(13, &colours);
  const IndexedImage image = Attributes(dir_ / "O.QVL", 13);
  for (size_t s = 0; s < own.size(); ++s) {
    const Rgb got = shown[image.At(uint32_t(s * 20 + 10), 10)];
    // Within the DAC's step of 255/63 of each channel.
    EXPECT_NEAR(got.r, own[s].r, 3) << s;
    EXPECT_NEAR(got.g, own[s].g, 3) << s;
    EXPECT_NEAR(got.b, own[s].b, 3) << s;
  }
}

TEST_F(Screens, PngAndInfoReadEveryLayout) {
  ts::WritePpm(dir_ / "wide.ppm", Bands(120, 90));
  for (const int screen : {1, 2, 7, 8, 13}) {
    SCOPED_TRACE("SCREEN " + std::to_string(screen));
    const std::string s = std::to_string(screen);
    ASSERT_EQ(Qvl({"prep", "wide.ppm", "P" + s + ".QVL", "--screen", s}, dir_.path).exitCode, 0);
    // SCREEN 2's bytes are also a SCREEN 1 and 13 picture, and no colour file says which.
    const std::vector<std::string> which = screen == 2 ? std::vector<std::string>{"--screen", "2"}
                                                       : std::vector<std::string>{};
    std::vector<std::string> png = {"png", "P" + s + ".QVL", "P" + s + ".PNG"};
    png.insert(png.end(), which.begin(), which.end());
    const ts::RunResult r = Qvl(png, dir_.path);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ts::Screenshot shot;
    ASSERT_TRUE(ts::ReadIndexedPng(dir_ / ("P" + s + ".PNG"), shot));
    const IndexedImage image = Attributes(dir_ / ("P" + s + ".QVL"), screen);
    EXPECT_EQ(uint32_t(shot.width), image.width);
    EXPECT_EQ(shot.pixels, image.pixels);
    std::vector<std::string> info = {"info", "P" + s + ".QVL"};
    info.insert(info.end(), which.begin(), which.end());
    const ts::RunResult i = Qvl(info, dir_.path);
    ASSERT_EQ(i.exitCode, 0) << i.err;
    const std::string size = std::to_string(image.width) + " x " + std::to_string(image.height);
    EXPECT_THAT(i.out, HasSubstr(screen == 7 || screen == 8 ? "picture    " + size + " pixels"
                                                            : "SCREEN " + s + (screen < 10 ? "   " : "  ") + size));
  }
  const ts::RunResult unsaid = Qvl({"png", "P2.QVL", "X.PNG"}, dir_.path);
  EXPECT_EQ(unsaid.exitCode, 1);
  EXPECT_THAT(unsaid.err, HasSubstr("SCREEN 1 (60 x 38), SCREEN 2 (120 x 38) or SCREEN 13 (15 x 38)"));
  EXPECT_THAT(unsaid.err, HasSubstr("give --screen"));
  const ts::RunResult listed = Qvl({"info", "P2.QVL"}, dir_.path);
  EXPECT_EQ(listed.exitCode, 0);
  EXPECT_THAT(listed.out, HasSubstr("the bytes do not tell these screens apart"));
}

TEST_F(Screens, RefusalsSayWhatEachScreenTakes) {
  ts::WritePpm(dir_ / "p.ppm", Bands(32, 24));
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"prep", "p.ppm", "A.QVL", "--screen", "7", "--palette", "own"}, "SCREEN 7 has fixed colours"},
      {{"prep", "p.ppm", "A.QVL", "--screen", "13", "--cga-palette", "1"}, "are for SCREEN 1"},
      {{"prep", "p.ppm", "A.BMP", "--cga-palette", "1"}, "are for SCREEN 1"},
      {{"prep", "p.ppm", "A.QVL", "--screen", "1", "--cga-palette", "2"}, "--cga-palette takes 0 or 1"},
      {{"prep", "p.ppm", "A.QVL", "--screen", "1", "--background", "16"}, "display colour 0 to 15"},
      {{"prep", "p.ppm", "A.QVL", "--screen", "8", "--size", "641x10"}, "larger than SCREEN 8 (640x200)"},
      {{"prep", "p.ppm", "A.QVL", "--screen", "2", "--transparent", "0"}, "--transparent is for SCREEN 9 and 12"},
      {{"sheet", "p.ppm", "S.QVL", "--tile", "8x8", "--screen", "13", "--transparent", "256"}, "0 to 15"},
      {{"sheet", "p.ppm", "S.QVL", "--tile", "8x8", "--screen", "1", "--transparent", "4"}, "attributes 0 to 3"},
      {{"sheet", "p.ppm", "S.QVL", "--tile", "321x8", "--screen", "7"}, "larger than SCREEN 7 (320x200)"},
      {{"sheet", "p.ppm", "S.QVL", "--tile", "8x8", "--screen", "8", "--background", "1"}, "are for SCREEN 1"},
      {{"sheet", "p.ppm", "p.ppm", "S.QVL", "--screen", "2", "--first", "1"}, "--first is for the tiles --tile cuts"},
      {{"sheet", "p.ppm", "S.QVL", "--tile", "8x8", "--screen", "7", "--palette", "own"}, "SCREEN 7 has fixed"},
      {{"png", "A.QVL", "A.PNG", "--screen", "3"}, "--screen takes 1, 2, 7, 8, 9, 12 or 13"},
  };
  for (const Case& c : cases) {
    const ts::RunResult r = Qvl(c.args, dir_.path);
    EXPECT_EQ(r.exitCode, 2) << testing::PrintToString(c.args);
    EXPECT_THAT(r.err, HasSubstr(c.message)) << testing::PrintToString(c.args);
  }
  EXPECT_FALSE(fs::exists(dir_ / "A.QVL"));
  // The name must say it is an image file.
  const ts::RunResult named = Qvl({"prep", "p.ppm", "A.BMP", "--screen", "13"}, dir_.path);
  EXPECT_EQ(named.exitCode, 1);
  EXPECT_FALSE(fs::exists(dir_ / "A.BMP"));
}

}  // namespace

namespace {

class ScreenPrograms : public ::testing::Test {
 protected:
  ts::ScratchDir dir_{"qvlscreenbasic"};
};

TEST_F(ScreenPrograms, EachScreenAndDialectLoadsAndShowsItsOwnWay) {
  ts::WritePpm(dir_ / "p.ppm", Bands(96, 72));
  for (const std::string s : {"1", "2", "7", "8", "13"})
    ASSERT_EQ(Qvl({"prep", "p.ppm", "P" + s + ".QVL", "--screen", s}, dir_.path).exitCode, 0) << s;
  ASSERT_EQ(Qvl({"prep", "p.ppm", "OWN.QVL", "--screen", "13", "--palette", "own"}, dir_.path).exitCode, 0);
  struct Case {
    std::string file;
    std::string dialect;
    std::vector<std::string> options;
    std::vector<std::string> lines;  // each in the program
    std::vector<std::string> absent;
  };
  const std::string bload = "BLOAD \"";
  const Case cases[] = {
      // The colour file says SCREEN 1 and its palette; COLOR sets both before the PUT.
      {"P1.QVL", "pcbasic", {}, {"SCREEN 1", "COLOR ", "F$ = \"P1.QVL\"", "OPEN \"R\", #1, F$", "PUT (X, Y), A%, PSET"}, {bload}},
      {"P1.QVL", "gwbasic", {}, {"SCREEN 1", "F$ = \"P1.QVL\": DEF SEG: BLOAD F$, VARPTR(A%(0))"}, {"OPEN \"R\""}},
      {"P1.QVL", "qbasic", {}, {"SCREEN 1", "DEF SEG = VARSEG(A%(0))", "PUT (X, Y), A%(0), PSET"}, {}},
      // SCREEN 2's bytes say nothing of their screen: --screen does.
      {"P2.QVL", "pcbasic", {"--screen", "2"}, {"SCREEN 2", "OPEN \"R\""}, {"COLOR", "PALETTE"}},
      {"P7.QVL", "pcbasic", {"--screen", "7"}, {"SCREEN 7"}, {"PALETTE"}},
      {"P8.QVL", "gwbasic", {"--screen", "8"}, {"SCREEN 8"}, {"PALETTE"}},
      {"P13.QVL", "qbasic", {}, {"SCREEN 13", "DIM A%(", "PUT (X, Y), A%(0), PSET"}, {"PALETTE", "DATA"}},
      {"OWN.QVL", "qbasic", {}, {"SCREEN 13", "PALETTE I%, R% + 256& * G% + 65536 * B%", "DATA 0,0,0,"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " " + c.dialect);
    std::vector<std::string> args = {"basic", c.file, "--dialect", c.dialect};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ts::RunResult r = Qvl(args, dir_.path);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const std::string& line : c.lines) EXPECT_THAT(r.out, HasSubstr(line));
    for (const std::string& line : c.absent) EXPECT_THAT(r.out, testing::Not(HasSubstr(line)));
  }
  // The DATA lines hold the colour file's 256 colours in order: 768 values.
  const ts::RunResult own = Qvl({"basic", "OWN.QVL"}, dir_.path);
  ScreenColours colours;
  std::string reason;
  ASSERT_TRUE(DecodeColourFile(ts::ReadBytes(dir_ / "OWN.PAL"), colours, reason)) << reason;
  std::vector<int> values;
  for (size_t at = own.out.find("DATA "); at != std::string::npos; at = own.out.find("DATA ", at + 1)) {
    std::string line = own.out.substr(at + 5, own.out.find('\r', at) - at - 5);
    for (size_t from = 0; from <= line.size();) {
      const size_t comma = std::min(line.find(',', from), line.size());
      values.push_back(std::stoi(line.substr(from, comma - from)));
      from = comma + 1;
    }
  }
  ASSERT_EQ(values.size(), 768u);
  for (size_t n = 0; n < 256; ++n)
    for (size_t k = 0; k < 3; ++k) ASSERT_EQ(values[n * 3 + k], colours.dac[n][k]) << n;
}

// PC-BASIC's program of a SCREEN 7 or 8 picture BLOADs the four plane files qvl basic writes beside
// the image file into the screen's page 1 (A200h, A400h), GETs the picture there and PUTs it on
// page 0; the files hold the picture at the page's top-left corner, the page's width a line, and
// nothing else. The dialects that BLOAD into an array get no plane files.
TEST_F(ScreenPrograms, PcBasicLoadsSevenAndEightThroughTheirHiddenPage) {
  ts::WritePpm(dir_ / "p.ppm", Bands(93, 72));
  struct Case {
    std::string screen, dialect, at;
    uint16_t segment;  // 0: not through the page
    uint32_t lineBytes;
  };
  const Case cases[] = {
      {"7", "pcbasic", "13,7", 0xA200, 40},
      {"8", "pcbasic", "547,170", 0xA400, 80},  // the bottom right corner
      {"7", "gwbasic", "13,7", 0, 0},
      {"8", "qbasic", "21,11", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("SCREEN " + c.screen + " " + c.dialect);
    const std::string name = "P" + c.screen;
    ASSERT_EQ(Qvl({"prep", "p.ppm", name + ".QVL", "--screen", c.screen}, dir_.path).exitCode, 0);
    for (int p = 0; p < 4; ++p) fs::remove(dir_ / (name + ".PG" + std::to_string(p)));
    const ts::RunResult r =
        Qvl({"basic", name + ".QVL", "--dialect", c.dialect, "--screen", c.screen, "--at", c.at}, dir_.path);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string page = "SCREEN " + c.screen + ", , 1, 0";
    if (c.segment == 0) {
      EXPECT_FALSE(fs::exists(dir_ / (name + ".PG0")));
      EXPECT_THAT(r.out, testing::Not(HasSubstr(page)));
      continue;
    }
    char seg[32];
    std::snprintf(seg, sizeof seg, "DEF SEG = &H%X", unsigned(c.segment));
    for (const std::string& line :
         {std::string(seg), "F$ = \"" + name + ".PG3\": OUT &H3C4, 2: OUT &H3C5, 8: BLOAD F$, 0", page,
          "SCREEN " + c.screen + ", , 0, 0: PUT (X, Y + P), A, PSET", "X = " + c.at.substr(0, c.at.find(','))})
      EXPECT_THAT(r.out, HasSubstr(line));
    EXPECT_THAT(r.out, testing::Not(HasSubstr("OPEN \"R\"")));
    const IndexedImage picture = Attributes(dir_ / (name + ".QVL"), std::stoi(c.screen));
    std::vector<std::vector<uint8_t>> planes;
    for (int p = 0; p < 4; ++p) {
      const std::vector<uint8_t> bytes = ts::ReadBytes(dir_ / (name + ".PG" + std::to_string(p)));
      MemoryImage image;
      std::string reason;
      ASSERT_TRUE(ReadMemoryImage(bytes, image, reason)) << reason;
      EXPECT_EQ(image.header.segment, c.segment);
      ASSERT_EQ(image.data.size(), size_t(picture.height) * c.lineBytes);
      planes.emplace_back(image.data.begin(), image.data.end());
    }
    for (uint32_t y = 0; y < picture.height; ++y)
      for (uint32_t x = 0; x < c.lineBytes * 8; ++x) {
        int colour = 0;
        for (int p = 0; p < 4; ++p)
          colour |= (planes[size_t(p)][y * c.lineBytes + x / 8] >> (7 - x % 8) & 1) << p;
        ASSERT_EQ(colour, x < picture.width ? picture.At(x, y) : 0) << x << "," << y;
      }
  }
}

// A sprite with a transparent left third and an opaque rest of bands, as RGBA in a PAM.
void WriteHalfClearPam(const fs::path& file, int w, int h) {
  std::string bytes = "P7\nWIDTH " + std::to_string(w) + "\nHEIGHT " + std::to_string(h) +
                      "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  const ts::Picture bands = Bands(w, h);
  for (int p = 0; p < w * h; ++p) {
    const ts::Rgb c = bands.pixels[size_t(p)];
    bytes += {char(c.r), char(c.g), char(c.b), char(p % w < w / 3 ? 0 : 255)};
  }
  ts::WriteBytes(file, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// qvl sprite --screen N writes both arrays in the screen's layout: the mask every bit of a pixel
// where the picture is transparent and 0 elsewhere, the sprite 0 there; qvl basic draws them
// through the mask over stripes in the screen's own colours.
TEST_F(ScreenPrograms, SpritesOfEveryScreenAndTheirPrograms) {
  WriteHalfClearPam(dir_ / "s.pam", 48, 36);
  struct Case {
    int screen;
    std::string dialect;
    uint8_t clear;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {1, "pcbasic", 3, {"SCREEN 1: CLS", "COLOR ", "MOD 4, BF", "PUT (", ", M%, AND: PUT ("}},
      {2, "gwbasic", 1, {"SCREEN 2: CLS", "LINE (X%, 0)-(X% + 2, 199), (X% \\ 3) MOD 2, BF"}},
      // PC-BASIC takes SCREEN 7's sprite and mask from the plane files it BLOADs into page 1.
      {7, "pcbasic", 15, {"DEF SEG = &HA200", "F$ = \"S7.PG0\"", "F$ = \"M7.PG3\"", "SCREEN 7, , 1, 0: GET (0, 0)-(47, ",
                          "), M%: SCREEN 7, , 0, 0", "TO 319 STEP 3", "MOD 16, BF"}},
      {8, "qbasic", 15, {"SCREEN 8: CLS", "TO 639 STEP 3", "M%(0), AND: PUT"}},
      {13, "qbasic", 255, {"SCREEN 13: CLS", "DIM S%(", "S%(0), OR"}},
  };
  for (const Case& c : cases) {
    const std::string s = std::to_string(c.screen);
    SCOPED_TRACE("SCREEN " + s);
    const ts::RunResult r = Qvl({"sprite", "s.pam", "S" + s + ".QVL", "M" + s + ".QVL", "--screen", s}, dir_.path);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const IndexedImage sprite = Attributes(dir_ / ("S" + s + ".QVL"), c.screen);
    const IndexedImage mask = Attributes(dir_ / ("M" + s + ".QVL"), c.screen);
    ASSERT_EQ(sprite.width, 48u);
    ASSERT_EQ(mask.width, sprite.width);
    ASSERT_EQ(mask.height, sprite.height);
    std::set<int> opaque;
    for (size_t p = 0; p < sprite.pixels.size(); ++p) {
      const bool clear = p % 48 < 16;
      ASSERT_EQ(mask.pixels[p], clear ? c.clear : 0) << p;
      if (clear) {
        ASSERT_EQ(sprite.pixels[p], 0) << p;
      } else {
        opaque.insert(sprite.pixels[p]);
      }
    }
    EXPECT_GT(opaque.size(), 1u);
    std::vector<std::string> args = {"basic", "S" + s + ".QVL", "--sprite", "M" + s + ".QVL", "--dialect",
                                     c.dialect, "--screen", s};
    const ts::RunResult b = Qvl(args, dir_.path);
    ASSERT_EQ(b.exitCode, 0) << b.err;
    const bool page = fs::exists(dir_ / ("S" + s + ".PG0"));
    EXPECT_EQ(page, c.screen == 7);
    for (const std::string& name : {"S" + s, "M" + s}) {
      EXPECT_THAT(b.out, HasSubstr("\"" + name + (page ? ".PG1" : ".QVL") + "\""));
      EXPECT_EQ(fs::exists(dir_ / (name + ".PG3")), page);
    }
    EXPECT_EQ(b.out.find("OPEN \"R\"") == std::string::npos, page || c.dialect != "pcbasic");
    for (const std::string& line : c.lines) EXPECT_THAT(b.out, HasSubstr(line));
  }
  // Refusals: a dialect without the screen, an attribute the screen lacks, SCREEN 1's options elsewhere.
  const ts::RunResult noScreen = Qvl({"basic", "S13.QVL", "--sprite", "M13.QVL", "--dialect", "gwbasic"}, dir_.path);
  EXPECT_EQ(noScreen.exitCode, 2);
  EXPECT_THAT(noScreen.err, HasSubstr("no SCREEN 13"));
  const ts::RunResult attribute =
      Qvl({"sprite", "s.pam", "A.QVL", "B.QVL", "--screen", "1", "--transparent", "5"}, dir_.path);
  EXPECT_EQ(attribute.exitCode, 2);
  EXPECT_THAT(attribute.err, HasSubstr("SCREEN 1 has attributes 0 to 3"));
  const ts::RunResult cga = Qvl({"sprite", "s.pam", "A.QVL", "B.QVL", "--screen", "7", "--background", "1"}, dir_.path);
  EXPECT_EQ(cga.exitCode, 2);
  EXPECT_FALSE(fs::exists(dir_ / "A.QVL"));
}

TEST_F(ScreenPrograms, RefusesAScreenTheDialectLacksAndAnUnsaidPackedScreen) {
  ts::WritePpm(dir_ / "p.ppm", Bands(96, 72));
  ASSERT_EQ(Qvl({"prep", "p.ppm", "P13.QVL", "--screen", "13"}, dir_.path).exitCode, 0);
  ASSERT_EQ(Qvl({"prep", "p.ppm", "P2.QVL", "--screen", "2"}, dir_.path).exitCode, 0);
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string message;
  };
  const Case cases[] = {
      {{"basic", "P13.QVL", "--dialect", "gwbasic"}, 2, "GW-BASIC has no SCREEN 13: use --dialect qbasic"},
      {{"basic", "P13.QVL", "--dialect", "pcbasic"}, 2, "PC-BASIC has no SCREEN 13"},
      {{"basic", "P2.QVL"}, 1, "give --screen"},
      {{"basic", "P13.QVL", "--at", "300,0"}, 2, "would reach past the screen's edge; it fits at x 0 to 224"},
      {{"basic", "P2.QVL", "--screen", "3"}, 2, "--screen takes 1, 2, 7, 8, 9, 12 or 13"},
  };
  for (const Case& c : cases) {
    const ts::RunResult r = Qvl(c.args, dir_.path);
    EXPECT_EQ(r.exitCode, c.exitCode) << testing::PrintToString(c.args);
    EXPECT_THAT(r.err, HasSubstr(c.message)) << testing::PrintToString(c.args);
    EXPECT_TRUE(r.out.empty());
  }
}

}  // namespace

namespace {

class ScreenBuild : public ::testing::Test {
 protected:
  ts::ScratchDir dir_{"qvlscreenbuild"};
};

TEST_F(ScreenBuild, OneStepMakesTheFilesOfEveryScreen) {
  ts::WritePpm(dir_ / "cat.ppm", Bands(96, 72));
  struct Case {
    std::string screen, dialect;
    bool colourFile;
  };
  for (const Case& c : {Case{"1", "pcbasic", true}, Case{"2", "gwbasic", false}, Case{"7", "pcbasic", false},
                        Case{"8", "qbasic", false}, Case{"13", "qbasic", true}}) {
    SCOPED_TRACE("SCREEN " + c.screen);
    const std::string name = "CAT" + c.screen;
    const ts::RunResult r =
        Qvl({"build", "cat.ppm", "--screen", c.screen, "--dialect", c.dialect, "--name", name}, dir_.path);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / (name + ".BMP"))) << "the converter's bitmap is for SCREEN 9 and 12";
    EXPECT_EQ(fs::exists(dir_ / (name + ".PAL")), c.colourFile);
    const IndexedImage image = Attributes(dir_ / (name + ".QVL"), std::stoi(c.screen));
    EXPECT_EQ(image.width, 96u);
    const std::vector<uint8_t> program = ts::ReadBytes(dir_ / (name + ".BAS"));
    EXPECT_THAT(std::string(program.begin(), program.end()), HasSubstr("SCREEN " + c.screen));
  }
  struct Refusal {
    std::vector<std::string> args;
    std::string message;
  };
  for (const Refusal& c : {Refusal{{"build", "cat.ppm", "--screen", "13", "--sprite", "--dialect", "pcbasic"},
                                   "PC-BASIC have no SCREEN 13 (320x200): use SCREEN 9 or the qbasic dialect"},
                           Refusal{{"build", "cat.ppm", "--screen", "13", "--dialect", "gwbasic"},
                                   "GW-BASIC and PC-BASIC have no SCREEN 13"}}) {
    const ts::RunResult r = Qvl(c.args, dir_.path);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_THAT(r.err, HasSubstr(c.message));
  }
}

}  // namespace

namespace {

class ScreenSheets : public ::testing::Test {
 protected:
  ts::ScratchDir dir_{"qvlscreensheets"};
};

// RGBA as a PAM, a pixel from `at(x, y)`.
template <typename At>
void WritePam(const fs::path& file, int w, int h, At at) {
  std::string bytes = "P7\nWIDTH " + std::to_string(w) + "\nHEIGHT " + std::to_string(h) +
                      "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::array<uint8_t, 4> px = at(x, y);
      bytes.append(px.begin(), px.end());
    }
  ts::WriteBytes(file, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// The tiles of a sheet file, each decoded on the screen's layout.
std::vector<IndexedImage> Tiles(const fs::path& file, int screen) {
  const std::vector<uint8_t> bytes = ts::ReadBytes(file);
  MemoryImage image;
  std::string reason;
  EXPECT_TRUE(ReadMemoryImage(bytes, image, reason)) << reason;
  const ScreenLayout& layout = *ScreenLayoutNumbered(screen);
  SheetLayout sheet;
  std::vector<IndexedImage> tiles;
  if (!ReadScreenSheet(layout, image.data, sheet, reason)) {
    tiles.push_back(Attributes(file, screen));  // one tile: an array of its own
    return tiles;
  }
  for (uint32_t k = 0; k < sheet.pictures; ++k) {
    IndexedImage tile;
    EXPECT_TRUE(DecodeScreenArray(layout, image.data.subspan(size_t(k) * 2 * sheet.elements), tile, reason)) << reason;
    tiles.push_back(tile);
  }
  return tiles;
}

IndexedImage LeftColumns(const IndexedImage& image, uint32_t columns) {
  IndexedImage out{columns, image.height, {}};
  for (uint32_t y = 0; y < image.height; ++y)
    for (uint32_t x = 0; x < columns; ++x) out.pixels.push_back(image.pixels[size_t(y) * image.width + x]);
  return out;
}

// A 32x16 picture: its left half four opaque colours no screen shows exactly (each dithered),
// its right half of alpha 0. Every tile and sprite keeps the two apart: the transparent half is
// attribute 0 with every mask bit set, and the opaque half has exactly the attributes it has when
// made alone (no error of a transparent pixel reaches it). Tiles of an opaque picture are each
// the tile made alone; --first and --count take tiles out of the same cut.
TEST_F(ScreenSheets, EachTileIsDitheredOnItsOwnAndTransparentPixelsTakeNoError) {
  const std::array<std::array<uint8_t, 4>, 4> opaque = {
      {{0xC0, 0x00, 0x00, 255}, {0xFF, 0x80, 0x00, 255}, {0xFF, 0xA5, 0x00, 255}, {0x80, 0x80, 0x80, 255}}};
  const auto half = [&](int x, int y) {
    return x < 16 ? opaque[size_t((x / 4 + y / 4) % 4)] : std::array<uint8_t, 4>{0xFF, 0x80, 0x00, 0};
  };
  WritePam(dir_ / "half.pam", 32, 16, half);
  WritePam(dir_ / "left.pam", 16, 16, half);
  const ts::Picture bands = Bands(32, 16);
  ts::WritePpm(dir_ / "bands.ppm", bands);
  ts::Picture right{16, 16, {}};
  for (int y = 0; y < 16; ++y)
    for (int x = 16; x < 32; ++x) right.pixels.push_back(bands.At(x, y));
  ts::WritePpm(dir_ / "right.ppm", right);
  struct Case {
    int screen;
    std::vector<std::string> options;
    uint8_t clear;
    bool fixedColours;  // else chosen for the whole picture: a tile alone may get others
  };
  const Case cases[] = {
      {1, {"--cga-palette", "1", "--background", "0"}, 3, true}, {1, {}, 3, false}, {2, {}, 1, true},
      {7, {}, 15, true}, {8, {}, 15, true}, {13, {}, 255, true}, {13, {"--palette", "own"}, 255, false},
  };
  for (const Case& c : cases) {
    const std::string s = std::to_string(c.screen);
    SCOPED_TRACE("SCREEN " + s + " " + testing::PrintToString(c.options));
    const auto make = [&](std::vector<std::string> args) {
      args.insert(args.end(), {"--screen", s, "--force"});
      args.insert(args.end(), c.options.begin(), c.options.end());
      const ts::RunResult r = Qvl(args, dir_.path);
      EXPECT_EQ(r.exitCode, 0) << r.err;
      return r;
    };
    const ts::RunResult sheet = make({"sheet", "half.pam", "H.QVL", "--tile", "16x16", "--mask", "HM.QVL"});
    EXPECT_THAT(sheet.out, HasSubstr("2 SCREEN " + s + " tiles of 16 x 16"));
    make({"sheet", "left.pam", "L.QVL", "--tile", "16x16", "--mask", "LM.QVL"});
    const std::vector<IndexedImage> tiles = Tiles(dir_ / "H.QVL", c.screen), masks = Tiles(dir_ / "HM.QVL", c.screen);
    ASSERT_EQ(tiles.size(), 2u);
    ASSERT_EQ(masks.size(), 2u);
    EXPECT_EQ(tiles[1].pixels, std::vector<uint8_t>(256, 0));
    EXPECT_EQ(masks[1].pixels, std::vector<uint8_t>(256, c.clear));
    EXPECT_EQ(masks[0].pixels, std::vector<uint8_t>(256, 0));
    const IndexedImage alone = Tiles(dir_ / "L.QVL", c.screen)[0];
    EXPECT_EQ(tiles[0].pixels, alone.pixels) << "a transparent pixel passed on error";
    EXPECT_GT(std::set<uint8_t>(alone.pixels.begin(), alone.pixels.end()).size(), 1u) << "dithered";
    // A sprite (one picture, no tiles) keeps its transparent pixels apart the same way.
    make({"sprite", "half.pam", "S.QVL", "SM.QVL", "--size", "32x16"});
    make({"sprite", "left.pam", "T.QVL", "TM.QVL", "--size", "16x16"});
    const IndexedImage sprite = Attributes(dir_ / "S.QVL", c.screen);
    EXPECT_EQ(LeftColumns(sprite, 16).pixels, Attributes(dir_ / "T.QVL", c.screen).pixels);
    // Opaque tiles: tile 1 is the right half made alone; --first 1 --count 1 takes just it.
    make({"sheet", "bands.ppm", "B.QVL", "--tile", "16x16"});
    make({"sheet", "right.ppm", "R.QVL", "--tile", "16x16"});
    make({"sheet", "bands.ppm", "F.QVL", "--tile", "16x16", "--first", "1", "--count", "1"});
    const std::vector<IndexedImage> opaqueTiles = Tiles(dir_ / "B.QVL", c.screen);
    ASSERT_EQ(opaqueTiles.size(), 2u);
    // In rows of 16 x 8: --first 3 takes the second row's second tile, the same bytes.
    make({"sheet", "bands.ppm", "Q.QVL", "--tile", "16x8"});
    make({"sheet", "bands.ppm", "G.QVL", "--tile", "16x8", "--first", "3"});
    if (c.fixedColours) {
      EXPECT_EQ(opaqueTiles[1].pixels, Tiles(dir_ / "R.QVL", c.screen)[0].pixels);
      EXPECT_EQ(Tiles(dir_ / "Q.QVL", c.screen)[3].pixels, Tiles(dir_ / "G.QVL", c.screen)[0].pixels);
    }
    EXPECT_EQ(opaqueTiles[1].pixels, Tiles(dir_ / "F.QVL", c.screen)[0].pixels);
  }
}

// qvl basic of a sheet of each screen, in the forms of the sheets of SCREEN 9 and 12: QBasic
// PUTs each tile by element, GW-BASIC and PC-BASIC copy every tile into an array of its own
// once at load, or, where those would not fit PC-BASIC's arrays, before each PUT; the screen's
// colours are set; a missing file is named; qvl build makes both in one step.
TEST_F(ScreenSheets, ProgramsOfEveryScreenAndDialect) {
  ts::WritePpm(dir_ / "p.ppm", Bands(64, 40));
  ts::WritePpm(dir_ / "big.ppm", Bands(320, 200));
  for (const std::string s : {"1", "2", "7", "8", "13"})
    ASSERT_EQ(Qvl({"sheet", "p.ppm", "S" + s + ".QVL", "--tile", "16x20", "--mask", "M" + s + ".QVL", "--screen", s},
                  dir_.path)
                  .exitCode,
              0)
        << s;
  ASSERT_EQ(Qvl({"sheet", "p.ppm", "OWN.QVL", "--tile", "16x20", "--screen", "13", "--palette", "own"}, dir_.path)
                .exitCode,
            0);
  ASSERT_EQ(Qvl({"sheet", "big.ppm", "BIG.QVL", "--tile", "16x16", "--mask", "BIGM.QVL", "--screen", "7"}, dir_.path)
                .exitCode,
            0);
  ASSERT_EQ(Qvl({"sheet", "p.ppm", "TWO.QVL", "--tile", "16x16", "--count", "2", "--screen", "2"}, dir_.path).exitCode, 0);
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> lines, absent;
  };
  const std::string copied = "FOR Q% = 0 TO 41: T7%(Q%) = A%(294 + Q%): NEXT Q%";  // SCREEN 1: 42 elements a tile
  const Case cases[] = {
      {{"S1.QVL", "--sprite", "M1.QVL", "--dialect", "pcbasic"},
       {"SCREEN 1", "COLOR ", "OPEN F$ FOR INPUT AS #1: CLOSE #1: OPEN \"R\"", copied, "ERASE A%, B%",
        "MOD 4, BF", "PUT (5, 5), U0%, AND: PUT (5, 5), T0%, OR: PUT (24, 5), U1%, AND"},
       {"BLOAD"}},
      {{"S1.QVL", "--dialect", "gwbasic", "--at", "10,20"},
       {"DEF SEG: BLOAD F$, VARPTR(A%(0))", copied, "PUT (10, 20), T0%, PSET"}, {"OPEN \"R\"", "U0%"}},
      {{"S2.QVL", "--screen", "2", "--dialect", "qbasic"},
       {"SCREEN 2", "DEF SEG = VARSEG(A%(0))", "PUT (X%, Y%), A%(K% * 22), PSET"}, {"T0%", "COLOR"}},
      {{"S7.QVL", "--sprite", "M7.QVL", "--screen", "7", "--dialect", "qbasic"},
       {"SCREEN 7", "PUT (X%, Y%), B%(K% * 82), AND: PUT (X%, Y%), A%(K% * 82), OR", "MOD 16, BF"}, {"PALETTE"}},
      {{"S8.QVL", "--screen", "8", "--dialect", "pcbasic"}, {"SCREEN 8", "T7%(Q%) = A%(574 + Q%)"}, {"PALETTE"}},
      {{"S13.QVL", "--sprite", "M13.QVL"}, {"SCREEN 13", "A%(K% * 162), OR"}, {"PALETTE", "DATA"}},
      {{"OWN.QVL"}, {"SCREEN 13", "PALETTE I%, R% + 256& * G% + 65536 * B%", "DATA 0,0,0,"}, {}},
      // 240 tiles of 132 bytes do not fit PC-BASIC's arrays twice over: each copied before its PUT.
      {{"BIG.QVL", "--screen", "7", "--dialect", "pcbasic"},
       {"FOR Q% = 0 TO 65: T%(Q%) = A%(K% * 66 + Q%): NEXT Q%", "PUT (X%, Y%), T%, PSET", "K$ = INPUT$(1)"},
       {"T0%"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::vector<std::string> args = {"basic"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ts::RunResult r = Qvl(args, dir_.path);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const std::string& line : c.lines) EXPECT_THAT(r.out, HasSubstr(line));
    for (const std::string& line : c.absent) EXPECT_THAT(r.out, testing::Not(HasSubstr(line)));
    EXPECT_THAT(r.out, HasSubstr("\" not found\""));
  }
  struct Refusal {
    std::vector<std::string> args;
    int exitCode;
    std::string message;
  };
  const Refusal refusals[] = {
      {{"basic", "S13.QVL", "--dialect", "gwbasic"}, 2, "GW-BASIC has no SCREEN 13"},
      {{"basic", "S2.QVL"}, 1, "give --screen"},
      {{"basic", "S7.QVL", "--screen", "7", "--sprite", "M1.QVL"}, 1, "not a sheet of 8 masks of 16 x 20"},
      {{"basic", "S1.QVL", "--at", "310,0"}, 2, "would reach past the edge of SCREEN 1"},
      // Two SCREEN 2 tiles of 16 x 16 are shorter than a 16 x 16 picture of SCREEN 9: no array of theirs.
      {{"basic", "TWO.QVL", "--routine"}, 1, "an array of SCREEN 1, 2 or 13? give --screen N"},
      {{"basic", "BIG.QVL", "--sprite", "BIGM.QVL", "--screen", "7", "--dialect", "pcbasic"}, 1,
       "the program's arrays take 63624 bytes, PC-BASIC holds about 60,000"},
  };
  for (const Refusal& c : refusals) {
    const ts::RunResult r = Qvl(c.args, dir_.path);
    EXPECT_EQ(r.exitCode, c.exitCode) << testing::PrintToString(c.args);
    EXPECT_THAT(r.err, HasSubstr(c.message)) << testing::PrintToString(c.args);
  }
  // --routine: the loader alone, the tiles loaded as they are (never through SCREEN 9's page).
  const ts::RunResult routine1 = Qvl({"basic", "S1.QVL", "--sprite", "M1.QVL", "--routine", "--dialect", "pcbasic"},
                                     dir_.path);
  const ts::RunResult routine7 = Qvl({"basic", "S7.QVL", "--routine", "--screen", "7", "--dialect", "pcbasic"},
                                     dir_.path);
  const ts::RunResult routine13 = Qvl({"basic", "S13.QVL", "--routine"}, dir_.path);
  EXPECT_THAT(routine1.out, HasSubstr("DIM S17%(41), S1M7%(41): FOR S1Q% = 0 TO 41: S17%(S1Q%) = S1A%(294 + S1Q%)"));
  EXPECT_THAT(routine7.out, HasSubstr("S77%(S7Q%) = S7A%(574 + S7Q%)"));
  EXPECT_THAT(routine13.out, HasSubstr("then tile K: PUT (X, Y), S13(K * 162), PSET"));
  for (const ts::RunResult* r : {&routine1, &routine7}) EXPECT_THAT(r->out, testing::Not(HasSubstr("SCREEN 9")));
  EXPECT_FALSE(fs::exists(dir_ / "S7.PG0"));
  // qvl info gives the tile table again where the screen is known (the colour file, --screen).
  const ts::RunResult info1 = Qvl({"info", "S1.QVL"}, dir_.path);
  const ts::RunResult info7 = Qvl({"info", "S7.QVL", "--screen", "7"}, dir_.path);
  EXPECT_THAT(info1.out, HasSubstr("sheet      8 pictures of 16 x 20, 42 elements each"));
  EXPECT_THAT(info1.out, HasSubstr("7      294  PUT (x, y), A%(294), PSET"));
  EXPECT_THAT(info7.out, HasSubstr("sheet      8 pictures of 16 x 20, 82 elements each"));
  // An 8 x 8 picture of SCREEN 12 whose lines 2 and 5 hold just the bytes 08 00 08 00 reads as
  // three packed arrays of 8 x 8 too: a picture that fills its length exactly is the converter's.
  std::vector<uint8_t> icon = {0xFD, 0x00, 0x20, 0x00, 0x00, 36, 0, 8, 0, 8, 0};
  icon.resize(7 + 36, 0);
  for (size_t line : {2, 5}) icon[7 + 4 + line * 4] = icon[7 + 4 + line * 4 + 2] = 0x08;
  ts::WriteBytes(dir_ / "ICON.QVL", icon);
  const ts::RunResult iconProgram = Qvl({"basic", "ICON.QVL"}, dir_.path);
  EXPECT_EQ(iconProgram.exitCode, 0) << iconProgram.err;
  EXPECT_THAT(iconProgram.out, HasSubstr("SCREEN 12"));
  // One step: the sheet (and its colour file) and the program that shows it; a sprite likewise.
  for (const std::string& kind : {std::string("--sheet"), std::string("--sprite")}) {
    std::vector<std::string> args = {"build", "p.ppm", "--screen", "1", "--name", "ONE"};
    args.push_back(kind);
    if (kind == "--sheet") args.push_back("16x20");
    const ts::RunResult r = Qvl(args, dir_.path);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir_ / "ONE.PAL"));
    const std::vector<uint8_t> program = ts::ReadBytes(dir_ / "ONE.BAS");
    const std::string text(program.begin(), program.end());
    EXPECT_THAT(text, HasSubstr("SCREEN 1"));
    EXPECT_THAT(text, HasSubstr(kind == "--sheet" ? "PUT (24, 5), T1%, PSET" : "ONEM.QVL"));
  }
}

// The frames of an animation (a list here; an animated GIF the same) as a sheet of the screen, one
// frame a tile, with their delays beside; qvl basic plays them with the screen's colours set, the
// delays' DATA read before the colours' (SCREEN 13 RESTOREs to its own).
TEST_F(ScreenSheets, FramesOfAnAnimationPlayOnEveryScreen) {
  ts::WritePpm(dir_ / "a.ppm", Bands(24, 16));
  ts::WritePpm(dir_ / "b.ppm", Flat(24, 16, {{255, 0, 0}, {0, 0, 255}}));
  ts::WritePpm(dir_ / "wide.ppm", Bands(400, 10));
  struct Case {
    std::string screen, dialect;
    std::vector<std::string> options, lines;
  };
  const Case cases[] = {
      {"1", "gwbasic", {}, {"SCREEN 1: CLS", "COLOR ", "F1%(Q%) = A%(50 + Q%)", "ON K% + 1 GOSUB", "DATA 7, 7"}},
      {"7", "pcbasic", {}, {"SCREEN 7: CLS", "F1%(Q%) = A%(98 + Q%)", "DATA 7, 7"}},
      {"13", "qbasic", {"--palette", "own"}, {"SCREEN 13: CLS", "PUT (X%, Y%), A%(K% * 194), PSET", "RESTORE Colours"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("SCREEN " + c.screen);
    std::vector<std::string> args = {"sheet", "a.ppm", "b.ppm", "A.QVL", "--screen", c.screen, "--delay", "7", "--force"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ts::RunResult r = Qvl(args, dir_.path);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ts::ReadBytes(dir_ / "A.ANI"), (std::vector<uint8_t>{'7', '\r', '\n', '7', '\r', '\n'}));
    const std::vector<IndexedImage> frames = Tiles(dir_ / "A.QVL", std::stoi(c.screen));
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1].width, 24u);
    EXPECT_NE(frames[0].pixels, frames[1].pixels);
    std::vector<std::string> basic = {"basic", "A.QVL", "--dialect", c.dialect};
    if (c.screen == "7") basic.insert(basic.end(), {"--screen", "7"});
    const ts::RunResult b = Qvl(basic, dir_.path);
    ASSERT_EQ(b.exitCode, 0) << b.err;
    for (const std::string& line : c.lines) EXPECT_THAT(b.out, HasSubstr(line));
    if (c.screen == "13") {
      EXPECT_LT(b.out.find("DATA 7, 7"), b.out.find("DATA 0,0,0"));
    }
  }
  // A sheet of tiles made where an animation of the name was takes its delays away (else qvl basic
  // would play the tiles by them), on the converter's screens too; a file there of other content stays.
  struct Again {
    std::vector<std::string> screen;
    bool delays;
  };
  const Again again[] = {{{"--screen", "1"}, true}, {{}, true}, {{"--screen", "7"}, false}};
  for (const Again& c : again) {
    SCOPED_TRACE(testing::PrintToString(c.screen));
    const std::string name = "AGAIN" + std::to_string(&c - again);
    std::vector<std::string> frames = {"sheet", "a.ppm", "b.ppm", name + ".QVL"};
    frames.insert(frames.end(), c.screen.begin(), c.screen.end());
    ASSERT_EQ(Qvl(frames, dir_.path).exitCode, 0);
    const std::vector<uint8_t> notes = {'n', 'o', 't', 'e', 's', '\n'};
    if (!c.delays) ts::WriteBytes(dir_ / (name + ".ANI"), notes);
    std::vector<std::string> tiles = {"sheet", "a.ppm", name + ".QVL", "--tile", "8x8", "--force"};
    tiles.insert(tiles.end(), c.screen.begin(), c.screen.end());
    ASSERT_EQ(Qvl(tiles, dir_.path).exitCode, 0);
    ASSERT_EQ(fs::exists(dir_ / (name + ".ANI")), !c.delays);
    if (!c.delays) {
      EXPECT_EQ(ts::ReadBytes(dir_ / (name + ".ANI")), notes);
      continue;
    }
    std::vector<std::string> basic = {"basic", name + ".QVL"};
    basic.insert(basic.end(), c.screen.begin(), c.screen.end());
    const ts::RunResult b = Qvl(basic, dir_.path);
    ASSERT_EQ(b.exitCode, 0) << b.err;
    EXPECT_THAT(b.out, testing::ContainsRegex("[Ee]very tile of " + name + ".QVL"));
  }
  const ts::RunResult tooWide = Qvl({"sheet", "wide.ppm", "wide.ppm", "W.QVL", "--screen", "1"}, dir_.path);
  EXPECT_EQ(tooWide.exitCode, 1);
  EXPECT_THAT(tooWide.err, HasSubstr("frames of 400 x 10 are larger than SCREEN 1 (320x200)"));
}

}  // namespace

// A sprite, sheet or full screen of the default colours leaves no palette: the colours an earlier
// file of its name left beside it (another screen's colour file, an own palette) go, or the
// program would show it in them, or on another screen.
TEST_F(Screens, FilesOfTheDefaultColoursTakeAwayTheColoursAnEarlierFileOfTheNameLeft) {
  ts::WritePpm(dir_ / "p.ppm", Bands(64, 48));
  struct Case {
    std::vector<std::string> before, after;
    std::string palette;  // the file an earlier run left, which must go
  };
  const Case cases[] = {
      {{"sprite", "p.ppm", "X.QVL", "XM.QVL", "--screen", "1"}, {"sprite", "p.ppm", "X.QVL", "XM.QVL", "--screen", "9"},
       "X.PAL"},
      {{"sprite", "p.ppm", "X.QVL", "XM.QVL", "--screen", "9", "--palette", "own"},
       {"sprite", "p.ppm", "X.QVL", "XM.QVL", "--screen", "9"}, "X.PAL"},
      {{"sheet", "p.ppm", "X.QVL", "--tile", "16x16", "--screen", "13", "--palette", "own"},
       {"sheet", "p.ppm", "X.QVL", "--tile", "16x16", "--screen", "12"}, "X.PAL"},
      {{"screen", "p.ppm", "X", "--screen", "9", "--palette", "own"}, {"screen", "p.ppm", "X", "--screen", "9"},
       "X1.PAL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before[0] + " then " + c.after[0]);
    ASSERT_EQ(Qvl(c.before, dir_.path).exitCode, 0);
    ASSERT_TRUE(fs::exists(dir_ / c.palette));
    const ts::RunResult r = Qvl(c.after, dir_.path);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / c.palette));
  }
  // Anything else of that name is the user's.
  const std::vector<uint8_t> notes = {'N', 'O', 'T', 'E', 'S', '\n'};
  ts::WriteBytes(dir_ / "X.PAL", notes);
  ASSERT_EQ(Qvl({"sprite", "p.ppm", "X.QVL", "XM.QVL", "--screen", "9"}, dir_.path).exitCode, 0);
  EXPECT_EQ(ts::ReadBytes(dir_ / "X.PAL"), notes);
}
