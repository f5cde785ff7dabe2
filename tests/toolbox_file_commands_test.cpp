// qvl info, qvl png and qvl basic on image files: what they report and write, and how they
// refuse files and options.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "formats/get_put_array.h"
#include "formats/memory_image.h"
#include "formats/palette.h"
#include "tests/test_support.h"

using testing::HasSubstr;
using testing::Not;
using testing::IsEmpty;

namespace ts = test_support;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

IndexedImage Picture(uint32_t width, uint32_t height) {
  IndexedImage image{width, height, {}};
  std::mt19937 random(width * 1000 + height);
  for (size_t i = 0; i < size_t(width) * height; ++i) image.pixels.push_back(uint8_t(random() % 16));
  return image;
}

Bytes ImageFileOf(const IndexedImage& image) { return WriteMemoryImage(EncodeGetPutArray(image)); }

ts::RunResult Qvl(const std::vector<std::string>& args, const fs::path& dir) {
  ts::RunResult r = ts::RunCommand(QVL_BINARY, args, dir, 120);
  EXPECT_FALSE(ts::HasSanitizerReport(r.err)) << r.err;
  return r;
}

class FileCommands : public ::testing::Test {
 protected:
  ts::ScratchDir dir_{"qvlfiles"};
};

TEST_F(FileCommands, InfoReportsHeaderSizeDimAndScreens) {
  ts::WriteBytes(dir_ / "LOGO.QVL", ImageFileOf(Picture(100, 50)));
  const ts::RunResult r = Qvl({"info", "LOGO.QVL"}, dir_.path);
  EXPECT_EQ(r.exitCode, 0) << ts::Describe(r);
  EXPECT_EQ(r.out,
            "LOGO.QVL\n"
            "  header     FDh, segment 2000h, offset 0000h, length 2604\n"
            "  picture    100 x 50 pixels, 2604 array bytes: the length matches\n"
            "  BASIC      DIM name( 1301 ): 16-bit integers 0 to 1301 hold the file (the converter's box says 1302: "
            "one to spare)\n"
            "  SCREEN 7   320 x 200: fits at x 0 to 220, y 0 to 150\n"
            "  SCREEN 8   640 x 200: fits at x 0 to 540, y 0 to 150\n"
            "  SCREEN 9   640 x 350: fits at x 0 to 540, y 0 to 300\n"
            "  SCREEN 12  640 x 480: fits at x 0 to 540, y 0 to 430\n");
}

// The toolbox's files that are no image array: the planes of qvl screen --planes on both screens
// and a palette file, in text and in JSON; a file in A000h that is no plane is still refused.
TEST_F(FileCommands, InfoKnowsPlaneAndPaletteFiles) {
  ts::WritePpm(dir_ / "in.ppm", ts::PatternPicture(64, 40, 3));
  for (const char* screen : {"9", "12"}) {
    SCOPED_TRACE(screen);
    const std::string name = std::string("BG") + screen;
    ASSERT_EQ(Qvl({"screen", "in.ppm", name, "--planes", "--screen", screen}, dir_.path).exitCode, 0);
    const std::string size = std::string(screen) == "9" ? "640 x 350, 28000 bytes" : "640 x 480, 38400 bytes";
    for (int p = 0; p < 4; ++p) {
      const std::string file = name + ".PL" + std::to_string(p);
      const ts::RunResult r = Qvl({"info", file}, dir_.path);
      EXPECT_EQ(r.exitCode, 0) << ts::Describe(r);
      EXPECT_THAT(r.out, HasSubstr("plane      " + std::to_string(p) + " of display memory: SCREEN " + screen + ", " +
                                   size + " for segment A000h"));
      EXPECT_THAT(r.out, HasSubstr("OUT &H3C5, " + std::to_string(1 << p) + ": DEF SEG = &HA000: BLOAD \"" + file));
      const ts::RunResult j = Qvl({"info", "--json", file}, dir_.path);
      EXPECT_THAT(j.out, HasSubstr("\"kind\": \"plane\", \"plane\": " + std::to_string(p) + ", \"screen\": " + screen));
    }
  }
  ASSERT_EQ(Qvl({"prep", "in.ppm", "OWN.BMP", "--palette", "own"}, dir_.path).exitCode, 0);
  ASSERT_EQ(Qvl({"make", "OWN.BMP"}, dir_.path).exitCode, 0);
  const ts::RunResult palette = Qvl({"info", "OWN.PAL"}, dir_.path);
  EXPECT_EQ(palette.exitCode, 0) << ts::Describe(palette);
  EXPECT_THAT(palette.out, HasSubstr("OWN.PAL\n  palette    SCREEN 12, colours 0 to 15: "));
  EXPECT_THAT(Qvl({"info", "--json", "OWN.PAL"}, dir_.path).out, HasSubstr("\"kind\": \"palette\", \"screen\": 12"));
  // Display memory's segment but no plane's size: an image file it is not.
  ts::WriteBytes(dir_ / "ODD.PL0", WriteMemoryImage(Bytes(100, 0), 0xA000, 0));
  EXPECT_EQ(Qvl({"info", "ODD.PL0"}, dir_.path).exitCode, 1);
}

