// Headless runs of the real program that make and view image files: the .QVL compared with a
// conversion written here from the bitmap's pixels, and the screenshots with the view panel,
// the loaded image, the made message, the information box and the prompt box.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "services/pc/video_bios.h"
#include "tests/test_support.h"

using testing::HasSubstr;

namespace ts = test_support;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

enum class Tool { ImageMagick, Netpbm };

// The screen layout the program gives a bitmap of that size on that display.
struct Layout {
  bool vga;
  int width, height;
  int fontHeight, imageLeft, imageTop, infoRow, panelTop, infoBoxRow, promptBoxTop;
  int ImageBottom() const { return imageTop + height - 1; }
  int ViewX() const { return 328 + width > 639 ? 639 - width : 328; }
};
Layout LayoutFor(bool vga, int width, int height) {
  Layout l{vga, width, height, vga ? 16 : 14, 0, 0, 0, 0, 0, 0};
  l.imageLeft = std::max(0, std::min(216, 312 - width));
  l.imageTop = height <= 160 ? 140 : 56;
  l.infoRow = vga ? l.imageTop / 16 : (l.imageTop == 140 ? 9 : 3);
  l.panelTop = l.imageTop - (vga ? 31 : 32);
  l.infoBoxRow = vga ? 14 : 16;
  l.promptBoxTop = vga ? 363 : 321;
  return l;
}

// The image array the program must write: width, height, then per scan line plane rows 0 to 3,
// leftmost pixel in bit 7, unused low bits 0. Colours are display colour numbers.
Bytes PlanarArray(int width, int height, const std::vector<uint8_t>& colours) {
  Bytes out = {uint8_t(width), uint8_t(width >> 8), uint8_t(height), uint8_t(height >> 8)};
  const int rowBytes = (width + 7) / 8;
  for (int y = 0; y < height; ++y)
    for (int p = 0; p < 4; ++p)
      for (int j = 0; j < rowBytes; ++j) {
        uint8_t b = 0;
        for (int i = 0; i < 8 && 8 * j + i < width; ++i)
          if (colours[size_t(y) * size_t(width) + size_t(8 * j + i)] >> p & 1) b |= uint8_t(0x80 >> i);
        out.push_back(b);
      }
  return out;
}
// The array behind the header: FDh, segment 2000h, offset 0, Length.
Bytes ImageFile(const Bytes& array) {
  Bytes out(7 + array.size());
  const uint8_t header[7] = {0xFD, 0x00, 0x20, 0x00, 0x00, uint8_t(array.size()), uint8_t(array.size() >> 8)};
  std::copy(header, header + 7, out.begin());
  std::copy(array.begin(), array.end(), out.begin() + 7);
  return out;
}

std::string NumberText(long v) {
  std::string text(v >= 0 ? " " : "");
  text.append(std::to_string(v));
  return text;
}

// Text cells as the display font draws them opaque: glyph bits in fg, the rest in bg.
testing::AssertionResult TextAt(const ts::Screenshot& shot, const Layout& l, int row, int column,
                                const std::string& text, uint8_t fg, uint8_t bg) {
  const uint8_t* font = l.vga ? kFont8x16 : kFont8x14;
  for (size_t k = 0; k < text.size(); ++k) {
    const int x0 = (column - 1 + int(k)) * 8, y0 = (row - 1) * l.fontHeight;
    for (int i = 0; i < l.fontHeight && y0 + i < shot.height; ++i) {
      const uint8_t bits = font[uint8_t(text[k]) * l.fontHeight + i];
      for (int b = 0; b < 8; ++b) {
        const uint8_t want = (bits & (0x80 >> b)) ? fg : bg;
        if (shot.At(x0 + b, y0 + i) != want)
          return testing::AssertionFailure() << "\"" << text << "\" at row " << row << " column " << column
                                             << ": pixel " << x0 + b << "," << y0 + i << " is "
                                             << int(shot.At(x0 + b, y0 + i)) << ", not " << int(want);
      }
    }
  }
  return testing::AssertionSuccess();
}

bool InText(const Layout& l, int x, int y, int row, int column, size_t length) {
  return y >= (row - 1) * l.fontHeight && y < row * l.fontHeight && x >= (column - 1) * 8 &&
         x < (column - 1 + int(length)) * 8;
}

