// qvl make against the converter: the same bitmaps, written by netpbm and ImageMagick, made by
// `qvl make` in parallel and by quorvel itself one at a time, give the same bytes; the
// refusals carry the converter's words; an existing .QVL survives a refusal.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/rgb.h"
#include "tests/test_support.h"

using testing::HasSubstr;
using testing::Not;
using testing::IsEmpty;

namespace ts = test_support;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

enum class Tool { Netpbm, ImageMagick };

void MakeBitmap(const fs::path& bmp, int width, int height, Tool tool, unsigned seed) {
  const ts::Picture picture = ts::PatternPicture(width, height, seed);
  std::string error;
  bool ok;
  if (tool == Tool::Netpbm) {
    ok = ts::MakeStandard4BitBmp(bmp, picture, &error);
  } else {
    const fs::path ppm = bmp.parent_path() / (bmp.stem().string() + ".ppm");
    ts::WritePpm(ppm, picture);
    ok = ts::ConvertWithImageMagick(ppm, {"-colors", "16"}, "BMP3:" + bmp.string(), &error);
    fs::remove(ppm);
  }
  ASSERT_TRUE(ok) << error;
}

ts::RunResult Qvl(const std::vector<std::string>& args, const fs::path& dir = {}) {
  ts::RunResult r = ts::RunCommand(QVL_BINARY, args, dir, 300);
  EXPECT_FALSE(ts::HasSanitizerReport(r.err)) << r.err;
  return r;
}