// A file named in another case than it has is not found, and the report names the one there is.
TEST_F(FileCommands, AMissingFileNamesTheOneUnderAnotherCase) {
  ts::WriteBytes(dir_ / "LOGO.QVL", ImageFileOf(Picture(8, 2)));
  ts::WritePpm(dir_ / "Pic.ppm", ts::PatternPicture(8, 2));
  const std::vector<std::vector<std::string>> kRuns = {
      {"info", "logo.QVL"}, {"png", "logo.qvl", "OUT.PNG"}, {"basic", "Logo.qvl"}, {"prep", "pic.ppm", "OUT.BMP"}};
  for (const std::vector<std::string>& args : kRuns) {
    SCOPED_TRACE(args[0]);
    const ts::RunResult r = Qvl(args, dir_.path);
    EXPECT_EQ(r.exitCode, 1) << ts::Describe(r);
    EXPECT_THAT(r.err, HasSubstr(args[0] == "prep" ? "(there is Pic.ppm)" : "(there is LOGO.QVL)"));
  }
}

TEST_F(FileCommands, InfoOnLongerLengthsTrailingBytesAndTallPictures) {
  Bytes two = ImageFileOf(Picture(8, 2));  // 12 array bytes; the length says 24
  const Bytes again = EncodeGetPutArray(Picture(8, 2));
  two.insert(two.end(), again.begin(), again.end());
  two[5] = 24;
  ts::WriteBytes(dir_ / "TWO.QVL", two);
  Bytes saved = ImageFileOf(Picture(8, 2));
  saved.push_back(0x1A);
  ts::WriteBytes(dir_ / "SAVED.QVL", saved);
  ts::WriteBytes(dir_ / "TALL.QVL", ImageFileOf(Picture(2, 400)));
  const ts::RunResult r = Qvl({"info", "TWO.QVL", "SAVED.QVL", "TALL.QVL"}, dir_.path);
  EXPECT_EQ(r.exitCode, 0) << ts::Describe(r);
  EXPECT_THAT(r.out, HasSubstr("8 x 2 pixels, 12 array bytes: the length holds 12 bytes more"));
  EXPECT_THAT(r.out, HasSubstr("1 bytes after the data, which BLOAD does not read"));
  EXPECT_THAT(r.out, HasSubstr("SCREEN 9   640 x 350: does not fit: taller than the screen"));
  EXPECT_THAT(r.out, HasSubstr("SCREEN 12  640 x 480: fits at x 0 to 638, y 0 to 80"));
}

TEST_F(FileCommands, InfoJsonIsValidAndCarriesRefusals) {
  ts::WriteBytes(dir_ / "A.QVL", ImageFileOf(Picture(312, 259)));
  ts::WriteBytes(dir_ / "B\"\x01.QVL", Bytes{'B', 'M', 1, 2, 3, 4, 5, 6});
  const ts::RunResult r = Qvl({"info", "--json", "A.QVL", "B\"\x01.QVL"}, dir_.path);
  EXPECT_EQ(r.exitCode, 1) << ts::Describe(r);
  EXPECT_THAT(r.err, HasSubstr("qvl info: B\"\\x01.QVL: not an image file: first byte 42h"));
  ts::WriteBytes(dir_ / "out.json", Bytes(r.out.begin(), r.out.end()));
  const ts::RunResult parsed = ts::RunCommand(
      "/usr/bin/python3",
      {"-c",
       "import json, sys; d = json.load(open(sys.argv[1])); a, b = d; "
       "print(a['width'], a['height'], a['length'], a['dim'], a['lengthMatches'], a['segment'], "
       "[(s['screen'], s['fits'], s.get('xMax'), s.get('yMax')) for s in a['screens']], b['file'], b['error'][:17])",
       (dir_ / "out.json").string()});
  EXPECT_EQ(parsed.exitCode, 0) << ts::Describe(parsed) << r.out;
  EXPECT_EQ(parsed.out,
            "312 259 40408 20203 True 8192 [(7, False, None, None), (8, False, None, None), (9, True, 328, 91), "
            "(12, True, 328, 221)] B\"\x01.QVL not an image file\n");
}