bool InInfoBox(int x, int y) { return x >= 154 && x <= 320 && y >= 200 && y <= 285; }

// The picture's pixels on the screen; with skipInfoBox, those the information box covers are
// not compared.
testing::AssertionResult ImageAt(const ts::Screenshot& shot, int x0, int y0, int width, int height,
                                 const std::vector<uint8_t>& colours, bool skipInfoBox = false) {
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (!(skipInfoBox && InInfoBox(x0 + x, y0 + y)) &&
          shot.At(x0 + x, y0 + y) != colours[size_t(y) * size_t(width) + size_t(x)])
        return testing::AssertionFailure() << "image pixel " << x << "," << y << " at screen " << x0 + x << ","
                                           << y0 + y << " is " << int(shot.At(x0 + x, y0 + y)) << ", not "
                                           << int(colours[size_t(y) * size_t(width) + size_t(x)]);
  return testing::AssertionSuccess();
}

// The prompt box with its two lines, white on blue, framed in white.
void ExpectPrompt(const ts::Screenshot& shot, const Layout& l, const std::string& line24) {
  EXPECT_TRUE(TextAt(shot, l, 24, 14, line24, 15, 1));
  EXPECT_TRUE(TextAt(shot, l, 25, 22, "ESC   to End.", 15, 1));
  for (int x = 96; x <= 410; ++x) EXPECT_EQ(shot.At(x, l.promptBoxTop), 15) << "prompt frame at x " << x;
  EXPECT_EQ(shot.At(96, l.promptBoxTop + 20), 15);
  EXPECT_EQ(shot.At(410, l.promptBoxTop + 20), 15);
  EXPECT_EQ(shot.At(100, l.promptBoxTop + 2), 1);
}

// What the view leaves on the screen: the panel, the name above it, the loaded image, the made
// message (when one is expected) and the information box.
void ExpectView(const ts::Screenshot& shot, const Layout& l, const std::string& name, int shownWidth,
                int shownHeight, const std::vector<uint8_t>& shownColours, long dim, const char* madeMessage) {
  const int x = 328 + shownWidth > 639 ? 639 - shownWidth : 328;
  EXPECT_TRUE(ImageAt(shot, x, l.imageTop, shownWidth, shownHeight, shownColours, true));
  EXPECT_TRUE(TextAt(shot, l, l.infoRow, 42, name, 15, 8));
  if (madeMessage) {
    EXPECT_TRUE(TextAt(shot, l, l.infoRow, 55, madeMessage, 14, 8));
  }
  int wrong = 0;
  for (int y = l.panelTop; y <= l.ImageBottom(); ++y)
    for (int px = 320; px <= 630; ++px) {
      const bool image = px >= x && px < x + shownWidth && y >= l.imageTop && y < l.imageTop + shownHeight;
      const bool infoBox = InInfoBox(px, y);
      const bool texts = InText(l, px, y, l.infoRow, 42, name.size()) ||
                         (madeMessage && InText(l, px, y, l.infoRow, 55, std::string(madeMessage).size()));
      if (!image && !infoBox && !texts && shot.At(px, y) != 8) ++wrong;
    }
  EXPECT_EQ(wrong, 0) << "view panel pixels not dark grey";
  // The information box: frame 15, fill 1, four lines white on blue.
  for (int px = 154; px <= 320; ++px) {
    EXPECT_EQ(shot.At(px, 200), 15);
    EXPECT_EQ(shot.At(px, 285), 15);
  }
  for (int y = 200; y <= 285; ++y) {
    EXPECT_EQ(shot.At(154, y), 15);
    EXPECT_EQ(shot.At(320, y), 15);
  }
  EXPECT_EQ(shot.At(156, 202), 1);
  const int twice = 62 - int(name.size());
  int column = twice / 2;
  if (twice % 2 && column % 2) ++column;
  EXPECT_TRUE(TextAt(shot, l, l.infoBoxRow, column, name, 15, 1));
  EXPECT_TRUE(TextAt(shot, l, l.infoBoxRow + 1, 22,
                     "W = " + NumberText(shownWidth) + ", H = " + NumberText(shownHeight), 15, 1));
  EXPECT_TRUE(TextAt(shot, l, l.infoBoxRow + 2, 22, "BLOAD to an array,", 15, 1));
  EXPECT_TRUE(TextAt(shot, l, l.infoBoxRow + 3, 22, "DIM name(" + NumberText(dim) + " )", 15, 1));
}