TEST(QvlMake, SameBytesAsTheConverterAndItsReasonsForRefusals) {
  ts::ScratchDir dir("qvlmake");
  fs::create_directories(dir / "in");
  fs::create_directories(dir / "out");
  fs::create_directories(dir / "one");
  struct Made { const char* name; int width, height; Tool tool; };
  const Made made[] = {
      {"P1X1", 1, 1, Tool::Netpbm},         {"M1X17", 1, 17, Tool::ImageMagick},
      {"P7X2", 7, 2, Tool::Netpbm},         {"M8X1", 8, 1, Tool::ImageMagick},
      {"P9X160", 9, 160, Tool::Netpbm},     {"M9X161", 9, 161, Tool::ImageMagick},
      {"P15X3", 15, 3, Tool::Netpbm},       {"M16X16", 16, 16, Tool::ImageMagick},
      {"P17X259", 17, 259, Tool::Netpbm},   {"M95X40", 95, 40, Tool::ImageMagick},
      {"P96X41", 96, 41, Tool::Netpbm},     {"M100X50", 100, 50, Tool::ImageMagick},
      {"P101X100", 101, 100, Tool::Netpbm}, {"M255X7", 255, 7, Tool::ImageMagick},
      {"P256X256", 256, 256, Tool::Netpbm}, {"M311X161", 311, 161, Tool::ImageMagick},
      {"P312X259", 312, 259, Tool::Netpbm}, {"M313X10", 313, 10, Tool::ImageMagick},
      {"P320X200", 320, 200, Tool::Netpbm}, {"M504X259", 504, 259, Tool::ImageMagick},
      {"P639X102", 639, 102, Tool::Netpbm}, {"M639X1", 639, 1, Tool::ImageMagick},
  };
  std::vector<std::string> args = {"make", "-j", "4", "--out", (dir / "out").string()};
  unsigned seed = 1;
  for (const Made& m : made) {
    MakeBitmap(dir / "in" / (std::string(m.name) + ".BMP"), m.width, m.height, m.tool, seed++);
    args.push_back((dir / "in" / (std::string(m.name) + ".BMP")).string());
  }
  // The refusals, each with the words the converter prints or shows in its prompt box.
  // With the limit and the command that meets it where the converter's words name a limit.
  struct Refused { const char* name; Bytes bitmap; const char* reason; const char* fix = ""; };
  std::vector<Refused> refused = {
      {"TALL", {}, "IMAGE IS TOO TALL TO PROCESS",
       " (10 x 260: 259 rows at most: qvl prep PATH NEW.BMP --fit 639x259, or qvl screen for a full screen)"},
      {"LARGE", {}, "IMAGE IS TOO LARGE FOR ONE FILE",
       " (639 x 259 needs 82884 array bytes, 65,535 at most: qvl prep PATH NEW.BMP --fit 639x259 (or smaller)"},
      {"WIDE", {}, "IMAGE IS TOO WIDE TO VIEW",
       " (640 x 20: 639 columns at most: qvl prep PATH NEW.BMP --fit 639x259)"},
      {"TOPDOWN", ts::Build4BitBmp(20, -10, Bytes(400, 0x9A)), "NO IMAGE DRAWN TO MAKE"},
      {"NOTBMP", Bytes{'h', 'e', 'l', 'l', 'o', '\n'},
       "NOT a MS BitMaP Image Filename Only the .BMP format will convert.",
       " (the converter takes 16-colour bitmaps with their pixels at byte 118: qvl prep PATH NEW.BMP makes one"},
      {"EIGHTBIT", {}, "EIGHTBIT.BMP Is NOT in 16 Color, 1 Plane format. This program will not make a conversion.",
       " (the converter takes 16-colour bitmaps"},
      {"LONGNAME12", ts::Build4BitBmp(8, 1, Bytes(4, 0x12)),
       "not a DOS name (at most 8 letters or digits, a dot and 3), which DOS programs cannot open: call it "},
  };
  MakeBitmap(dir / "in" / "TALL.BMP", 10, 260, Tool::Netpbm, 90);
  MakeBitmap(dir / "in" / "LARGE.BMP", 639, 259, Tool::Netpbm, 91);
  MakeBitmap(dir / "in" / "WIDE.BMP", 640, 20, Tool::Netpbm, 92);
  ts::WritePpm(dir / "in" / "e.ppm", ts::PatternPicture(12, 5));
  std::string error;
  ASSERT_TRUE(ts::ConvertWithPpmtobmp(dir / "in" / "e.ppm", {"-bpp", "8"}, dir / "in" / "EIGHTBIT.BMP", &error))
      << error;
  fs::remove(dir / "in" / "e.ppm");
  for (const Refused& r : refused) {
    if (!r.bitmap.empty()) ts::WriteBytes(dir / "in" / (std::string(r.name) + ".BMP"), r.bitmap);
    args.push_back((dir / "in" / (std::string(r.name) + ".BMP")).string());
  }
  const ts::RunResult run = Qvl(args);
  EXPECT_EQ(run.exitCode, 1) << ts::Describe(run);
  EXPECT_THAT(run.out, HasSubstr("qvl make: 22 of 29 made, 7 refused"));

  for (const Made& m : made) {
    const std::string name = m.name;
    fs::copy_file(dir / "in" / (name + ".BMP"), dir / "one" / (name + ".BMP"));
    const ts::RunResult own = ts::RunQuorvel({"--headless", "--keys", "{Enter}{Esc}", name}, dir / "one");
    ASSERT_EQ(own.exitCode, 0) << ts::Describe(own);
    EXPECT_EQ(ts::ReadBytes(dir / "out" / (name + ".QVL")), ts::ReadBytes(dir / "one" / (name + ".QVL"))) << name;
    const std::string line = (dir / "in" / (name + ".BMP")).string() + ": made " +
                             (dir / "out" / (name + ".QVL")).string() + ", " + std::to_string(m.width) + " x " +
                             std::to_string(m.height) + ", " +
                             std::to_string(fs::file_size(dir / "one" / (name + ".QVL"))) + " bytes\n";
    EXPECT_THAT(run.out, HasSubstr(line));
  }
  for (const Refused& r : refused) {
    const std::string path = (dir / "in" / (std::string(r.name) + ".BMP")).string();
    std::string fix = r.fix;
    if (const size_t at = fix.find("PATH"); at != std::string::npos) fix.replace(at, 4, path);
    EXPECT_THAT(run.out, HasSubstr(path + ": refused: " + r.reason + fix));
    EXPECT_FALSE(fs::exists(dir / "out" / (std::string(r.name) + ".QVL"))) << r.name;
  }
  // The EGA machine makes the same bytes.
  fs::create_directories(dir / "ega");
  const ts::RunResult ega = Qvl({"make", "--adapter", "ega", "--out", (dir / "ega").string(),
                                 (dir / "in" / "M9X161.BMP").string(), (dir / "in" / "P312X259.BMP").string()});
  EXPECT_EQ(ega.exitCode, 0) << ts::Describe(ega);
  for (const char* name : {"M9X161.QVL", "P312X259.QVL"})
    EXPECT_EQ(ts::ReadBytes(dir / "ega" / name), ts::ReadBytes(dir / "out" / name)) << name;
  // Nothing but the made files is left in the output folder.
  EXPECT_EQ(ts::FilesIn(dir / "out").size(), std::size(made));
}