TEST_F(FileCommands, FilesThatAreNotImageArraysAreRefusedByEveryCommand) {
  const struct { const char* name; Bytes file; const char* reason; } cases[] = {
      {"EMPTY.QVL", {}, "0 bytes: too short for the 7-byte memory-image header"},
      {"SHORT.QVL", {0xFD, 0, 0x20, 0, 0, 0xFF, 0xFF, 1, 2}, "the header's length is 65535 bytes, the file holds 2"},
      {"ZERO.QVL", WriteMemoryImage(Bytes{0, 0, 5, 0}), "the array is 0 x 5 pixels: no picture"},
      {"CUT.QVL", WriteMemoryImage(Bytes{16, 0, 2, 0, 1, 2, 3}), "16 x 2 pixels need 20 array bytes"},
  };
  for (const auto& c : cases) {
    ts::WriteBytes(dir_ / c.name, c.file);
    for (const std::vector<std::string>& args : {std::vector<std::string>{"info", c.name},
                                                 {"png", c.name, "OUT.PNG"},
                                                 {"basic", c.name}}) {
      const ts::RunResult r = Qvl(args, dir_.path);
      EXPECT_EQ(r.exitCode, 1) << args[0] << " " << c.name << "\n" << ts::Describe(r);
      EXPECT_THAT(r.err, HasSubstr(std::string(c.name) + ": not an image file: " + c.reason));
      EXPECT_THAT(r.out, IsEmpty());
    }
  }
  EXPECT_FALSE(fs::exists(dir_ / "OUT.PNG"));
  EXPECT_EQ(Qvl({"info", "MISSING.QVL"}, dir_.path).exitCode, 1);
  // A file far larger than any memory image is not read at all.
  ts::WriteBytes(dir_ / "HUGE.QVL", Bytes((1 << 20) + 1, 0xFD));
  const ts::RunResult huge = Qvl({"info", "HUGE.QVL"}, dir_.path);
  EXPECT_EQ(huge.exitCode, 1);
  EXPECT_THAT(huge.err, HasSubstr("HUGE.QVL: cannot read it: 1048577 bytes, more than 1048576"));
}

// The PNG's pixel values are the colour numbers, its palette the default palette's colours.
TEST_F(FileCommands, PngHoldsTheColourNumbersInTheDefaultPalette) {
  const IndexedImage picture = Picture(37, 11);
  ts::WriteBytes(dir_ / "PIC.QVL", ImageFileOf(picture));
  ts::WriteBytes(dir_ / "OUT.PNG", Bytes{1, 2, 3});  // replaced
  const ts::RunResult r = Qvl({"png", "PIC.QVL", "OUT.PNG"}, dir_.path);
  ASSERT_EQ(r.exitCode, 0) << ts::Describe(r);
  ts::Screenshot png;
  std::string error;
  ASSERT_TRUE(ts::ReadIndexedPng(dir_ / "OUT.PNG", png, &error)) << error;
  EXPECT_EQ(png.width, 37);
  EXPECT_EQ(png.height, 11);
  EXPECT_EQ(png.pixels, picture.pixels);
  const Bytes file = ts::ReadBytes(dir_ / "OUT.PNG");
  const std::string text(file.begin(), file.end());
  const size_t plte = text.find("PLTE");
  ASSERT_NE(plte, std::string::npos);
  EXPECT_EQ(ts::GetLe32(file, plte - 4), 0x30000000u);  // 48 bytes, big-endian
  for (size_t i = 0; i < 16; ++i) {
    const Rgb c{file[plte + 4 + 3 * i], file[plte + 5 + 3 * i], file[plte + 6 + 3 * i]};
    EXPECT_EQ(c, kDefaultPalette[i]) << i;
  }
  EXPECT_EQ(ts::FilesIn(dir_.path).size(), 2u);  // no temporary file left
  EXPECT_EQ(Qvl({"png", "PIC.QVL"}, dir_.path).exitCode, 2);
}