class MakeRun : public ::testing::Test {
 protected:
  // A bitmap NAME.BMP of a pattern picture, written by the tool; returns its display colours.
  std::vector<uint8_t> MakeBitmap(const std::string& name, int width, int height, Tool tool, unsigned seed = 7) {
    const ts::Picture picture = ts::PatternPicture(width, height, seed);
    const fs::path bmp = dir_ / (name + ".BMP");
    std::string error;
    bool ok;
    if (tool == Tool::Netpbm) {
      ok = ts::MakeStandard4BitBmp(bmp, picture, &error);
    } else {
      ts::WritePpm(dir_ / "in.ppm", picture);
      ok = ts::ConvertWithImageMagick(dir_ / "in.ppm", {"-colors", "16"}, "BMP3:" + bmp.string(), &error);
    }
    EXPECT_TRUE(ok) << error;
    ts::DecodedBitmap decoded;
    EXPECT_TRUE(ts::Decode4BitBmp(ts::ReadBytes(bmp), decoded, &error)) << error;
    EXPECT_EQ(decoded.dataOffset, 118);
    EXPECT_EQ(decoded.bitCount, 4);
    return decoded.colours;
  }
  ts::RunResult Run(const std::string& name, const std::string& adapter, const std::string& keys,
                    const std::string& typeAhead = "") {
    fs::remove_all(snaps_);
    std::vector<std::string> args = {"--headless", "--adapter", adapter, "--snap-dir", snaps_.string()};
    if (!keys.empty()) args.insert(args.end(), {"--keys", keys});
    if (!typeAhead.empty()) args.insert(args.end(), {"--type-ahead", typeAhead});
    args.push_back(name);
    ts::RunResult r = ts::RunQuorvel(args, dir_);
    EXPECT_FALSE(ts::HasSanitizerReport(r.err)) << r.err;
    return r;
  }
  std::vector<ts::Screenshot> Shots() {
    std::vector<ts::Screenshot> shots;
    for (const fs::path& p : ts::Snapshots(snaps_)) {
      ts::Screenshot s;
      std::string error;
      EXPECT_TRUE(ts::ReadIndexedPng(p, s, &error)) << error;
      shots.push_back(std::move(s));
    }
    return shots;
  }
  bool Exists(const std::string& file) const { return fs::exists(dir_ / file); }
  Bytes Read(const std::string& file) const { return ts::ReadBytes(dir_ / file); }

  using path = std::filesystem::path;
  ts::ScratchDir scratch_{"e2emake"};
  const path dir_ = scratch_.path;
  const path snaps_ = scratch_.path / "snaps";
};

struct ConversionCase {
  int width, height;
  Tool tool;
  const char* adapter;
};
void PrintTo(const ConversionCase& c, std::ostream* os) {
  *os << c.width << " x " << c.height << " from " << (c.tool == Tool::ImageMagick ? "ImageMagick" : "netpbm") << " on "
      << c.adapter;
}

class Conversion : public MakeRun, public ::testing::WithParamInterface<ConversionCase> {};

// Enter then Esc on a new file: the file is the conversion of the bitmap's pixels, and the
// second screenshot shows it loaded back on the right with "Made and displayed".
TEST_P(Conversion, EnterMakesTheFileAndViewsIt) {
  const ConversionCase& c = GetParam();
  const std::vector<uint8_t> colours = MakeBitmap("PIC", c.width, c.height, c.tool);
  const ts::RunResult r = Run("PIC", c.adapter, "{Enter}{Esc}");
  ASSERT_EQ(r.exitCode, 0) << ts::Describe(r);
  const Bytes array = PlanarArray(c.width, c.height, colours);
  const Bytes file = Read("PIC.QVL");
  EXPECT_EQ(file.size(), 7 + array.size());
  EXPECT_EQ(file, ImageFile(array));

  const Layout l = LayoutFor(std::string(c.adapter) == "vga", c.width, c.height);
  const std::vector<ts::Screenshot> shots = Shots();
  ASSERT_GE(shots.size(), 2u);
  EXPECT_EQ(shots[0].height, l.vga ? 480 : 350);
  ExpectPrompt(shots[0], l, "Press:  ENTER to Make PIC.QVL");
  EXPECT_EQ(shots[0].At(400, l.panelTop + 10), 8) << "no exists box";
  EXPECT_TRUE(ImageAt(shots[0], l.imageLeft, l.imageTop, c.width, c.height, colours));
  const long dim = long(array.size()) / 2;
  ExpectView(shots[1], l, "PIC.QVL", c.width, c.height, colours, dim, "Made and displayed");
  ExpectPrompt(shots[1], l, "Press:  ENTER to Re-Make PIC.QVL");
  if (c.width == 100 && c.height == 50) {
    EXPECT_EQ(file.size(), 2611u);
    EXPECT_EQ(dim, 1302);
  }
}

