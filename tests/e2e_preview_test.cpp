// Headless runs of the real program on bitmaps written by ImageMagick and netpbm, on the
// variants those tools write that the converter refuses, on the public BMP suite (as it is
// and with its offset patched to 118) and on hand-made oddities, in both display modes. The
// first screenshot is compared with an independent decoding of the file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/test_support.h"

using testing::HasSubstr;
using testing::Not;
using testing::IsEmpty;

namespace ts = test_support;
namespace fs = std::filesystem;

namespace {

const std::string kNotSixteen = "PIC.BMP Is NOT in 16 Color, 1 Plane format.";
const std::string kNotBitmap = "NOT a MS BitMaP Image Filename";

struct Outcome {
  ts::RunResult run;
  ts::Screenshot first;
  bool hasShot = false;
  std::string shotError;
};

// Runs quorvel on PIC (written as PIC.BMP into a fresh drive folder), Esc for the command loop.
Outcome RunOn(const ts::ScratchDir& dir, const std::vector<uint8_t>& bitmap, const std::string& adapter,
              std::vector<std::string> extra = {}, const std::string& name = "PIC") {
  const fs::path drive = dir / "drive", snaps = dir / ("snaps-" + adapter);
  fs::create_directories(drive);
  fs::remove_all(snaps);
  fs::create_directories(snaps);
  if (!bitmap.empty() || name == "PIC") ts::WriteBytes(drive / "PIC.BMP", bitmap);
  std::vector<std::string> args{"--headless", "--snap-dir", snaps.string(), "--drive", drive.string(),
                                "--adapter", adapter};
  if (std::find(extra.begin(), extra.end(), "--keys") == extra.end()) extra.insert(extra.begin(), {"--keys", "{Esc}"});
  args.insert(args.end(), extra.begin(), extra.end());
  if (!name.empty()) args.push_back(name);
  Outcome o;
  o.run = ts::RunQuorvel(args, dir.path);
  const auto shots = ts::Snapshots(snaps);
  if (!shots.empty()) o.hasShot = ts::ReadIndexedPng(shots.front(), o.first, &o.shotError);
  return o;
}

void ExpectCleanEnd(const Outcome& o, int exitCode = 0) {
  EXPECT_EQ(o.run.exitCode, exitCode) << ts::Describe(o.run);
  EXPECT_EQ(o.run.signal, 0);
  EXPECT_FALSE(o.run.timedOut);
  EXPECT_FALSE(ts::HasSanitizerReport(o.run.err)) << o.run.err.substr(0, 3000);
}

// Where the text of one colour stands on a screenshot: the text rows (cells of `cell` scan
// lines) holding that colour, its first and last column, and its pixel count.
struct TextSpan {
  std::vector<int> rows;
  int firstColumn = 0, lastColumn = 0, pixels = 0;
};
TextSpan TextOf(const ts::Screenshot& s, uint8_t colour, int cell = 16) {
  TextSpan t;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      if (s.At(x, y) != colour) continue;
      const int row = y / cell + 1, column = x / 8 + 1;
      if (t.rows.empty() || t.rows.back() != row) t.rows.push_back(row);
      if (t.pixels++ == 0 || column < t.firstColumn) t.firstColumn = column;
      t.lastColumn = std::max(t.lastColumn, column);
    }
  return t;
}

ts::Screenshot Shot(const fs::path& snaps, size_t index) {
  const auto shots = ts::Snapshots(snaps);
  ts::Screenshot s;
  if (index < shots.size()) EXPECT_TRUE(ts::ReadIndexedPng(shots[index], s));
  else ADD_FAILURE() << "no screenshot " << index + 1 << " of " << shots.size();
  return s;
}