TEST(QvlMake, AnExistingFileIsReplacedOnlyByAMadeOne) {
  ts::ScratchDir dir("qvlmake");
  const Bytes old = {0xFD, 0, 0x20, 0, 0, 4, 0, 1, 0, 1, 0};
  ts::WriteBytes(dir / "PIC.QVL", old);
  MakeBitmap(dir / "PIC.BMP", 10, 260, Tool::Netpbm, 3);  // too tall
  ts::RunResult r = Qvl({"make", "PIC.BMP"}, dir.path);
  EXPECT_EQ(r.exitCode, 1) << ts::Describe(r);
  EXPECT_EQ(ts::ReadBytes(dir / "PIC.QVL"), old);

  MakeBitmap(dir / "PIC.BMP", 10, 20, Tool::Netpbm, 3);
  fs::permissions(dir / "PIC.QVL", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  r = Qvl({"make", "--adapter", "ega", "PIC.BMP"}, dir.path);
  EXPECT_EQ(r.exitCode, 0) << ts::Describe(r);
  EXPECT_EQ(r.out, "PIC.BMP: made PIC.QVL, 10 x 20, 171 bytes\nqvl make: 1 of 1 made, 0 refused\n");
  EXPECT_EQ(fs::file_size(dir / "PIC.QVL"), 171u);
  // The replaced file keeps the old one's permissions.
  EXPECT_EQ(fs::status(dir / "PIC.QVL").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(ts::FilesIn(dir.path).size(), 2u);  // PIC.BMP and PIC.QVL, no temporary file

  // A link in the file's place is followed: the file it names is replaced in its own folder,
  // with its permissions, and the link stays.
  fs::create_directory(dir / "elsewhere");
  ts::WriteBytes(dir / "elsewhere" / "KEEP.BIN", old);
  fs::permissions(dir / "elsewhere" / "KEEP.BIN", fs::perms::owner_read | fs::perms::owner_write);
  fs::remove(dir / "PIC.QVL");
  fs::create_symlink(dir / "elsewhere" / "KEEP.BIN", dir / "PIC.QVL");
  r = Qvl({"make", "PIC.BMP"}, dir.path);
  EXPECT_EQ(r.exitCode, 0) << ts::Describe(r);
  EXPECT_TRUE(fs::is_symlink(dir / "PIC.QVL"));
  EXPECT_EQ(fs::file_size(dir / "elsewhere" / "KEEP.BIN"), 171u);
  EXPECT_EQ(fs::status(dir / "elsewhere" / "KEEP.BIN").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(ts::FilesIn(dir / "elsewhere").size(), 1u);
}

TEST(QvlMake, NamesTheConverterCannotTakeOrThatClash) {
  ts::ScratchDir dir("qvlmake");
  fs::create_directories(dir / "a");
  fs::create_directories(dir / "b");
  MakeBitmap(dir / "a" / "PIC.BMP", 8, 8, Tool::Netpbm, 4);
  fs::copy_file(dir / "a" / "PIC.BMP", dir / "b" / "pic.bmp");
  fs::copy_file(dir / "a" / "PIC.BMP", dir / "a" / "PIC.PNG");
  fs::copy_file(dir / "a" / "PIC.BMP", dir / "a" / "P\x1b[2J.BMP");
  fs::create_directories(dir / "a" / "DIR.BMP");
  const ts::RunResult r =
      Qvl({"make", "--out", ".", "a/PIC.BMP", "b/pic.bmp", "a/PIC.PNG", "a/P\x1b[2J.BMP", "a/GONE.BMP", "a/DIR.BMP"},
          dir.path);
  EXPECT_EQ(r.exitCode, 1) << ts::Describe(r);
  EXPECT_THAT(r.out, HasSubstr("a/PIC.BMP: made ./PIC.QVL"));
  EXPECT_THAT(r.out, HasSubstr("b/pic.bmp: refused: its .QVL would replace the one made from a/PIC.BMP"));
  EXPECT_THAT(r.out, HasSubstr("a/PIC.PNG: refused: the converter takes only files named NAME.BMP"));
  EXPECT_THAT(r.out, HasSubstr("a/P\\x1b[2J.BMP: refused:"));
  EXPECT_THAT(r.out, HasSubstr("a/GONE.BMP: refused: cannot read it: No such file or directory"));
  EXPECT_THAT(r.out, HasSubstr("a/DIR.BMP: refused: cannot read it: is a folder, not a regular file"));
  EXPECT_THAT(r.out, Not(HasSubstr("\x1b")));
}

// A bitmap whose colour table does not show what the converter will (it reads the pixel numbers
// alone) is made, with a warning that names the colours and qvl prep as the fix; the tables the
// converter's order agrees with, or that a palette file carries, give none.
TEST(QvlMake, WarnsOfAColourTableNotInTheConvertersOrder) {
  ts::ScratchDir dir("qvlmake");
  // Pixel numbers 1 (shown red) and 9 (shown light red), a row of 8 pixels.
  const Bytes pixels = {0x11, 0x99, 0x11, 0x99};
  const auto withTable = [&](std::initializer_list<std::pair<int, Rgb>> entries) {
    Bytes bmp = ts::Build4BitBmp(8, 1, pixels);
    for (const auto& [index, c] : entries) {
      bmp[54 + 4 * size_t(index)] = c.b;
      bmp[55 + 4 * size_t(index)] = c.g;
      bmp[56 + 4 * size_t(index)] = c.r;
    }
    return bmp;
  };
  const struct {
    const char* name;
    Bytes bitmap;
    const char* warning;  // empty: none
  } kCases[] = {
      {"WINDOWS", ts::Build4BitBmp(8, 1, pixels), ""},
      // Near the colours shown, in the converter's order: no warning.
      {"NEAR", withTable({{1, {0xA0, 0x08, 0x00}}, {9, {0xF0, 0x50, 0x50}}}), ""},
      // Sorted blue first, as a quantiser writes: both used entries show in another colour.
      {"SORTED", withTable({{1, {0x00, 0x00, 0xA0}}, {9, {0x50, 0x50, 0xF0}}}),
       "#0000A0 shows as colour 4 #AA0000, #5050F0 shows as colour 12 #FF5555"},
      // Windows's table with one entry changed still shows its colours near enough (#FF0000 as #FF5555);
      // an entry no pixel uses does not matter.
      {"UNUSED", withTable({{2, {0x00, 0x00, 0xA0}}}), ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ts::WriteBytes(dir / (std::string(c.name) + ".BMP"), c.bitmap);
    const ts::RunResult r = Qvl({"make", std::string(c.name) + ".BMP"}, dir.path);
    EXPECT_EQ(r.exitCode, 0) << ts::Describe(r);
    EXPECT_TRUE(fs::exists(dir / (std::string(c.name) + ".QVL")));
    if (*c.warning == 0) {
      EXPECT_THAT(r.out, Not(HasSubstr("warning"))) << r.out;
    } else {
      EXPECT_THAT(r.out, HasSubstr(std::string(c.name) + ".BMP: warning: its colour table is not in the "
                                   "converter's order"));
      EXPECT_THAT(r.out, HasSubstr(c.warning));
      EXPECT_THAT(r.out, HasSubstr("qvl prep " + std::string(c.name) + ".BMP NEW.BMP"));
    }
  }
  // The bitmap qvl prep writes of an ImageMagick bitmap that warns does not.
  MakeBitmap(dir / "IM.BMP", 40, 20, Tool::ImageMagick, 7);
  EXPECT_THAT(Qvl({"make", "IM.BMP"}, dir.path).out, HasSubstr("IM.BMP: warning:"));
  ASSERT_EQ(Qvl({"prep", "IM.BMP", "FIXED.BMP"}, dir.path).exitCode, 0);
  const ts::RunResult fixed = Qvl({"make", "FIXED.BMP"}, dir.path);
  EXPECT_EQ(fixed.exitCode, 0) << ts::Describe(fixed);
  EXPECT_THAT(fixed.out, Not(HasSubstr("warning")));
}

// Names a BASIC program could not open are refused before the converter runs, with a DOS name to
// use; a bitmap missing under the name given but there under another case is named.
TEST(QvlMake, DosNamesAndNamesUnderAnotherCase) {
  ts::ScratchDir dir("qvlmake");
  const Bytes bitmap = ts::Build4BitBmp(8, 1, Bytes(4, 0x12));
  const struct {
    const char* file;   // written as it stands
    const char* given;  // the name qvl make is given
    const char* says;
  } kCases[] = {
      {"my-logo-for-game.bmp", "my-logo-for-game.bmp", "refused: not a DOS name (at most 8 letters or digits, a "
                                                       "dot and 3), which DOS programs cannot open: call it "
                                                       "MYLOGOFO.BMP"},
      {"MY LOGO.BMP", "MY LOGO.BMP", "call it MYLOGO.BMP"},
      {"A.B.BMP", "A.B.BMP", "call it AB.BMP"},
      {"LOGO.BMP", "logo.BMP", "refused: cannot read it: No such file or directory (there is LOGO.BMP)"},
      {"small.bmp", "small.bmp", "made SMALL.QVL"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.given);
    ts::WriteBytes(dir / c.file, bitmap);
    const ts::RunResult r = Qvl({"make", c.given}, dir.path);
    EXPECT_THAT(r.out, HasSubstr(std::string(c.given) + ": ")) << r.out;
    EXPECT_THAT(r.out, HasSubstr(c.says)) << r.out;
  }
  EXPECT_EQ(ts::FilesIn(dir.path).size(), std::size(kCases) + 1);  // SMALL.QVL alone is new
}

// The converter sees only the bitmap named, whatever lies beside it: a name that differs only in
// case from the bitmap or from its .QVL is left alone, a read-only .QVL is replaced with its
// permissions kept, a bitmap behind a link is read through it.
TEST(QvlMake, OtherNamesInTheFolderAreLeftAlone) {
  ts::ScratchDir dir("qvlmake");
  const Bytes old = {0xFD, 0, 0x20, 0, 0, 4, 0, 1, 0, 1, 0};
  MakeBitmap(dir / "A.BMP", 8, 8, Tool::Netpbm, 7);
  ts::WriteBytes(dir / "a.qvl", old);  // the converter's own lookup would take this one for A.QVL
  MakeBitmap(dir / "B.BMP", 9, 9, Tool::Netpbm, 8);
  MakeBitmap(dir / "b.bmp", 10, 10, Tool::Netpbm, 9);  // and this one, or B.BMP, for B
  MakeBitmap(dir / "C.BMP", 11, 11, Tool::Netpbm, 10);
  ts::WriteBytes(dir / "C.QVL", old);
  fs::permissions(dir / "C.QVL", fs::perms::owner_read);
  fs::create_directory(dir / "real");
  MakeBitmap(dir / "real" / "X.BMP", 12, 12, Tool::Netpbm, 11);
  fs::create_symlink(dir / "real" / "X.BMP", dir / "D.BMP");
  const ts::RunResult r = Qvl({"make", "-j", "2", "A.BMP", "B.BMP", "C.BMP", "D.BMP"}, dir.path);
  EXPECT_EQ(r.exitCode, 0) << ts::Describe(r);
  EXPECT_EQ(ts::ReadBytes(dir / "a.qvl"), old);
  EXPECT_THAT(r.out, testing::HasSubstr("A.BMP: made A.QVL, 8 x 8"));
  EXPECT_THAT(r.out, testing::HasSubstr("B.BMP: made B.QVL, 9 x 9"));
  EXPECT_THAT(r.out, testing::HasSubstr("C.BMP: made C.QVL, 11 x 11"));
  EXPECT_THAT(r.out, testing::HasSubstr("D.BMP: made D.QVL, 12 x 12"));
  EXPECT_EQ(fs::status(dir / "C.QVL").permissions() & fs::perms::all, fs::perms::owner_read);
  EXPECT_EQ(ts::FilesIn(dir.path, ".QVL").size(), 4u);
  EXPECT_TRUE(fs::is_symlink(dir / "D.BMP"));
}

// The progress bar goes to standard error only when that is a terminal (here one that script(1)
// provides); the lines and the summary are the same either way.
TEST(QvlMake, ProgressOnlyOnATerminal) {
  if (!fs::exists("/usr/bin/script")) GTEST_SKIP() << "no /usr/bin/script";
  ts::ScratchDir dir("qvlmake");
  MakeBitmap(dir / "A.BMP", 8, 8, Tool::Netpbm, 5);
  MakeBitmap(dir / "B.BMP", 9, 9, Tool::Netpbm, 6);
  const ts::RunResult plain = Qvl({"make", "-j", "1", "A.BMP", "B.BMP"}, dir.path);
  EXPECT_EQ(plain.exitCode, 0) << ts::Describe(plain);
  EXPECT_THAT(plain.err, IsEmpty());
  const ts::RunResult tty = ts::RunCommand(
      "/usr/bin/script", {"-qec", std::string(QVL_BINARY) + " make -j 1 A.BMP B.BMP", "/dev/null"}, dir.path);
  EXPECT_EQ(tty.exitCode, 0) << ts::Describe(tty);
  EXPECT_THAT(tty.out, HasSubstr("[===============               ] 1/2"));
  EXPECT_THAT(tty.out, HasSubstr("[==============================] 2/2"));
  EXPECT_THAT(tty.out, HasSubstr("B.BMP: made B.QVL, 9 x 9, 83 bytes"));
}

TEST(QvlMake, BadUsageIsExitTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {"make"}, {"make", "-j", "0", "A.BMP"}, {"make", "-j"}, {"make", "--adapter", "cga", "A.BMP"},
      {"make", "--out", "/nonexistent/folder", "A.BMP"}, {"make", "--frobnicate", "A.BMP"},
  };
  for (const auto& args : cases) {
    const ts::RunResult r = Qvl(args);
    EXPECT_EQ(r.exitCode, 2) << args.back() << "\n" << ts::Describe(r);
    EXPECT_THAT(r.err, HasSubstr("usage: qvl make"));
  }
}

}  // namespace