INSTANTIATE_TEST_SUITE_P(
    BitmapsFromTools, Conversion,
    ::testing::Values(ConversionCase{100, 50, Tool::ImageMagick, "vga"}, ConversionCase{100, 50, Tool::Netpbm, "ega"},
                      ConversionCase{37, 21, Tool::ImageMagick, "ega"}, ConversionCase{311, 30, Tool::Netpbm, "vga"},
                      ConversionCase{300, 250, Tool::Netpbm, "vga"}, ConversionCase{300, 250, Tool::ImageMagick, "ega"},
                      ConversionCase{312, 259, Tool::ImageMagick, "vga"},
                      ConversionCase{312, 259, Tool::Netpbm, "ega"}),
    [](const auto& info) {
      return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) +
             (info.param.tool == Tool::ImageMagick ? "_imagemagick_" : "_netpbm_") + info.param.adapter;
    });

// A file that existed before the run: the exists box and Re-Make; V shows it without a made
// message; V is refused once shown; Esc leaves it as it was.
TEST_F(MakeRun, ExistingFileIsOfferedForViewing) {
  const std::vector<uint8_t> colours = MakeBitmap("PIC", 100, 50, Tool::Netpbm);
  // The existing file comes from another picture, of another size.
  const ts::Picture other = ts::PatternPicture(150, 40, 99);
  std::vector<uint8_t> otherColours;
  for (const ts::Rgb& c : other.pixels) {
    uint8_t index = 0;
    while (!(ts::kWindowsColours[index] == c)) ++index;
    otherColours.push_back(ts::DisplayColourOf(index));
  }
  const Bytes foreign = ImageFile(PlanarArray(150, 40, otherColours));
  ts::WriteBytes(dir_ / "PIC.QVL", foreign);
  const Layout l = LayoutFor(true, 100, 50);

  ts::RunResult r = Run("PIC", "vga", "vV{Esc}");
  ASSERT_EQ(r.exitCode, 0) << ts::Describe(r);
  EXPECT_EQ(Read("PIC.QVL"), foreign);
  std::vector<ts::Screenshot> shots = Shots();
  ASSERT_GE(shots.size(), 3u);
  ExpectPrompt(shots[0], l, "Press:  ENTER to Re-Make PIC.QVL");
  EXPECT_TRUE(TextAt(shots[0], l, l.infoRow, 42, "PIC.QVL Exists", 15, 1));
  EXPECT_TRUE(TextAt(shots[0], l, l.infoRow + 1, 42, "Press V to View it.", 15, 1));
  EXPECT_EQ(shots[0].At(483, l.panelTop + 20), 15);
  // Shown with its own width, height and array dimension; no made message.
  ExpectView(shots[1], l, "PIC.QVL", 150, 40, otherColours, long(foreign.size() - 7) / 2, nullptr);
  EXPECT_TRUE(TextAt(shots[1], l, l.infoRow, 55, "                     ", 8, 8));
  // The lower-case v showed it; the V after it changes nothing.
  EXPECT_EQ(shots[2].pixels, shots[1].pixels);

  // Esc at once: the file stays as it was.
  r = Run("PIC", "vga", "{Esc}");
  ASSERT_EQ(r.exitCode, 0) << ts::Describe(r);
  EXPECT_EQ(Read("PIC.QVL"), foreign);

  // Enter re-makes it ("Re-Made and displayed", since the prompt already said Re-Make), and V
  // is refused afterwards.
  r = Run("PIC", "vga", "{Enter}V{Esc}");
  ASSERT_EQ(r.exitCode, 0) << ts::Describe(r);
  const Bytes made = ImageFile(PlanarArray(100, 50, colours));
  EXPECT_EQ(Read("PIC.QVL"), made);
  shots = Shots();
  ASSERT_GE(shots.size(), 3u);
  ExpectView(shots[1], l, "PIC.QVL", 100, 50, colours, 1302, "Re-Made and displayed");
  EXPECT_EQ(shots[2].pixels, shots[1].pixels);
}

