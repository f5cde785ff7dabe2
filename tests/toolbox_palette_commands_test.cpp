// A palette of the picture's own from qvl prep to the program that shows it: the bitmap's colour
// table, the palette file qvl make leaves beside the image file, qvl info and qvl png reading it,
// the PALETTE lines of qvl basic, and the refusals of a palette that does not fit.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "formats/get_put_array.h"
#include "formats/memory_image.h"
#include "formats/screen_palette.h"
#include "tests/test_support.h"

namespace ts = test_support;
namespace fs = std::filesystem;

namespace {

// Runs the program in the given directory and hands back its result. The sanitizer check is an
// EXPECT, so a report fails the test but the caller still gets the result; it also covers the runs
// that are meant to be refused. The exit code is left to the caller.
ts::RunResult Qvl(const std::vector<std::string>& args, const fs::path& dir) {
  ts::RunResult r = ts::RunCommand(QVL_BINARY, args, dir, 300);
  EXPECT_FALSE(ts::HasSanitizerReport(r.err)) << r.err;
  return r;
}

// Warm skin tones and a dusk sky: colours the default 16 lack.
ts::Picture Dusk(int w, int h) {
  ts::Picture p{w, h, {}};
  // Multiplying before dividing keeps the ramps smooth in integers, and x < w and y < h keep them
  // within a byte: red runs from 150 to below 250, green from 60 to below 150, blue from 40 to
  // below 160. With w = 48 the last column has red 150 + 4700 / 48 = 247. No pixel is black, so a
  // black colour 0 does not come from the picture.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      p.pixels.push_back({uint8_t(150 + 100 * x / w), uint8_t(60 + 90 * y / h), uint8_t(40 + 120 * (x + y) / (w + h))});
  return p;
}

// Reads the colour table of a BMP whose headers take 14 + 40 = 54 bytes. Entries are four bytes in
// the order blue, green, red, reserved, so the red of entry 2 is at 54 + 8 + 2 = 64. The result is
// indexed by colour number, through DisplayColourOf, not by table position, which lets it be
// compared with kDefaultPalette and ShownColours. The input must hold at least 118 bytes, since
// the indexing is unchecked.
std::array<Rgb, 16> TableOf(const std::vector<uint8_t>& bmp) {
  std::array<Rgb, 16> shown{};
  for (uint8_t i = 0; i < 16; ++i)
    shown[ts::DisplayColourOf(i)] = {bmp[54 + 4 * i + 2], bmp[54 + 4 * i + 1], bmp[54 + 4 * i]};
  return shown;
}

class PaletteCommands : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture object for every test, so files are shared between the steps
  // of one test but not between tests.
  ts::ScratchDir dir_{"qvlpalette"};
};