// What each dialect's program holds; the programs themselves run in PC-BASIC in the
// pcbasic_runs_qvl_basic check.
TEST_F(FileCommands, BasicProgramsPerDialect) {
  ts::WriteBytes(dir_ / "logo.qvl", ImageFileOf(Picture(100, 50)));     // 2604 bytes
  ts::WriteBytes(dir_ / "BIG.QVL", ImageFileOf(Picture(312, 259)));     // 40408 bytes
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> lines;
    std::string absent;
  } cases[] = {
      {{"basic", "logo.qvl"},
       {"' LOGO.QVL: 100 x 50 pixels, 2604 array bytes, put at (270, 215) on SCREEN 12.", "DEFINT A-Z", "'$DYNAMIC",
        "DIM A(1302)", "F$ = \"LOGO.QVL\": X = 270: Y = 215", "SCREEN 12", "DEF SEG = VARSEG(A(0))",
        "BLOAD F$, VARPTR(A(0))", "DEF SEG", "PUT (X, Y), A(0), PSET", "K$ = INPUT$(1)"},
       "OPEN"},
      {{"basic", "BIG.QVL", "--dialect", "qbasic", "--screen", "9", "--at", "0,91"},
       {"DIM A(20204)", "F$ = \"BIG.QVL\": X = 0: Y = 91", "SCREEN 9", "BLOAD F$, VARPTR(A(0))"},
       "OPEN"},
      {{"basic", "logo.qvl", "--dialect", "gwbasic"},
       {"30 REM In PC-BASIC, whose BLOAD cannot fill an array, run the program of qvl basic --dialect pcbasic.",
        "40 ON ERROR GOTO 100", "50 DEFINT A-Z: DIM A(1302)", "60 F$ = \"LOGO.QVL\": X = 270: Y = 150",
        "70 SCREEN 9: DEF SEG: BLOAD F$, VARPTR(A(0))", "80 PUT (X, Y), A, PSET",
        "100 IF ERR = 53 THEN SCREEN 0: WIDTH 80: PRINT F$; \" not found\""},
       "OPEN"},
      {{"basic", "BIG.QVL", "--dialect", "gwbasic"},
       {"60 DEFINT A-Z: F$ = \"BIG.QVL\": X = 164: Y = 45",
        "70 SCREEN 9: OPEN F$ FOR INPUT AS #1: CLOSE #1: OPEN \"R\", #1, F$, 128: FIELD #1, 128 AS R$: GET #1"},
       "VARPTR"},
      {{"basic", "logo.qvl", "--dialect", "pcbasic", "--at", "7,3"},
       {"70 X = 7: Y = 3", "100 F$ = \"LOGO.PG0\": OUT &H3C4, 2: OUT &H3C5, 1: BLOAD F$, 0",
        "160 SCREEN 9, , 1, 0: GET (0, P)-(99, P + N - 1), A: SCREEN 9, , 0, 0: PUT (X, Y + P), A, PSET: NEXT P"},
       "OPEN"},
  };
  for (const auto& c : cases) {
    const ts::RunResult r = Qvl(c.args, dir_.path);
    ASSERT_EQ(r.exitCode, 0) << ts::Describe(r);
    for (const std::string& line : c.lines)
      EXPECT_THAT("\r\n" + r.out, HasSubstr("\r\n" + line + "\r\n"));
    EXPECT_THAT(r.out, Not(HasSubstr(c.absent)));
    EXPECT_EQ(r.out.substr(r.out.size() - 2), "\r\n");
    size_t lf = 0, crlf = 0;
    for (size_t i = 0; i < r.out.size(); ++i)
      if (r.out[i] == '\n') ++lf, crlf += i > 0 && r.out[i - 1] == '\r';
    EXPECT_EQ(lf, crlf);
  }
  // The PC-BASIC program's plane files are written beside the image file, and said.
  for (int p = 0; p < 4; ++p) EXPECT_TRUE(fs::exists(dir_ / ("LOGO.PG" + std::to_string(p)))) << p;
}