TEST_F(MakeRun, EmptyOrMissingFileCountsAsAbsent) {
  MakeBitmap("PIC", 20, 10, Tool::Netpbm);
  ts::WriteBytes(dir_ / "PIC.QVL", {});
  ts::RunResult r = Run("PIC", "vga", "Vv{Esc}");
  ASSERT_EQ(r.exitCode, 0) << ts::Describe(r);
  EXPECT_FALSE(Exists("PIC.QVL"));
  const std::vector<ts::Screenshot> shots = Shots();
  ASSERT_GE(shots.size(), 3u);
  const Layout l = LayoutFor(true, 20, 10);
  ExpectPrompt(shots[0], l, "Press:  ENTER to Make PIC.QVL");
  EXPECT_EQ(shots[0].At(400, l.panelTop + 10), 8) << "no exists box";
  EXPECT_EQ(shots[1].pixels, shots[0].pixels) << "V without a file does nothing";
  EXPECT_EQ(shots[2].pixels, shots[0].pixels) << "v without a file does nothing";
  r = Run("PIC", "vga", "{Esc}");
  ASSERT_EQ(r.exitCode, 0) << ts::Describe(r);
  EXPECT_FALSE(Exists("PIC.QVL"));
}

// A make after a view: the information box and whatever the view painted over the preview are
// gone before the capture, so every make writes the same bytes.
TEST_F(MakeRun, MakeAfterViewWritesTheSameFile) {
  const struct { int w, h; const char* adapter; } cases[] = {{100, 100, "vga"}, {400, 200, "ega"}, {639, 150, "vga"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " on " << c.adapter);
    const std::vector<uint8_t> colours = MakeBitmap("PIC", c.w, c.h, Tool::Netpbm, unsigned(c.w));
    fs::remove(dir_ / "PIC.QVL");
    const ts::RunResult r = Run("PIC", c.adapter, "{Enter}{Enter}{Enter}{Esc}");
    ASSERT_EQ(r.exitCode, 0) << ts::Describe(r);
    const Bytes array = PlanarArray(c.w, c.h, colours);
    EXPECT_EQ(Read("PIC.QVL"), ImageFile(array)) << c.w << "x" << c.h;
    const std::vector<ts::Screenshot> shots = Shots();
    ASSERT_GE(shots.size(), 4u);
    const Layout l = LayoutFor(std::string(c.adapter) == "vga", c.w, c.h);
    ExpectView(shots[3], l, "PIC.QVL", c.w, c.h, colours, long(array.size()) / 2, "Re-Made and displayed");
  }
  // After V of a file from another, wider picture, painted over the preview.
  const std::vector<uint8_t> colours = MakeBitmap("PIC", 100, 50, Tool::ImageMagick);
  std::vector<uint8_t> noise(500 * 60);
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t(i * 7 % 16);
  ts::WriteBytes(dir_ / "PIC.QVL", ImageFile(PlanarArray(500, 60, noise)));
  const ts::RunResult r = Run("PIC", "vga", "V{Enter}{Esc}");
  ASSERT_EQ(r.exitCode, 0) << ts::Describe(r);
  EXPECT_EQ(Read("PIC.QVL"), ImageFile(PlanarArray(100, 50, colours)));
  // A wide preview under the exists box, made at once: the box is not in the file.
  const std::vector<uint8_t> wide = MakeBitmap("WIDE", 400, 200, Tool::ImageMagick);
  ts::WriteBytes(dir_ / "WIDE.QVL", {0xFD});
  for (const char* adapter : {"vga", "ega"}) {
    const ts::RunResult made = Run("WIDE", adapter, "{Enter}{Esc}");
    ASSERT_EQ(made.exitCode, 0) << ts::Describe(made);
    EXPECT_EQ(Read("WIDE.QVL"), ImageFile(PlanarArray(400, 200, wide))) << adapter;
    ts::WriteBytes(dir_ / "WIDE.QVL", {0xFD});
  }
}

