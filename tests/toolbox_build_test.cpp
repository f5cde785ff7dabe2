// qvl build: one step from a picture to the files and the program, the same bytes as the steps
// run by hand (qvl prep, make, sprite, sheet, screen, basic), on the dialect's screen.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/test_support.h"

namespace ts = test_support;
namespace fs = std::filesystem;
using testing::HasSubstr;

namespace {

ts::RunResult Qvl(const std::vector<std::string>& args, const fs::path& dir) {
  ts::RunResult r = ts::RunCommand(QVL_BINARY, args, dir, 300);
  EXPECT_FALSE(ts::HasSanitizerReport(r.err)) << r.err;
  return r;
}

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Each form against the commands it stands for, run by hand in a folder of their own.
TEST(QvlBuild, TheSameFilesAsTheStepsByHand) {
  const struct {
    const char* name;
    std::vector<std::string> options;
    std::vector<std::vector<std::string>> steps;  // by hand, in the folder "hand"; IN is the picture
    std::vector<std::string> files;               // what both leave besides the picture
    std::string basic;                            // qvl basic's words for the program by hand
    std::string run;                              // the command build prints
  } kCases[] = {
      {"a picture for PC-BASIC (SCREEN 9)",
       {},
       {{"prep", "IN", "MYLOGO.BMP", "--screen", "9"}, {"make", "MYLOGO.BMP"}},
       {"MYLOGO.BMP", "MYLOGO.QVL"},
       "MYLOGO.QVL --dialect pcbasic --screen 9",
       "run it: pcbasic MYLOGO.BAS"},
      {"a picture for QBasic (SCREEN 12), dithered otherwise",
       {"--dialect", "qbasic", "--dither", "none"},
       {{"prep", "IN", "MYLOGO.BMP", "--screen", "12", "--dither", "none"}, {"make", "MYLOGO.BMP"}},
       {"MYLOGO.BMP", "MYLOGO.QVL"},
       "MYLOGO.QVL --dialect qbasic --screen 12",
       "run it: in DOS, in the folder of the files: QBASIC /RUN MYLOGO.BAS"},
      {"a picture of its own palette for GW-BASIC",
       {"--dialect", "gwbasic", "--palette", "own"},
       {{"prep", "IN", "MYLOGO.BMP", "--screen", "9", "--palette", "own"}, {"make", "MYLOGO.BMP"}},
       {"MYLOGO.BMP", "MYLOGO.QVL", "MYLOGO.PAL"},
       "MYLOGO.QVL --dialect gwbasic --screen 9",
       "GWBASIC MYLOGO.BAS"},
      {"a sprite",
       {"--sprite"},
       {{"sprite", "IN", "MYLOGO.QVL", "MYLOGOM.QVL", "--screen", "9"}},
       {"MYLOGO.QVL", "MYLOGOM.QVL"},
       "MYLOGO.QVL --sprite MYLOGOM.QVL --dialect pcbasic --screen 9",
       "run it: pcbasic MYLOGO.BAS"},
      {"a sheet",
       {"--sheet", "8x8"},
       {{"sheet", "IN", "MYLOGO.QVL", "--tile", "8x8", "--screen", "9"}},
       {"MYLOGO.QVL"},
       "MYLOGO.QVL --dialect pcbasic --screen 9",
       "run it: pcbasic MYLOGO.BAS"},
      {"a full screen",
       {"--screen-full"},
       {{"screen", "IN", "MYLOGO", "--screen", "9"}},
       {"MYLOGO1.QVL", "MYLOGO2.QVL", "MYLOGO3.QVL", "MYLOGO4.QVL"},
       "MYLOGO1.QVL MYLOGO2.QVL MYLOGO3.QVL MYLOGO4.QVL --dialect pcbasic --screen 9",
       "run it: pcbasic MYLOGO.BAS"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ts::ScratchDir dir("build");
    fs::create_directories(dir / "hand");
    // Its name is no DOS name: the files take one made from it.
    ts::WritePpm(dir / "my-logo.ppm", ts::PatternPicture(40, 24, 3));
    std::vector<std::string> args = {"build", "my-logo.ppm"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ts::RunResult built = Qvl(args, dir.path);
    ASSERT_EQ(built.exitCode, 0) << ts::Describe(built);
    EXPECT_THAT(built.out, HasSubstr("my-logo.ppm: the files are called MYLOGO (a DOS name)"));
    EXPECT_THAT(built.out, HasSubstr(c.run));

    fs::copy_file(dir / "my-logo.ppm", dir / "hand" / "my-logo.ppm");
    for (std::vector<std::string> step : c.steps) {
      for (std::string& word : step)
        if (word == "IN") word = "my-logo.ppm";
      const ts::RunResult r = Qvl(step, dir / "hand");
      ASSERT_EQ(r.exitCode, 0) << ts::Describe(r);
    }
    std::vector<std::string> basic = {"basic"};
    for (size_t at = 0, end; at <= c.basic.size(); at = end + 1) {
      end = c.basic.find(' ', at);
      if (end == std::string::npos) end = c.basic.size();
      basic.push_back(c.basic.substr(at, end - at));
    }
    const ts::RunResult program = Qvl(basic, dir / "hand");
    ASSERT_EQ(program.exitCode, 0) << ts::Describe(program);
    for (const std::string& file : c.files)
      EXPECT_EQ(ts::ReadBytes(dir / file), ts::ReadBytes(dir / "hand" / file)) << file;
    EXPECT_EQ(Text(ts::ReadBytes(dir / "MYLOGO.BAS")), program.out);
    // The picture, the program, and the plane files qvl basic writes beside each image file for
    // the PC-BASIC program, the same as by hand.
    size_t planeFiles = 0;
    for (const fs::directory_entry& f : fs::directory_iterator(dir.path))
      if (f.path().extension().string().rfind(".PG", 0) == 0) {
        ++planeFiles;
        EXPECT_EQ(ts::ReadBytes(f.path()), ts::ReadBytes(dir / "hand" / f.path().filename())) << f.path();
      }
    EXPECT_EQ(ts::FilesIn(dir.path).size(), c.files.size() + 2 + planeFiles);
  }
}

// --out and --name place and name the files; a screen the dialect lacks, a name that is no DOS
// name and a missing picture are refused before a file is written.
TEST(QvlBuild, FolderNameAndRefusals) {
  ts::ScratchDir dir("build");
  fs::create_directories(dir / "game");
  ts::WritePpm(dir / "pic.ppm", ts::PatternPicture(16, 8, 5));
  const ts::RunResult placed = Qvl({"build", "pic.ppm", "--out", "game", "--name", "hero"}, dir.path);
  ASSERT_EQ(placed.exitCode, 0) << ts::Describe(placed);
  for (const char* file : {"HERO.BMP", "HERO.QVL", "HERO.BAS"}) EXPECT_TRUE(fs::exists(dir / "game" / file)) << file;
  EXPECT_THAT(placed.out, HasSubstr("run it: cd game && pcbasic HERO.BAS"));

  const struct {
    std::vector<std::string> args;
    int exitCode;
    const char* says;
  } kRefused[] = {
      {{"build", "pic.ppm", "--screen", "12"}, 2, "no SCREEN 12"},
      {{"build", "pic.ppm", "--dialect", "gwbasic", "--screen", "12"}, 2, "no SCREEN 12"},
      {{"build", "pic.ppm", "--name", "TOOLONGNAME"}, 2, "at most 8 letters or digits, no extension: e.g. TOOLONGN"},
      {{"build", "pic.ppm", "--sprite", "--name", "EIGHTCHR"}, 2, "at most 7"},
      {{"build", "pic.ppm", "--name", "A.B"}, 2, "no extension"},
      {{"build", "pic.ppm", "--sheet", "big"}, 2, "--sheet needs the tile's size"},
      {{"build", "pic.ppm", "--out", "nowhere"}, 2, "--out: no folder nowhere"},
      {{"build", "pic.ppm", "--dither", "lots"}, 2, "the methods are"},
      {{"build", "gone.png"}, 1, "gone.png"},
      {{"build"}, 2, "no picture named"},
  };
  for (const auto& r : kRefused) {
    SCOPED_TRACE(::testing::PrintToString(r.args));
    const ts::RunResult run = Qvl(r.args, dir.path);
    EXPECT_EQ(run.exitCode, r.exitCode) << ts::Describe(run);
    EXPECT_THAT(run.err, HasSubstr(r.says));
    EXPECT_EQ(ts::FilesIn(dir.path).size(), 1u);  // the picture alone
  }
}

}  // namespace
