// Full screens of SCREEN 1, 2, 7, 8 and 13: the screen's display memory as formats/screen_memory.h
// writes it, read back here by a decoder written from the hardware's own description (the CGA
// buffer's even and odd scan lines, the EGA's planes, SCREEN 13's byte a pixel); qvl screen's
// sizing and files, qvl png and info on them, the programs qvl basic writes for each dialect
// and qvl build --screen-full, and the refusals.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "formats/memory_image.h"
#include "formats/screen_arrays.h"
#include "formats/screen_memory.h"
#include "tests/test_support.h"

using testing::HasSubstr;
using testing::Not;

namespace ts = test_support;
namespace fs = std::filesystem;

namespace {

// The attribute of pixel (x, y) in a screen's memory, from the hardware's description:
// SCREEN 1 and 2 (the CGA at B800h): scan line y at (y mod 2) x 2000h + (y div 2) x 80, four pixels
// a byte on SCREEN 1 (the leftmost in bits 7-6), eight on SCREEN 2 (bit 7 first); SCREEN 7, 8, 9
// and 12 (the EGA at A000h): a file a plane, width / 8 bytes a line, the leftmost pixel in bit 7,
// plane p bit p of the attribute; SCREEN 13: byte y x 320 + x.
uint8_t MemoryPixel(int screen, const std::vector<std::vector<uint8_t>>& files, uint32_t x, uint32_t y) {
  switch (screen) {
    case 1: return uint8_t(files[0][(y % 2) * 0x2000 + (y / 2) * 80 + x / 4] >> (6 - 2 * (x % 4)) & 3);
    case 2: return uint8_t(files[0][(y % 2) * 0x2000 + (y / 2) * 80 + x / 8] >> (7 - x % 8) & 1);
    case 13: return files[0][y * 320 + x];
    default: {
      const uint32_t line = screen == 7 ? 40 : 80;
      uint8_t value = 0;
      for (size_t p = 0; p < 4; ++p) value |= uint8_t((files[p][y * line + x / 8] >> (7 - x % 8) & 1) << p);
      return value;
    }
  }
}

IndexedImage MemoryPicture(int screen, const std::vector<std::vector<uint8_t>>& files) {
  const ScreenLayout& l = *ScreenLayoutNumbered(screen);
  IndexedImage image{uint32_t(l.screen.width), uint32_t(l.screen.height), {}};
  for (uint32_t y = 0; y < image.height; ++y)
    for (uint32_t x = 0; x < image.width; ++x) image.pixels.push_back(MemoryPixel(screen, files, x, y));
  return image;
}

ts::RunResult Qvl(const std::vector<std::string>& args, const fs::path& dir) {
  ts::RunResult r = ts::RunCommand(QVL_BINARY, args, dir, 300);
  EXPECT_FALSE(ts::HasSanitizerReport(r.err)) << r.err;
  return r;
}

ts::Picture Bands(int w, int h) { return ts::RedToBlueWithYellowBlock(w, h); }

std::vector<std::string> MemoryFiles(int screen, const std::string& name) {
  if (screen == 1 || screen == 2 || screen == 13) return {name + ".SCR"};
  return {name + ".PL0", name + ".PL1", name + ".PL2", name + ".PL3"};
}

// The files' data, each checked to be a memory image for the screen's segment at offset 0.
std::vector<std::vector<uint8_t>> ReadMemory(const fs::path& dir, int screen, const std::string& name) {
  std::vector<std::vector<uint8_t>> data;
  for (const std::string& file : MemoryFiles(screen, name)) {
    const std::vector<uint8_t> bytes = ts::ReadBytes(dir / file);
    MemoryImage image;
    std::string reason;
    EXPECT_TRUE(ReadMemoryImage(bytes, image, reason)) << file << ": " << reason;
    EXPECT_EQ(image.header.segment, screen == 1 || screen == 2 ? 0xB800 : 0xA000) << file;
    EXPECT_EQ(image.header.offset, 0) << file;
    data.emplace_back(image.data.begin(), image.data.end());
  }
  return data;
}

TEST(ScreenMemory, EachScreensLayoutAsTheHardwareHasIt) {
  struct Case {
    int screen;
    size_t files, bytes;
    uint16_t segment;
  };
  for (const Case& c : {Case{1, 1, 16384, 0xB800}, Case{2, 1, 16384, 0xB800}, Case{7, 4, 8000, 0xA000},
                        Case{8, 4, 16000, 0xA000}, Case{9, 4, 28000, 0xA000}, Case{12, 4, 38400, 0xA000},
                        Case{13, 1, 64000, 0xA000}}) {
    SCOPED_TRACE("SCREEN " + std::to_string(c.screen));
    const ScreenLayout& l = *ScreenLayoutNumbered(c.screen);
    IndexedImage screen = ts::RandomImage(uint32_t(l.screen.width), uint32_t(l.screen.height), unsigned(c.screen));
    for (uint8_t& p : screen.pixels) p = uint8_t(p * 37 % l.colours);  // every attribute the screen has
    const std::vector<std::vector<uint8_t>> files = EncodeScreenMemory(l, screen);
    ASSERT_EQ(files.size(), c.files);
    for (const std::vector<uint8_t>& f : files) ASSERT_EQ(f.size(), c.bytes);
    EXPECT_EQ(ScreenMemorySegment(l), c.segment);
    EXPECT_EQ(MemoryPicture(c.screen, files).pixels, screen.pixels);
    if (c.segment == 0xB800) {  // the 192 bytes after each half of the CGA buffer hold no line
      for (size_t at : {size_t(8000), size_t(8191), size_t(16192), size_t(16383)}) EXPECT_EQ(files[0][at], 0) << at;
    }
    std::vector<std::span<const uint8_t>> spans(files.begin(), files.end());
    IndexedImage back;
    std::string reason;
    ASSERT_TRUE(DecodeScreenMemory(l, spans, back, reason)) << reason;
    EXPECT_EQ(back.pixels, screen.pixels);
    // A file short by a byte, or one file too few, is no screen's memory.
    std::vector<uint8_t> shorter(files[0].begin(), files[0].end() - 1);
    spans[0] = shorter;
    EXPECT_FALSE(DecodeScreenMemory(l, spans, back, reason));
    spans.pop_back();
    if (c.files > 1) {
      EXPECT_FALSE(DecodeScreenMemory(l, spans, back, reason));
    }
    EXPECT_TRUE(EncodeScreenMemory(l, IndexedImage{1, 1, {0}}).empty());
  }
  const auto numbers = [](uint16_t segment, uint32_t length) {
    std::vector<int> n;
    for (const ScreenLayout* l : ScreensOfMemory(segment, length)) n.push_back(l->screen.number);
    return n;
  };
  EXPECT_EQ(numbers(0xB800, 16384), (std::vector<int>{1, 2}));
  EXPECT_EQ(numbers(0xA000, 16000), (std::vector<int>{8}));
  EXPECT_EQ(numbers(0xA000, 64000), (std::vector<int>{13}));
  EXPECT_TRUE(numbers(0xA000, 16384).empty());
  EXPECT_TRUE(numbers(0x2000, 8000).empty());
}

class FullScreens : public ::testing::Test {
 protected:
  ts::ScratchDir dir_{"qvlfullscreens"};
};

TEST_F(FullScreens, ScreenFillsWhatItsShapeAllowsAndWritesTheMemoryOfWhatTheArrayHolds) {
  // A 4:3 picture fills the screen (its pixels 1.2 or 2.4 times as tall as wide); a tall one takes
  // the middle columns, a wide band the middle rows, black around them. A small one is enlarged.
  ts::WritePpm(dir_ / "wide.ppm", Bands(400, 300));
  ts::WritePpm(dir_ / "tall.ppm", Bands(60, 150));
  ts::WritePpm(dir_ / "band.ppm", Bands(400, 100));
  struct Case {
    std::string in;
    int screen;
    uint32_t width, height;  // of the picture on the screen
    bool colourFile;
  };
  for (const Case& c : {Case{"wide.ppm", 1, 320, 200, true}, Case{"wide.ppm", 2, 640, 200, false},
                        Case{"tall.ppm", 7, 96, 200, false}, Case{"band.ppm", 8, 640, 67, false},
                        Case{"tall.ppm", 13, 96, 200, true}, Case{"tall.ppm", 1, 96, 200, true},
                        Case{"band.ppm", 7, 320, 67, false}, Case{"tall.ppm", 8, 192, 200, false}}) {
    const std::string s = std::to_string(c.screen);
    SCOPED_TRACE("SCREEN " + s + " " + c.in);
    const ts::RunResult r = Qvl({"screen", c.in, "M" + s, "--screen", s}, dir_.path);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const ts::RunResult a = Qvl({"screen", c.in, "A" + s, "--screen", s, "--array"}, dir_.path);
    ASSERT_EQ(a.exitCode, 0) << a.err;
    EXPECT_EQ(fs::exists(dir_ / ("M" + s + ".PAL")), c.colourFile);
    const IndexedImage memory = MemoryPicture(c.screen, ReadMemory(dir_.path, c.screen, "M" + s));
    const std::vector<uint8_t> arrayFile = ts::ReadBytes(dir_ / ("A" + s + ".QVL"));
    MemoryImage image;
    IndexedImage array;
    std::string reason;
    ASSERT_TRUE(ReadMemoryImage(arrayFile, image, reason)) << reason;
    ASSERT_TRUE(DecodeScreenArray(*ScreenLayoutNumbered(c.screen), image.data, array, reason)) << reason;
    EXPECT_EQ(array.width, memory.width);
    EXPECT_EQ(array.pixels, memory.pixels);
    // Attribute 0 (black: SCREEN 1's background too, where the picture leaves room) outside the
    // picture, centred; more than one attribute inside it.
    const uint32_t left = (memory.width - c.width) / 2, top = (memory.height - c.height) / 2;
    size_t outside = 0, notZero = 0;
    for (uint32_t y = 0; y < memory.height; ++y)
      for (uint32_t x = 0; x < memory.width; ++x) {
        const bool in = x >= left && x < left + c.width && y >= top && y < top + c.height;
        if (!in) outside += memory.At(x, y);
        if (in) notZero += memory.At(x, y) != 0;
      }
    EXPECT_EQ(outside, 0u);
    EXPECT_GT(notZero, size_t(c.width) * c.height / 8);
    if (c.screen == 1 && c.width < 320) {
      EXPECT_EQ(ts::ReadBytes(dir_ / "M1.PAL")[9], 0) << "the background is black";
    }
  }
}

TEST_F(FullScreens, PngAndInfoKnowTheMemoryAndSayWhereTheScreenIsUnsaid) {
  ts::WritePpm(dir_ / "p.ppm", Bands(200, 150));
  for (const int screen : {1, 2, 7, 8, 13}) {
    const std::string s = std::to_string(screen);
    SCOPED_TRACE("SCREEN " + s);
    ASSERT_EQ(Qvl({"screen", "p.ppm", "S" + s, "--screen", s}, dir_.path).exitCode, 0);
    const std::string first = MemoryFiles(screen, "S" + s).front();
    std::vector<std::string> png = {"png", first, "S" + s + ".PNG"};
    if (screen == 2) png.insert(png.end(), {"--screen", "2"});
    const ts::RunResult r = Qvl(png, dir_.path);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ts::Screenshot shot;
    ASSERT_TRUE(ts::ReadIndexedPng(dir_ / ("S" + s + ".PNG"), shot));
    const IndexedImage memory = MemoryPicture(screen, ReadMemory(dir_.path, screen, "S" + s));
    EXPECT_EQ(uint32_t(shot.width), memory.width);
    EXPECT_EQ(shot.pixels, memory.pixels);
    const ts::RunResult i = Qvl({"info", MemoryFiles(screen, "S" + s).back()}, dir_.path);
    ASSERT_EQ(i.exitCode, 0) << i.err;
    if (screen == 2) {
      EXPECT_THAT(i.out, HasSubstr("SCREEN 1 or 2's display memory"));
      EXPECT_THAT(i.out, HasSubstr("give --screen"));
    } else {
      EXPECT_THAT(i.out, HasSubstr((screen == 7 || screen == 8 ? "plane 3 of SCREEN " : "SCREEN ") + s +
                                   "'s display memory, "));
    }
  }
  EXPECT_THAT(Qvl({"info", "S2.SCR", "--screen", "2"}, dir_.path).out, HasSubstr("SCREEN 2's display memory, 640 x 200"));
  EXPECT_THAT(Qvl({"info", "--json", "S2.SCR"}, dir_.path).out, HasSubstr("\"kind\": \"memory\"") );
  EXPECT_THAT(Qvl({"info", "--json", "S2.SCR"}, dir_.path).out, HasSubstr("\"screens\": [1, 2]"));
  const ts::RunResult unsaid = Qvl({"png", "S2.SCR", "X.PNG"}, dir_.path);
  EXPECT_EQ(unsaid.exitCode, 1);
  EXPECT_THAT(unsaid.err, HasSubstr("SCREEN 1 or 2, which the bytes cannot tell apart: give --screen"));
  // A plane missing beside the one named.
  fs::remove(dir_ / "S7.PL2");
  const ts::RunResult missing = Qvl({"png", "S7.PL0", "Y.PNG"}, dir_.path);
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_THAT(missing.err, HasSubstr("S7.PL2"));
}

std::string ProgramOf(const ts::RunResult& r) {
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return r.out;
}

TEST_F(FullScreens, BasicBloadsTheMemoryInEveryDialectThatHasTheScreen) {
  ts::WritePpm(dir_ / "p.ppm", Bands(160, 120));
  for (const int screen : {1, 2, 7, 8, 13})
    ASSERT_EQ(Qvl({"screen", "p.ppm", "F" + std::to_string(screen), "--screen", std::to_string(screen)}, dir_.path)
                  .exitCode,
              0);
  ASSERT_EQ(Qvl({"screen", "p.ppm", "OWN", "--screen", "13", "--palette", "own"}, dir_.path).exitCode, 0);
  struct Case {
    int screen;
    std::string dialect;
    std::vector<std::string> lines;  // in this order
  };
  const std::vector<uint8_t> cga = ts::ReadBytes(dir_ / "F1.PAL");
  const std::string color = "COLOR " + std::to_string(cga[9]) + ", " + std::to_string(cga[8]);
  const std::vector<std::string> planes = {
      "DEF SEG = &HA000", "F$ = \"F?.PL0\": OUT &H3C4, 2: OUT &H3C5, 1: BLOAD F$, 0",
      "F$ = \"F?.PL1\": OUT &H3C4, 2: OUT &H3C5, 2: BLOAD F$, 0", "F$ = \"F?.PL2\": OUT &H3C4, 2: OUT &H3C5, 4: BLOAD F$, 0",
      "F$ = \"F?.PL3\": OUT &H3C4, 2: OUT &H3C5, 8: BLOAD F$, 0", "OUT &H3C4, 2: OUT &H3C5, 15: DEF SEG"};
  for (const Case& c :
       {Case{1, "pcbasic", {"ON ERROR GOTO", "SCREEN 1", color, "DEF SEG = &HB800", "F$ = \"F1.SCR\": BLOAD F$, 0"}},
        Case{1, "qbasic", {"ON ERROR GOTO NotFound", "SCREEN 1", color, "DEF SEG = &HB800", "BLOAD F$, 0"}},
        Case{2, "gwbasic", {"SCREEN 2", "DEF SEG = &HB800", "F$ = \"F2.SCR\": BLOAD F$, 0", "K$ = INPUT$(1)"}},
        Case{7, "pcbasic", planes}, Case{8, "gwbasic", planes}, Case{8, "qbasic", planes},
        Case{13, "qbasic", {"SCREEN 13", "DEF SEG = &HA000", "F$ = \"F13.SCR\": BLOAD F$, 0", "DEF SEG"}}}) {
    const std::string s = std::to_string(c.screen);
    SCOPED_TRACE("SCREEN " + s + " " + c.dialect);
    std::vector<std::string> args = {"basic"};
    for (const std::string& f : MemoryFiles(c.screen, "F" + s)) args.push_back(f);
    args.insert(args.end(), {"--dialect", c.dialect});
    if (c.screen == 2) args.insert(args.end(), {"--screen", "2"});
    const std::string program = ProgramOf(Qvl(args, dir_.path));
    size_t at = 0;
    for (std::string line : c.lines) {
      if (const size_t q = line.find('?'); q != std::string::npos) line.replace(q, 1, s);
      const size_t found = program.find(line, at);
      ASSERT_NE(found, std::string::npos) << line << " after " << at << " in\n" << program;
      at = found + line.size();
    }
    // Nothing the program does creates a file, and a missing one is named.
    EXPECT_THAT(program, Not(HasSubstr("OPEN")));
    EXPECT_THAT(program, HasSubstr("IF ERR = 53 THEN SCREEN 0: WIDTH 80: PRINT F$; \" not found\""));
    EXPECT_THAT(program, Not(HasSubstr("PALETTE")));
  }
  // SCREEN 13 with its own 256 colours: PALETTE n from DATA lines that hold the colour file's.
  const std::string own = ProgramOf(Qvl({"basic", "OWN.SCR"}, dir_.path));
  const std::vector<uint8_t> pal = ts::ReadBytes(dir_ / "OWN.PAL");
  ASSERT_EQ(pal.size(), 776u);
  std::string data;
  for (size_t v = 0; v < 768; ++v) data += (v % 24 == 0 ? (v ? "\r\nDATA " : "DATA ") : ",") + std::to_string(pal[8 + v]);
  EXPECT_THAT(own, HasSubstr(data + "\r\n"));
  EXPECT_LT(own.find("PALETTE I%, R% + 256& * G% + 65536 * B%"), own.find("BLOAD F$"));

  struct Refusal {
    std::vector<std::string> args;
    int exit;
    std::string message;
  };
  for (const Refusal& c :
       {Refusal{{"basic", "F13.SCR", "--dialect", "pcbasic"}, 2, "PC-BASIC has no SCREEN 13: use --dialect qbasic"},
        Refusal{{"basic", "F2.SCR"}, 1, "give --screen"},
        Refusal{{"basic", "F7.PL0", "F7.PL1", "F7.PL2"}, 1, "4 files, its planes in order, not 3"},
        Refusal{{"basic", "F7.PL1", "F7.PL0", "F7.PL2", "F7.PL3"}, 1, "give NAME.PL0 to NAME.PL3 in order"},
        Refusal{{"basic", "F8.PL0", "F7.PL1", "F8.PL2", "F8.PL3"}, 1, "not a plane of SCREEN 8"},
        Refusal{{"basic", "F7.PL0", "F7.PL1", "F7.PL2", "F7.PL3", "--screen", "9"}, 1, "not of SCREEN 9"},
        Refusal{{"basic", "F1.SCR", "--at", "3,4"}, 2, "--at places a picture"}}) {
    SCOPED_TRACE(c.args[1]);
    const ts::RunResult r = Qvl(c.args, dir_.path);
    EXPECT_EQ(r.exitCode, c.exit) << r.out;
    EXPECT_THAT(r.err, HasSubstr(c.message));
  }
}

// Where the dialect's BLOAD cannot fill a whole screen's array (PC-BASIC's fills none, GW-BASIC's
// none above 32,767 bytes), the program BLOADs the screen's memory, written beside the array.
TEST_F(FullScreens, AWholeScreensArrayTooBigToBloadLoadsAsItsMemoryWrittenBeside) {
  ts::WritePpm(dir_ / "p.ppm", Bands(200, 150));
  struct Case {
    int screen;
    std::string dialect;
    bool memory;  // the program BLOADs the memory written beside, else it reads or BLOADs the array
  };
  for (const Case& c : {Case{1, "pcbasic", true}, Case{2, "pcbasic", true}, Case{7, "pcbasic", true},
                        Case{8, "pcbasic", true}, Case{8, "gwbasic", true}, Case{7, "gwbasic", false},
                        Case{8, "qbasic", false}, Case{1, "qbasic", false}}) {
    const std::string s = std::to_string(c.screen), name = "W" + s + char(std::toupper(c.dialect[0]));
    SCOPED_TRACE("SCREEN " + s + " " + c.dialect);
    ASSERT_EQ(Qvl({"screen", "p.ppm", name, "--screen", s, "--array"}, dir_.path).exitCode, 0);
    const std::string program =
        ProgramOf(Qvl({"basic", name + ".QVL", "--screen", s, "--dialect", c.dialect}, dir_.path));
    EXPECT_EQ(program.find("display memory") != std::string::npos, c.memory) << program;
    EXPECT_EQ(fs::exists(dir_ / MemoryFiles(c.screen, name).front()), c.memory);
    if (!c.memory) continue;
    const std::vector<uint8_t> arrayFile = ts::ReadBytes(dir_ / (name + ".QVL"));
    MemoryImage image;
    IndexedImage array;
    std::string reason;
    ASSERT_TRUE(ReadMemoryImage(arrayFile, image, reason));
    ASSERT_TRUE(DecodeScreenArray(*ScreenLayoutNumbered(c.screen), image.data, array, reason)) << reason;
    EXPECT_EQ(MemoryPicture(c.screen, ReadMemory(dir_.path, c.screen, name)).pixels, array.pixels);
    for (const std::string& f : MemoryFiles(c.screen, name)) EXPECT_THAT(program, HasSubstr("\"" + f + "\""));
  }
  // A picture smaller than the screen is no screen's memory: it loads through the hidden page.
  ASSERT_EQ(Qvl({"prep", "p.ppm", "SMALL.QVL", "--screen", "7", "--size", "100x50"}, dir_.path).exitCode, 0);
  EXPECT_THAT(ProgramOf(Qvl({"basic", "SMALL.QVL", "--screen", "7", "--dialect", "pcbasic"}, dir_.path)),
              HasSubstr("\"SMALL.PG0\""));
  EXPECT_FALSE(fs::exists(dir_ / "SMALL.PL0"));
}

TEST_F(FullScreens, BuildMakesTheMemoryAndItsProgramInOneStep) {
  ts::WritePpm(dir_ / "cat.ppm", Bands(96, 72));
  struct Case {
    int screen;
    std::string dialect;
  };
  for (const Case& c : {Case{1, "pcbasic"}, Case{2, "gwbasic"}, Case{7, "pcbasic"}, Case{8, "pcbasic"},
                        Case{13, "qbasic"}}) {
    const std::string s = std::to_string(c.screen), name = "CAT" + s;
    SCOPED_TRACE("SCREEN " + s);
    const ts::RunResult r = Qvl(
        {"build", "cat.ppm", "--screen", s, "--screen-full", "--dialect", c.dialect, "--name", name}, dir_.path);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_THAT(r.out, Not(HasSubstr("\nqvl basic "))) << "build writes the program itself";
    const IndexedImage memory = MemoryPicture(c.screen, ReadMemory(dir_.path, c.screen, name));
    EXPECT_GT(std::count_if(memory.pixels.begin(), memory.pixels.end(), [](uint8_t p) { return p != 0; }), 1000);
    const std::vector<uint8_t> bytes = ts::ReadBytes(dir_ / (name + ".BAS"));
    const std::string program(bytes.begin(), bytes.end());
    EXPECT_THAT(program, HasSubstr("SCREEN " + s + "\r\n"));
    for (const std::string& f : MemoryFiles(c.screen, name)) EXPECT_THAT(program, HasSubstr("\"" + f + "\""));
  }
  const ts::RunResult r = Qvl({"build", "cat.ppm", "--screen", "13", "--screen-full"}, dir_.path);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_THAT(r.err, HasSubstr("PC-BASIC have no SCREEN 13 (320x200): use SCREEN 9 or the qbasic dialect"));
}

TEST_F(FullScreens, RefusalsSayWhatAFullScreenTakes) {
  ts::WritePpm(dir_ / "p.ppm", Bands(32, 24));
  struct Refusal {
    std::vector<std::string> args;
    std::string message;
  };
  for (const Refusal& c :
       {Refusal{{"screen", "p.ppm", "TOOLONGNAME", "--screen", "7"}, "must be 1 to 7 letters"},
        Refusal{{"screen", "p.ppm", "A", "--screen", "7", "--palette", "own"}, "SCREEN 7 has fixed colours"},
        Refusal{{"screen", "p.ppm", "A", "--screen", "8", "--cga-palette", "1"}, "are for SCREEN 1"},
        Refusal{{"screen", "p.ppm", "A", "--screen", "2", "--size", "641x10"}, "larger than SCREEN 2"},
        Refusal{{"screen", "p.ppm", "A", "--screen", "13", "--transparent", "3"}, "a full screen has none"},
        Refusal{{"screen", "p.ppm"}, "give a picture to read and the NAME"}}) {
    SCOPED_TRACE(c.message);
    const ts::RunResult r = Qvl(c.args, dir_.path);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_THAT(r.err, HasSubstr(c.message));
  }
  EXPECT_TRUE(ts::FilesIn(dir_.path, ".SCR").empty());
  EXPECT_TRUE(ts::FilesIn(dir_.path, ".PL0").empty());
}

}  // namespace