// Before each key it awaits, the loop throws away leading spaces and the next key typed ahead.
TEST_F(MakeRun, KeysTypedAheadOfThePrompt) {
  MakeBitmap("PIC", 16, 16, Tool::Netpbm);
  const struct { const char* typeAhead; const char* keys; bool made; } cases[] = {
      {"{Enter}", "{Esc}", false},                      // the Enter is thrown away
      {"{Space}{Space}{Space}{Enter}{Esc}", "", false},  // spaces and Enter thrown away, Esc read
      {"x{Enter}", "{Esc}", true},                      // x thrown away, Enter read
      {"{Space}{Right}{Enter}", "{Esc}", true},         // a key without a character counts as a key
  };
  for (const auto& c : cases) {
    fs::remove(dir_ / "PIC.QVL");
    const ts::RunResult r = Run("PIC", "vga", c.keys, c.typeAhead);
    ASSERT_EQ(r.exitCode, 0) << c.typeAhead << "\n" << ts::Describe(r);
    EXPECT_EQ(Exists("PIC.QVL"), c.made) << c.typeAhead;
  }
}

// Bitmaps that cannot be one viewable image file: Enter says why in the prompt box, writes
// nothing, and the loop goes on.
TEST_F(MakeRun, EnterRefusesBitmapsThatCannotBeMade) {
  const struct { int w, h; const char* message; } cases[] = {
      {639, 259, " IMAGE IS TOO LARGE FOR ONE FILE"},  // 82884 bytes
      {640, 20, " IMAGE IS TOO WIDE TO VIEW"},
      {700, 10, " IMAGE IS TOO WIDE TO VIEW"},
      {20, -10, " NO IMAGE DRAWN TO MAKE"},  // top-down: the preview draws no rows
      {0, 10, " NO IMAGE DRAWN TO MAKE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    if (c.h < 0 || c.w < 1) {
      ts::WriteBytes(dir_ / "PIC.BMP", ts::Build4BitBmp(c.w, c.h, Bytes(size_t(4 * 10 * std::abs(c.h)), 0x9A)));
    } else {
      MakeBitmap("PIC", c.w, c.h, Tool::Netpbm);
    }
    const ts::RunResult r = Run("PIC", "vga", "{Enter}{Enter}{Esc}");
    ASSERT_EQ(r.exitCode, 0) << ts::Describe(r);
    EXPECT_FALSE(Exists("PIC.QVL"));
    const std::vector<ts::Screenshot> shots = Shots();
    ASSERT_GE(shots.size(), 3u);
    const Layout l = LayoutFor(true, c.w, c.h);
    EXPECT_TRUE(TextAt(shots[1], l, 24, 14, c.message, 14, 1)) << c.w << "x" << c.h;
    EXPECT_TRUE(TextAt(shots[1], l, 25, 22, "ESC   to End.", 15, 1));
    EXPECT_EQ(shots[2].pixels, shots[1].pixels);
  }
}

// An existing file that cannot be shown ends in the error report, never in a crash.
TEST_F(MakeRun, UnshowableExistingFileEndsInTheErrorReport) {
  MakeBitmap("PIC", 20, 10, Tool::Netpbm);
  Bytes tall = ImageFile(PlanarArray(20, 2, std::vector<uint8_t>(40, 1)));
  tall[9] = 0xFF;  // Height 255: the array is far shorter than its own size says
  const struct { Bytes file; const char* error; } cases[] = {
      {Bytes{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0}, "Error 54 occurred"},            // not an image file
      {Bytes{0xFD, 0, 0x20, 0, 0, 0xFF, 0xFF, 1, 2, 3}, "Error 54 occurred"},    // shorter than Length
      {ImageFile(PlanarArray(700, 2, std::vector<uint8_t>(1400, 3))), "Error 05 occurred"},  // too wide
      {tall, "Error 05 occurred"},
      {ImageFile(PlanarArray(100, 400, std::vector<uint8_t>(40000, 5))), "Error 05 occurred"},  // too tall
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << &c - cases);
    ts::WriteBytes(dir_ / "PIC.QVL", c.file);
    const ts::RunResult r = Run("PIC", "vga", "V");
    EXPECT_EQ(r.exitCode, 255) << ts::Describe(r);
    EXPECT_THAT(r.err, HasSubstr(c.error)) << ts::Describe(r);
    EXPECT_EQ(Read("PIC.QVL"), c.file);
  }
}

}  // namespace