// The screen after the preview: the rectangle holds the decoded pixels, the caption stands
// above it, the banner is on the bar, dark grey everywhere else (the prompt box's band apart).
void ExpectPreviewScreen(const Outcome& o, const std::vector<uint8_t>& bytes, const std::string& adapter) {
  ASSERT_TRUE(o.hasShot) << o.shotError << ts::Describe(o.run);
  const ts::Screenshot& s = o.first;
  const bool vga = adapter == "vga";
  ASSERT_EQ(s.width, 640);
  ASSERT_EQ(s.height, vga ? 480 : 350);
  ts::DecodedBitmap d;
  ASSERT_TRUE(ts::Decode4BitBmp(bytes, d));
  const int16_t width = int16_t(d.width), height = int16_t(d.height);
  const int top = height <= 160 ? 140 : 56;
  const int left = std::clamp(312 - width, 0, 216);
  const int right = left + width - 1, bottom = top + height - 1;
  const int cell = vga ? 16 : 14;
  const int infoRow = vga ? top / 16 : top / 14 - 1;
  const int captionTop = (infoRow - 1) * cell, captionLeft = left / 8 * 8, captionRight = captionLeft + 7 * 8 - 1;
  const int promptTop = vga ? 363 : 321;
  int bad = 0, captionWhite = 0;
  auto fail = [&](int x, int y, const char* what, int want) {
    if (++bad <= 8) ADD_FAILURE() << what << " at " << x << "," << y << ": " << int(s.At(x, y)) << " not " << want;
  };
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < 640; ++x) {
      const uint8_t c = s.At(x, y);
      if (y <= 16) {
        if (c != 0 && c != 2) fail(x, y, "bar", 0);
        if (y == 13 && x >= 135 && c != (x <= 638 ? 2 : 0)) fail(x, y, "underline", x <= 638 ? 2 : 0);
        if (y == 16 && c != 0) fail(x, y, "bar's last line", 0);
      } else if (x >= left && x <= right && y >= top && y <= bottom) {
        const uint8_t want = d.At(x - left, y - top);
        if (c != want) fail(x, y, "preview", want);
      } else if (y >= captionTop && y < captionTop + cell && x >= captionLeft && x <= captionRight) {
        if (c != 8 && c != 15) fail(x, y, "caption", 8);
        captionWhite += c == 15;
      } else if (y >= promptTop && y <= promptTop + 41) {
        // the command loop's prompt box
      } else if (c != 8) {
        fail(x, y, "background", 8);
      }
    }
  EXPECT_EQ(bad, 0);
  EXPECT_GT(captionWhite, 7 * 10) << "the caption PIC.BMP";
}

ts::Picture Pattern(int w, int h) { return ts::PatternPicture(w, h, unsigned(w * 7919 + h)); }

struct ToolCase {
  const char* tool;  // "magick", "magick-palette", "ppmtobmp", "ppmtobmp-map"
  int width, height;
};
void PrintTo(const ToolCase& c, std::ostream* os) { *os << c.tool << " " << c.width << " x " << c.height; }

class ToolBitmaps : public ::testing::TestWithParam<ToolCase> {};