TEST_F(PaletteCommands, PrepWritesThePaletteIntoTheColourTable) {
  ts::WritePpm(dir_ / "dusk.ppm", Dusk(48, 30));
  for (const std::string screen : {"9", "12"}) {
    SCOPED_TRACE("screen " + screen);
    ASSERT_EQ(Qvl({"prep", "dusk.ppm", "OWN.BMP", "--screen", screen, "--palette", "own"}, dir_.path).exitCode, 0);
    const std::array<Rgb, 16> own = TableOf(ts::ReadBytes(dir_ / "OWN.BMP"));
    EXPECT_NE(own, kDefaultPalette);
    EXPECT_EQ(own[0], (Rgb{0, 0, 0})) << "colour 0 stays black";
    // The permitted values come from the screen's own level functions, so the check holds for both
    // screens without listing their values here.
    const int n = std::stoi(screen);
    std::set<int> shown;
    for (int level = 0; level <= HighestLevel(n); ++level) shown.insert(ShownLevel(n, level));
    for (const Rgb& c : own)
      for (const int v : {c.r, c.g, c.b}) EXPECT_TRUE(shown.count(v)) << "not a level of the screen: " << v;
  }
  // With no --palette the table must be the default one, which also shows that TableOf puts the
  // entries in the right order.
  ASSERT_EQ(Qvl({"prep", "dusk.ppm", "DEF.BMP"}, dir_.path).exitCode, 0);
  EXPECT_EQ(TableOf(ts::ReadBytes(dir_ / "DEF.BMP")), kDefaultPalette);

  // A palette file gives exactly its colours, on the screen it was made for and on another that
  // shows them.
  ScreenPalette ega = DefaultScreenPalette(9);
  // One changed colour is enough to tell this palette from the default. It is made for SCREEN 9
  // and used on SCREEN 12, so the comparison is of shown colours, not of raw level numbers, whose
  // scale differs between the screens.
  ega.levels[7] = {3, 1, 0};
  ts::WriteBytes(dir_ / "ONE.PAL", EncodePaletteFile(ega));
  ASSERT_EQ(Qvl({"prep", "dusk.ppm", "USE.BMP", "--palette", "ONE.PAL", "--screen", "12"}, dir_.path).exitCode, 0);
  EXPECT_EQ(TableOf(ts::ReadBytes(dir_ / "USE.BMP")), ShownColours(ega));

  ScreenPalette vga = DefaultScreenPalette(12);
  // The refusal expected below names colour 3 and level 1, the first component of this entry.
  vga.levels[3] = {1, 2, 3};
  ts::WriteBytes(dir_ / "VGA.PAL", EncodePaletteFile(vga));
  // This file exists but its content is no palette, while NONE.PAL is not written at all; the two
  // must be refused for different reasons.
  ts::WriteBytes(dir_ / "BAD.PAL", std::vector<uint8_t>(56, 'x'));
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string says;
  };
  // Status 1 is for a palette that cannot be read or shown, status 2 for a command line that lacks
  // the option's value.
  const Case refusals[] = {
      {{"--palette", "VGA.PAL", "--screen", "9"}, 1, "VGA.PAL: colour 3 has a DAC level (1) that SCREEN 9 cannot show"},
      {{"--palette", "BAD.PAL"}, 1, "BAD.PAL: not a palette file"},
      {{"--palette", "NONE.PAL"}, 1, "NONE.PAL"},
      {{"--palette"}, 2, "--palette needs default, own or a palette file"},
  };
  for (const Case& c : refusals) {
    std::vector<std::string> args = {"prep", "dusk.ppm", "X.BMP"};
    // The case's arguments go last, so a lone --palette ends the command line and has no value
    // after it.
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ts::RunResult r = Qvl(args, dir_.path);
    EXPECT_EQ(r.exitCode, c.status) << ts::Describe(r);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

TEST_F(PaletteCommands, MakeLeavesThePaletteBesideTheImageFileForInfoPngAndBasic) {
  ts::WritePpm(dir_ / "dusk.ppm", Dusk(40, 24));
  ASSERT_EQ(Qvl({"prep", "dusk.ppm", "DUSK.BMP", "--screen", "9", "--palette", "own"}, dir_.path).exitCode, 0);
  // Taken from the bitmap before make runs, as the reference for both the palette file and the
  // PNG.
  const std::array<Rgb, 16> own = TableOf(ts::ReadBytes(dir_ / "DUSK.BMP"));
  const ts::RunResult made = Qvl({"make", "DUSK.BMP"}, dir_.path);
  ASSERT_EQ(made.exitCode, 0) << ts::Describe(made);
  EXPECT_NE(made.out.find("palette DUSK.PAL"), std::string::npos) << made.out;
  // Decoded once here; the PALETTE values expected from the BASIC programs further down are worked
  // out from it.
  ScreenPalette palette;
  std::string reason;
  ASSERT_TRUE(DecodePaletteFile(ts::ReadBytes(dir_ / "DUSK.PAL"), palette, reason)) << reason;
  EXPECT_EQ(palette.screen, 9);
  EXPECT_EQ(ShownColours(palette), own);

  const ts::RunResult info = Qvl({"info", "DUSK.QVL"}, dir_.path);
  EXPECT_NE(info.out.find("palette    DUSK.PAL, SCREEN 9: 000000 "), std::string::npos) << info.out;
  const ts::RunResult json = Qvl({"info", "DUSK.QVL", "--json"}, dir_.path);
  EXPECT_NE(json.out.find("\"palette\": {\"file\": \"DUSK.PAL\", \"screen\": 9, \"colours\": [\"000000\""),
            std::string::npos)
      << json.out;

  ASSERT_EQ(Qvl({"png", "DUSK.QVL", "dusk.png"}, dir_.path).exitCode, 0);
  // The PNG's PLTE chunk holds the palette's colours in colour number order.
  const std::vector<uint8_t> png = ts::ReadBytes(dir_ / "dusk.png");
  // In a PNG the chunk's data follows its four-letter type directly, three bytes of red, green and
  // blue per entry. Colour 5 therefore starts 4 + 15 = 19 bytes after the P.
  const std::string plte = "PLTE";
  const auto at = std::search(png.begin(), png.end(), plte.begin(), plte.end());
  ASSERT_NE(at, png.end());
  for (size_t n = 0; n < 16; ++n) {
    const auto c = at + 4 + ptrdiff_t(3 * n);
    EXPECT_EQ((Rgb{c[0], c[1], c[2]}), own[n]) << "colour " << n;
  }

  for (const std::string dialect : {"qbasic", "gwbasic", "pcbasic"}) {
    SCOPED_TRACE(dialect);
    const ts::RunResult basic = Qvl({"basic", "DUSK.QVL", "--dialect", dialect, "--screen", "9"}, dir_.path);
    ASSERT_EQ(basic.exitCode, 0) << ts::Describe(basic);
    // GW-BASIC has no long integers, so its array takes the % suffix; the QBasic program uses a
    // long array.
    const std::string suffix = dialect == "qbasic" ? "&" : "%";
    std::string values;
    for (int n = 0; n < 16; ++n) {
      const std::string item = "PL" + suffix + "(" + std::to_string(n) + ") = " +
                               std::to_string(PaletteStatementValue(palette, n));
      EXPECT_NE(basic.out.find(item), std::string::npos) << item << "\n" << basic.out;
    }
    // Set before the first PUT; the default back once the key is pressed, before the text screen.
    const size_t using_ = basic.out.find("PALETTE USING PL" + suffix + "(0)");
    const size_t put = basic.out.find("PUT (");
    const size_t key = basic.out.find("K$ = INPUT$(1)");
    // The search starts at the key wait so that an earlier SCREEN 0 is not taken for the closing
    // one. If the key wait is missing, key is npos, this search finds nothing either, and the
    // ASSERT on text stops the test before substr.
    const size_t text = basic.out.find("SCREEN 0", key);
    ASSERT_NE(using_, std::string::npos) << basic.out;
    ASSERT_NE(put, std::string::npos);
    ASSERT_NE(text, std::string::npos);
    EXPECT_LT(using_, put) << basic.out;
    const std::string ending = basic.out.substr(key, text - key);
    // PALETTE without arguments restores the default colours. It may stand between colons on a
    // shared line or on a line of its own; both patterns leave out PALETTE USING, which has more
    // text after the word.
    EXPECT_TRUE(ending.find(": PALETTE: ") != std::string::npos || ending.find("\r\nPALETTE\r\n") != std::string::npos)
        << ending;
  }
  // On SCREEN 12 the same colours as DAC levels.
  const ts::RunResult vga = Qvl({"basic", "DUSK.QVL", "--screen", "12"}, dir_.path);
  // The expected number is converted from the SCREEN 9 palette, so this checks that basic carries
  // the colours over instead of copying the levels.
  ScreenPalette dac;
  ASSERT_TRUE(PaletteForScreen(palette, 12, dac, reason));
  EXPECT_NE(vga.out.find("PL&(5) = " + std::to_string(PaletteStatementValue(dac, 5))), std::string::npos) << vga.out;

  // A bitmap with the default table again: the old palette file goes, and the programs are as before.
  ASSERT_EQ(Qvl({"prep", "dusk.ppm", "DUSK.BMP", "--screen", "9"}, dir_.path).exitCode, 0);
  // The same output name is used again on purpose: DUSK.PAL from the first make is still there,
  // and would give the new image the wrong colours if it stayed.
  ASSERT_EQ(Qvl({"make", "DUSK.BMP"}, dir_.path).exitCode, 0);
  EXPECT_FALSE(fs::exists(dir_ / "DUSK.PAL"));
  const ts::RunResult plain = Qvl({"basic", "DUSK.QVL", "--dialect", "pcbasic"}, dir_.path);
  EXPECT_EQ(plain.out.find("PALETTE"), std::string::npos) << plain.out;
}

TEST_F(PaletteCommands, SpriteSheetAndScreenLeaveTheirPaletteBesideTheFirstImageFile) {
  ts::WritePpm(dir_ / "dusk.ppm", Dusk(64, 32));
  ScreenPalette given = DefaultScreenPalette(9);
  // Differs from the default in colour 9, so falling back to the default palette would be noticed.
  given.levels[9] = {2, 1, 3};
  ts::WriteBytes(dir_ / "GIVEN.PAL", EncodePaletteFile(given));
  struct Case {
    std::vector<std::string> args;
    std::string palette;  // the file it must leave
    bool own;             // searched, else the given one
  };
  // The palette file takes the name of the first image file written: SPR rather than MSK, and SCR1
  // where the screen command numbers its files. The last case also covers the --palette=own
  // spelling. The names differ from case to case because the cases share one directory, so a file
  // left by one cannot satisfy another.
  const Case cases[] = {
      {{"sprite", "dusk.ppm", "SPR.QVL", "MSK.QVL", "--palette", "own", "--screen", "9"}, "SPR.PAL", true},
      {{"sheet", "dusk.ppm", "SHT.QVL", "--tile", "16x16", "--palette", "GIVEN.PAL", "--screen", "9"}, "SHT.PAL", false},
      {{"screen", "dusk.ppm", "SCR", "--screen", "9", "--palette", "own"}, "SCR1.PAL", true},
      {{"screen", "dusk.ppm", "PLN", "--planes", "--screen", "9", "--palette=own"}, "PLN.PAL", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.palette);
    const ts::RunResult r = Qvl(c.args, dir_.path);
    ASSERT_EQ(r.exitCode, 0) << ts::Describe(r);
    EXPECT_NE(r.out.find(c.palette + ": the palette (SCREEN 9)"), std::string::npos) << r.out;
    ScreenPalette got;
    std::string reason;
    ASSERT_TRUE(DecodePaletteFile(ts::ReadBytes(dir_ / c.palette), got, reason)) << reason;
    // The outcome of a search is not known in advance, so only its properties are checked; a given
    // palette must come back equal.
    if (c.own) {
      EXPECT_NE(got, DefaultScreenPalette(9));
      EXPECT_EQ(got.levels[0], (std::array<uint8_t, 3>{0, 0, 0}));
    } else {
      EXPECT_EQ(got, given);
    }
  }
  // Without --palette nothing is left beside the files.
  ASSERT_EQ(Qvl({"sprite", "dusk.ppm", "PLAIN.QVL", "PLAINM.QVL"}, dir_.path).exitCode, 0);
  EXPECT_FALSE(fs::exists(dir_ / "PLAIN.PAL"));
}

}  // namespace