// A palette file of SCREEN 12 says the picture was prepared for it: a dialect without it says so,
// and refuses the palette where its levels are no EGA colours.
TEST_F(FileCommands, BasicSaysWhichScreenAFileWasPreparedFor) {
  ts::WriteBytes(dir_ / "EGA.QVL", ImageFileOf(Picture(20, 10)));
  ts::WriteBytes(dir_ / "DAC.QVL", ImageFileOf(Picture(20, 10)));
  std::vector<uint8_t> ega = {'Q', 'V', 'L', 'P', 'A', 'L', 12, 16}, dac = ega;
  for (int i = 0; i < 48; ++i) {
    ega.push_back(uint8_t(21 * (i % 4)));  // 0, 21, 42, 63: the EGA's levels
    dac.push_back(uint8_t(i + 1));
  }
  ts::WriteBytes(dir_ / "EGA.PAL", ega);
  ts::WriteBytes(dir_ / "DAC.PAL", dac);
  const std::string says = "prepared for SCREEN 12 (its palette ";
  const ts::RunResult shown = Qvl({"basic", "EGA.QVL", "--dialect", "pcbasic"}, dir_.path);
  EXPECT_EQ(shown.exitCode, 0) << ts::Describe(shown);
  EXPECT_THAT(shown.out, HasSubstr("PALETTE USING"));
  EXPECT_THAT(shown.err, HasSubstr(says));
  EXPECT_THAT(shown.err, HasSubstr("which PC-BASIC has not: use --dialect qbasic"));
  const ts::RunResult refused = Qvl({"basic", "DAC.QVL", "--dialect", "gwbasic"}, dir_.path);
  EXPECT_EQ(refused.exitCode, 1) << ts::Describe(refused);
  EXPECT_THAT(refused.err, HasSubstr(says));
  EXPECT_THAT(refused.err, HasSubstr("which GW-BASIC has not"));
  const ts::RunResult qbasic = Qvl({"basic", "DAC.QVL", "--dialect", "qbasic"}, dir_.path);
  EXPECT_EQ(qbasic.exitCode, 0) << ts::Describe(qbasic);
  EXPECT_THAT(qbasic.err, Not(HasSubstr(says)));
}

TEST_F(FileCommands, BasicRefusals) {
  ts::WriteBytes(dir_ / "LOGO.QVL", ImageFileOf(Picture(100, 50)));
  ts::WriteBytes(dir_ / "my picture.qvl", ImageFileOf(Picture(4, 4)));
  ts::WriteBytes(dir_ / "TALL.QVL", ImageFileOf(Picture(4, 400)));
  const struct { std::vector<std::string> args; int exitCode; const char* message; } cases[] = {
      {{"basic"}, 2, "no image file named"},
      {{"basic", "LOGO.QVL", "--dialect", "vb"}, 2, "--dialect takes qbasic, gwbasic or pcbasic"},
      {{"basic", "LOGO.QVL", "--dialect", "gwbasic", "--screen", "12"}, 2, "GW-BASIC has no SCREEN 12"},
      {{"basic", "LOGO.QVL", "--dialect", "pcbasic", "--screen", "12"}, 2, "PC-BASIC has no SCREEN 12"},
      {{"basic", "LOGO.QVL", "--screen", "3"}, 2, "--screen takes 1, 2, 7, 8, 9, 12 or 13"},
      {{"basic", "LOGO.QVL", "--screen", "13"}, 1, "not a whole number of SCREEN 13 pixels"},
      {{"basic", "LOGO.QVL", "--at", "541,0"}, 2, "fits at x 0 to 540, y 0 to 430"},
      {{"basic", "LOGO.QVL", "--at", "0,301", "--screen", "9"}, 2, "fits at x 0 to 540, y 0 to 300"},
      {{"basic", "LOGO.QVL", "--at", "5"}, 2, "--at takes X,Y"},
      {{"basic", "my picture.qvl"}, 1, "not a DOS name"},
      {{"basic", "TALL.QVL", "--screen", "9"}, 1, "4 x 400 pixels do not fit on SCREEN 9 (640x350)"},
      {{"basic", "TALL.QVL", "--dialect", "pcbasic"}, 1,
       "4 x 400 pixels do not fit on SCREEN 9 (640x350): prepared for SCREEN 12 (its 400 rows), which PC-BASIC has "
       "not: use --dialect qbasic, or prepare it for SCREEN 9 (qvl prep --screen 9)"},
  };
  for (const auto& c : cases) {
    const ts::RunResult r = Qvl(c.args, dir_.path);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.message << "\n" << ts::Describe(r);
    EXPECT_THAT(r.err, HasSubstr(c.message));
    EXPECT_THAT(r.out, IsEmpty());
  }
}

}  // namespace