TEST_P(ToolBitmaps, PreviewShowsExactlyTheBitmap) {
  const ToolCase& c = GetParam();
  ts::ScratchDir dir("e2e-tool");
  const ts::Picture picture = Pattern(c.width, c.height);
  ts::WritePpm(dir / "in.ppm", picture);
  std::string error;
  const fs::path bmp = dir / "made.bmp";
  const std::string tool = c.tool;
  if (tool == "magick") {
    ASSERT_TRUE(ts::ConvertWithImageMagick(dir / "in.ppm", {"-colors", "16"}, "BMP3:" + bmp.string(), &error)) << error;
  } else if (tool == "magick-palette") {
    ASSERT_TRUE(ts::ConvertWithImageMagick(dir / "in.ppm", {"-colors", "16", "-type", "Palette"},
                                           "BMP3:" + bmp.string(), &error))
        << error;
  } else if (tool == "ppmtobmp") {
    ASSERT_TRUE(ts::ConvertWithPpmtobmp(dir / "in.ppm", {"-bpp", "4", "-windows"}, bmp, &error)) << error;
  } else {
    ASSERT_TRUE(ts::MakeStandard4BitBmp(bmp, picture, &error)) << error;
  }
  const auto bytes = ts::ReadBytes(bmp);
  ts::DecodedBitmap d;
  ASSERT_TRUE(ts::Decode4BitBmp(bytes, d));
  ASSERT_EQ(d.dataOffset, 118) << "the tool no longer writes a 16-colour bitmap";
  for (const char* adapter : {"vga", "ega"}) {
    SCOPED_TRACE(adapter);
    const Outcome o = RunOn(dir, bytes, adapter);
    ExpectCleanEnd(o);
    ExpectPreviewScreen(o, bytes, adapter);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ToolBitmaps,
                         ::testing::Values(ToolCase{"magick", 10, 4}, ToolCase{"magick", 33, 17},
                                           ToolCase{"magick", 312, 259}, ToolCase{"magick", 7, 161},
                                           ToolCase{"magick", 400, 30}, ToolCase{"magick-palette", 160, 160},
                                           ToolCase{"ppmtobmp", 95, 20},
                                           ToolCase{"ppmtobmp", 100, 100}, ToolCase{"ppmtobmp", 1, 1},
                                           ToolCase{"ppmtobmp-map", 320, 200}, ToolCase{"ppmtobmp-map", 13, 259},
                                           ToolCase{"ppmtobmp-map", 640, 8}),
                         [](const auto& info) {
                           std::string tool = info.param.tool;
                           std::replace(tool.begin(), tool.end(), '-', '_');
                           return tool + "_" + std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

// The variants the tools write that are not 16-colour, 1-plane bitmaps at offset 118.
TEST(RefusedToolBitmaps, EachIsRefusedWithTheSixteenColourLines) {
  ts::ScratchDir dir("e2e-refused");
  ts::WritePpm(dir / "in.ppm", Pattern(40, 30));
  ts::Picture bw = Pattern(40, 30);
  for (auto& p : bw.pixels) p = (p.r + p.g + p.b) % 2 ? ts::kWindowsColours[15] : ts::kWindowsColours[0];
  ts::WritePpm(dir / "bw.ppm", bw);
  struct Variant {
    const char* name;
    bool magick;
    std::vector<std::string> options;
    const char* out;
  };
  const Variant variants[] = {
      {"V5 header", true, {"-colors", "16"}, "v5.bmp"},
      {"OS/2 header", true, {"-colors", "16"}, "BMP2:os2.bmp"},
      {"8-bit RLE", true, {"-colors", "16", "-compress", "RLE"}, "BMP3:rle8.bmp"},
      {"24-bit", true, {"-type", "TrueColor"}, "BMP3:rgb24.bmp"},
      {"1-bit", false, {"-bpp", "1", "-windows"}, "bw.bmp"},
      {"8-bit", false, {"-bpp", "8", "-windows"}, "pal8.bmp"},
      {"OS/2 4-bit", false, {"-bpp", "4", "-os2"}, "os2-4.bmp"},
  };
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.name);
    std::string error, out = v.out;
    const fs::path file = dir / out.substr(out.find(':') + 1);
    if (v.magick)
      ASSERT_TRUE(ts::ConvertWithImageMagick(
          dir / "in.ppm", v.options,
          (out.find(':') != std::string::npos ? out.substr(0, out.find(':') + 1) : "") + file.string(), &error))
          << error;
    else
      ASSERT_TRUE(ts::ConvertWithPpmtobmp(dir / (out == "bw.bmp" ? "bw.ppm" : "in.ppm"), v.options, file, &error))
          << error;
    const auto bytes = ts::ReadBytes(file);
    ASSERT_NE(ts::GetLe32(bytes, 10), 118u);
    const Outcome o = RunOn(dir, bytes, "vga");
    ExpectCleanEnd(o);
    EXPECT_THAT(o.run.err, HasSubstr(kNotSixteen + "\nThis program will not make a conversion."));
    EXPECT_EQ(TextOf(Shot(dir / "snaps-vga", 0), 10).rows, (std::vector<int>{1, 2}));  // light green, at the top
    EXPECT_TRUE(fs::exists(dir / "drive" / "PIC.BMP"));
    EXPECT_FALSE(fs::exists(dir / "drive" / "PIC.QVL"));
  }
}

// ---- The public BMP suite ----

std::vector<std::string> SuiteFiles() {
  std::vector<std::string> names;
  const fs::path root = fs::path(QUORVEL_SHARED_DIR) / "testdata" / "bmpsuite";
  for (const char* folder : {"b", "g", "q", "x"})
    for (const auto& f : ts::FilesIn(root / folder, ".bmp"))
      names.push_back(std::string(folder) + "/" + f.filename().string());
  return names;
}

class BmpSuite : public ::testing::TestWithParam<std::string> {};

TEST_P(BmpSuite, RefusedAsItIsAndDecodedSafelyWithOffset118) {
  ts::ScratchDir dir("e2e-suite");
  auto bytes = ts::ReadBytes(fs::path(QUORVEL_SHARED_DIR) / "testdata" / "bmpsuite" / GetParam());
  ASSERT_FALSE(bytes.empty());
  const bool bm = bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
  {
    const Outcome o = RunOn(dir, bytes, "vga");
    ExpectCleanEnd(o);
    EXPECT_THAT(o.run.err, HasSubstr(bm ? kNotSixteen : kNotBitmap));
  }
  if (!bm) return;
  ts::PutLe32(bytes, 10, 118);
  for (const char* adapter : {"vga", "ega"}) {
    SCOPED_TRACE(adapter);
    const Outcome o = RunOn(dir, bytes, adapter);
    ExpectCleanEnd(o);
    // Where the size fields are ordinary, the screen must show the decoding exactly.
    const int32_t w = int32_t(ts::GetLe32(bytes, 18)), h = int32_t(ts::GetLe32(bytes, 22));
    if (w >= 1 && w <= 640 && h >= 1 && h <= 259 && o.run.err.find("TOO") == std::string::npos)
      ExpectPreviewScreen(o, bytes, adapter);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, BmpSuite, ::testing::ValuesIn(SuiteFiles()), [](const auto& info) {
  std::string n = info.param;
  for (char& c : n)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
});

// ---- Hand-made oddities ----

std::vector<uint8_t> RowData(int width, int height) {
  const int rowBytes = (width + 7) / 8 * 4;
  std::vector<uint8_t> data;
  for (int r = 0; r < height; ++r)
    for (int i = 0; i < rowBytes; ++i) data.push_back(uint8_t(r * 29 + i * 13 + 1));
  return data;
}

TEST(HandMadeBitmaps, TopDownRunLengthTruncatedAndTiny) {
  ts::ScratchDir dir("e2e-hand");
  for (const char* adapter : {"vga", "ega"}) {
    SCOPED_TRACE(adapter);
    // Top-down: accepted, nothing but the caption is drawn.
    {
      const auto bytes = ts::Build4BitBmp(40, -30, RowData(40, 30));
      const Outcome o = RunOn(dir, bytes, adapter);
      ExpectCleanEnd(o);
      ExpectPreviewScreen(o, ts::Build4BitBmp(40, 0, {}), adapter);
    }
    // Run-length 4-bit at offset 118: decoded as if uncompressed.
    {
      const auto bytes =
          ts::Build4BitBmp(24, 10, {0x04, 0x12, 0x00, 0x01, 0x06, 0x34, 0x00, 0x00, 0x03, 0x55, 0x00, 0x01}, 2);
      const Outcome o = RunOn(dir, bytes, adapter);
      ExpectCleanEnd(o);
      ExpectPreviewScreen(o, bytes, adapter);
    }
    // Truncated: the missing rows at the top are black.
    {
      auto bytes = ts::Build4BitBmp(50, 40, RowData(50, 40));
      bytes.resize(118 + 28 * 17 + 9);
      const Outcome o = RunOn(dir, bytes, adapter);
      ExpectCleanEnd(o);
      ExpectPreviewScreen(o, bytes, adapter);
    }
    // Ten bytes starting with BM: the offset reads as 0.
    {
      const Outcome o = RunOn(dir, {'B', 'M', 9, 9, 9, 9, 9, 9, 9, 9}, adapter);
      ExpectCleanEnd(o);
      EXPECT_THAT(o.run.err, HasSubstr(kNotSixteen));
    }
  }
}

TEST(HandMadeBitmaps, TooTallAndTooWideAreRefused) {
  ts::ScratchDir dir("e2e-hand");
  // At row 20, column 12, in the colour in force: white after a name from the command line,
  // dark grey after a typed one. The screenshot is the one of the pause.
  struct Tall {
    const char* name;
    std::vector<std::string> keys;
    size_t shot;
    uint8_t colour;
  };
  for (const Tall& t : {Tall{"PIC", {}, 0, 15}, Tall{"", {"--keys", "PIC{Enter}"}, 1, 8}}) {
    SCOPED_TRACE(t.colour);
    const Outcome tall = RunOn(dir, ts::Build4BitBmp(16, 260, {}), "vga", t.keys, t.name);
    ExpectCleanEnd(tall);
    EXPECT_THAT(tall.run.err, HasSubstr(" IMAGE IS TOO TALL TO PROCESS\n"));
    const TextSpan text = TextOf(Shot(dir / "snaps-vga", t.shot), t.colour);
    EXPECT_EQ(text.rows, std::vector<int>{20});
    EXPECT_EQ(text.firstColumn, 13);  // column 12 holds the leading blank
    EXPECT_EQ(text.lastColumn, 40);
  }
  const Outcome wide = RunOn(dir, ts::Build4BitBmp(16400, 2, std::vector<uint8_t>(8200 * 2, 0x12)), "vga");
  ExpectCleanEnd(wide);
  EXPECT_THAT(wide.run.err, HasSubstr("PIC.BMP Is TOO WIDE to process.\nThis program will not make a conversion."));
  EXPECT_EQ(TextOf(Shot(dir / "snaps-vga", 0), 10).rows, (std::vector<int>{1, 2}));
}

// ---- Start-up ----

TEST(StartupRuns, NoNameShowsTheSyntaxScreenAndEndsSilently) {
  ts::ScratchDir dir("e2e-start");
  const Outcome o = RunOn(dir, {}, "vga", {"--keys", "{Enter}"}, "");
  ExpectCleanEnd(o);
  for (const char* line : {"Command Line Syntax:", " QUORVEL filename", "No extension.", "Press Enter to Quit or",
                           "Enter a filename here: "})
    EXPECT_THAT(o.run.err, HasSubstr(line));
  EXPECT_THAT(o.run.err, Not(HasSubstr("NOT FOUND")));
  EXPECT_THAT(ts::FilesIn(dir / "drive"), IsEmpty());
  // The screen at the prompt: light grey rows 3, 5, 7 and 8 (with the cursor mark), the
  // command in light green on row 4.
  const ts::Screenshot s = Shot(dir / "snaps-vga", 0);
  const TextSpan grey = TextOf(s, 7), green = TextOf(s, 10);
  EXPECT_EQ(grey.rows, (std::vector<int>{3, 5, 7, 8}));
  // Each grey line from its own column: (first, last) column of the glyphs on rows 3, 5, 7, 8.
  const std::pair<int, int> spans[] = {{2, 21}, {6, 18}, {2, 23}, {2, 25}};  // 25: the cursor mark
  for (size_t i = 0; i < grey.rows.size() && i < std::size(spans); ++i) {
    ts::Screenshot row = s;
    for (int y = 0; y < row.height; ++y)
      if (y / 16 + 1 != grey.rows[i])
        for (int x = 0; x < row.width; ++x) row.pixels[size_t(y) * 640 + x] = 8;
    const TextSpan line = TextOf(row, 7);
    EXPECT_EQ(std::pair(line.firstColumn, line.lastColumn), spans[i]) << "row " << grey.rows[i];
  }
  EXPECT_EQ(green.rows, std::vector<int>{4});
  EXPECT_EQ(green.firstColumn, 5);
  EXPECT_EQ(green.lastColumn, 4 + 17 - 1);
}

// Colour-10 pixels in a text row (16 scan lines at 640x480), from column 1 on.
int LightGreenInRow(const ts::Screenshot& s, int row) {
  int n = 0;
  for (int y = (row - 1) * 16; y < row * 16; ++y)
    for (int x = 0; x < 640; ++x) n += s.At(x, y) == 10;
  return n;
}

TEST(StartupRuns, MissingSourceIsReportedAndLeavesNoFile) {
  ts::ScratchDir dir("e2e-start");
  {
    const Outcome o = RunOn(dir, {}, "vga", {}, "NOFILE");
    ExpectCleanEnd(o);
    EXPECT_THAT(o.run.err, HasSubstr("NOFILE.BMP SOURCE FILE NOT FOUND"));
    ASSERT_TRUE(o.hasShot) << o.shotError;
    EXPECT_GT(LightGreenInRow(o.first, 1), 100);
    EXPECT_FALSE(fs::exists(dir / "drive" / "NOFILE.BMP"));
  }
  {
    // A typed name: only the ".BMP SOURCE FILE NOT FOUND" line, on row 9.
    const Outcome o = RunOn(dir, {}, "vga", {"--keys", "nofile{Enter}"}, "");
    ExpectCleanEnd(o);
    EXPECT_THAT(o.run.err, HasSubstr("\n.BMP SOURCE FILE NOT FOUND"));
    const auto shots = ts::Snapshots(dir / "snaps-vga");
    ASSERT_GE(shots.size(), 2u);
    ts::Screenshot pause;
    ASSERT_TRUE(ts::ReadIndexedPng(shots[1], pause));
    EXPECT_GT(LightGreenInRow(pause, 9), 100);
    EXPECT_THAT(ts::FilesIn(dir / "drive"), IsEmpty());
  }
  {
    // An existing empty bitmap counts as missing, and is deleted.
    const Outcome o = RunOn(dir, {}, "vga", {}, "PIC");
    ExpectCleanEnd(o);
    EXPECT_THAT(o.run.err, HasSubstr("PIC.BMP SOURCE FILE NOT FOUND"));
    EXPECT_FALSE(fs::exists(dir / "drive" / "PIC.BMP"));
  }
}

// A source that cannot be opened or created at all ends the program with the error report.
TEST(StartupRuns, SourceThatCannotBeOpenedEndsWithTheErrorReport) {
  struct Case {
    const char* name;  // the command line
    bool readOnly;     // drive C: is a read-only folder
    const char* error;
  };
  const Case cases[] = {
      {"ABCDEFGHI", false, "Error 64 occurred"},  // nine letters before the extension
      {"NODIR\\PIC", false, "Error 76 occurred"}, // a folder that does not exist
      {"NOFILE", true, "Error 75 occurred"},      // the missing file cannot be created
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ts::ScratchDir dir("e2e-start");
    fs::create_directories(dir / "drive");
    if (c.readOnly)
      fs::permissions(dir / "drive", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::remove);
    const Outcome o = RunOn(dir, {}, "vga", {}, c.name);
    ExpectCleanEnd(o, 255);
    EXPECT_THAT(o.run.out + o.run.err, HasSubstr(c.error)) << ts::Describe(o.run);
    EXPECT_THAT(o.run.err, Not(HasSubstr("NOT FOUND")));
    EXPECT_TRUE(fs::is_empty(dir / "drive"));
  }
}

// Options are checked before the program starts: usage and exit code 2 for anything unknown.
TEST(OptionRuns, HelpAndRefusedOptions) {
  ts::ScratchDir dir("e2e-options");
  fs::create_directories(dir / "drive");
  const std::string drive = (dir / "drive").string();
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string says;  // on standard error (standard output for --help)
  };
  const Case cases[] = {
      {{"--help"}, 0, "Usage: quorvel"},
      {{"-h", "PIC"}, 0, "Usage: quorvel"},  // help, not a bitmap called -H
      {{"--frobnicate", "PIC"}, 2, "unknown option --frobnicate"},
      {{"--headless", "--keys", "{Bogus}", "PIC"}, 2, "unknown key name {Bogus}"},
      {{"--headless", "--type-ahead", "{Nope}", "PIC"}, 2, "unknown key name {Nope}"},
      {{"--headless", "--adapter", "sega", "PIC"}, 2, "unknown adapter 'sega'"},
      {{"--headless", "--drive", (dir / "missing").string(), "PIC"}, 2, "--drive: no folder"},
      {{"--headless", "--drive", drive, "--snap-dir", (dir / "drive" / "PIC").string(), "PIC"}, 2, "--snap-dir"},
      {{"--headless", "--keys"}, 2, "--keys"},
  };
  ts::WriteBytes(dir / "drive" / "PIC", {1});  // a file where --snap-dir wants a folder
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1 % c.args.size()]);
    const ts::RunResult r = ts::RunQuorvel(c.args, dir.path);
    EXPECT_EQ(r.exitCode, c.exitCode) << ts::Describe(r);
    const std::string& text = c.exitCode == 0 ? r.out : r.err;
    EXPECT_THAT(text, HasSubstr(c.says)) << ts::Describe(r);
    // The usage lists every option.
    for (const char* option : {"--adapter", "--headless", "--snap-dir", "--keys", "--type-ahead", "--drive",
                               "--scale", "--key-delay", "--help"})
      EXPECT_THAT(text, HasSubstr(option));
    EXPECT_EQ(ts::FilesIn(dir / "drive").size(), 1u);  // nothing made, nothing deleted
    EXPECT_FALSE(fs::exists(dir / "PIC.BMP"));
  }
  const ts::RunResult version = ts::RunQuorvel({"--version", "PIC"}, dir.path);
  EXPECT_EQ(version.exitCode, 0) << ts::Describe(version);
  EXPECT_EQ(version.out, "quorvel " QUORVEL_VERSION "\n");
  EXPECT_EQ(version.err, "");
}

// A missing screenshot folder is made.
TEST(OptionRuns, SnapDirIsMadeWhenMissing) {
  ts::ScratchDir dir("e2e-options");
  const fs::path snaps = dir / "new" / "snaps";
  const ts::RunResult r = ts::RunQuorvel({"--headless", "--snap-dir", snaps.string(), "--drive", dir.path.string(),
                                          "--keys", "{Enter}"}, dir.path);
  EXPECT_EQ(r.exitCode, 0) << ts::Describe(r);
  EXPECT_FALSE(ts::Snapshots(snaps).empty());
}

TEST(StartupRuns, OtherDisplaysAreRefused) {
  ts::ScratchDir dir("e2e-start");
  for (const char* adapter : {"cga", "mda"}) {
    SCOPED_TRACE(adapter);
    const Outcome o = RunOn(dir, ts::Build4BitBmp(8, 8, {}), adapter);
    ExpectCleanEnd(o);
    EXPECT_THAT(o.run.out + o.run.err, HasSubstr("A color EGA or VGA monitor required")) << ts::Describe(o.run);
  }
}

}  // namespace
