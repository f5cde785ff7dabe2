// `qvl prep` as a user runs it: pictures written at test time by ImageMagick and netpbm in
// every kind the command reads, and every file of the public BMP suite, each either turned
// into a bitmap that the real converter shows pixel for pixel in the display colours prep
// chose, or refused in one clear line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "formats/palette.h"
#include "host/png/png_writer.h"
#include "tests/test_support.h"

using testing::HasSubstr;
using testing::Not;

namespace ts = test_support;
namespace fs = std::filesystem;

namespace {

// Under LeakSanitizer, qvl runs with the suppressions of the libraries' own leaks.
ts::RunResult Prep(const std::vector<std::string>& args, const fs::path& workDir = {}) {
  // The initialiser runs once, on the first call, and sets the variable in the test process
  // itself, before any command that this helper starts; the 1 replaces a value already there.
  // print_suppressions=0 matters because the refusal tests count the lines on standard error, and
  // LeakSanitizer would otherwise list the suppressions it matched there.
  static const bool suppressed = [] {
    const std::string options = "suppressions=" QUORVEL_SOURCE_DIR "/tests/leak-suppressions.txt:print_suppressions=0";
    return setenv("LSAN_OPTIONS", options.c_str(), 1) == 0;
  }();
  EXPECT_TRUE(suppressed);
  std::vector<std::string> all{"prep"};
  all.insert(all.end(), args.begin(), args.end());
  return ts::RunCommand(QVL_BINARY, all, workDir);
}

// Holds for successes and refusals alike, so it leaves the exit code to the caller. The sanitizer
// report is cut to 3000 characters to keep a failure readable.
void ExpectNoCrash(const ts::RunResult& r) {
  EXPECT_EQ(r.signal, 0) << ts::Describe(r);
  EXPECT_FALSE(r.timedOut);
  EXPECT_FALSE(ts::HasSanitizerReport(r.err)) << r.err.substr(0, 3000);
}

// A refusal: exit 1 and a single line that names the file, with no control bytes in it.
void ExpectOneLineRefusal(const ts::RunResult& r, const std::string& shownName) {
  ExpectNoCrash(r);
  EXPECT_EQ(r.exitCode, 1) << ts::Describe(r);
  // Must be fatal: back() and end() - 1 below are undefined on an empty string. It leaves only
  // this helper, so the calling test goes on.
  ASSERT_FALSE(r.err.empty());
  // One newline in all, and that one last, means exactly one line.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(r.err.back(), '\n');
  EXPECT_TRUE(r.err.starts_with("qvl prep: " + shownName + ": ")) << r.err;
  // The range stops before the final newline, which is itself below 20h. The cast keeps bytes from
  // 80h up, as in UTF-8 names, from turning negative where char is signed and counting as control
  // bytes.
  EXPECT_TRUE(std::none_of(r.err.begin(), r.err.end() - 1, [](char c) { return (unsigned char)c < 0x20 || c == 0x7F; }))
      << r.err;
}

// The bitmap prep wrote, read by the tests' own decoder: the layout the converter takes, a
// colour table that shows each index as the screen will, and its display colours.
ts::DecodedBitmap ReadPrepped(const fs::path& file) {
  // The checks here are EXPECTs because a function that returns a value cannot use ASSERT. A file
  // that fails to decode therefore still yields a bitmap, and callers compare its size before they
  // use its pixels.
  const std::vector<uint8_t> bytes = ts::ReadBytes(file);
  ts::DecodedBitmap d;
  EXPECT_TRUE(ts::Decode4BitBmp(bytes, d));
  // 14 bytes of file header, 40 of information header and 16 colour entries of 4 bytes make 118.
  EXPECT_EQ(d.dataOffset, 118);
  EXPECT_EQ(d.bitCount, 4);
  EXPECT_EQ(d.compression, 0);
  EXPECT_GT(d.height, 0) << "bottom-up";
  // The file must end with its last row. Taking at least 0 for the height keeps a negative one
  // from becoming a huge size_t.
  EXPECT_EQ(bytes.size(), 118 + size_t(d.rowBytes) * size_t(std::max(d.height, 0)));
  // The last entry ends at byte 54 + 4 * 15 + 3 = 117, so a file of 118 bytes or more can be
  // indexed for all 16.
  for (int i = 0; i < 16 && bytes.size() >= 118; ++i) {
    const Rgb want = kDefaultPalette[ts::DisplayColourOf(uint8_t(i))];
    // A BMP colour entry is stored blue, green, red, unused, hence the reversed indexes in the
    // comparison.
    const uint8_t* e = &bytes[54 + 4 * size_t(i)];
    EXPECT_EQ((Rgb{e[2], e[1], e[0]}), want) << "colour entry " << i;
  }
  return d;
}

// Runs the real converter on the bitmap (as PIC.BMP) and compares its first screenshot's
// preview rectangle with the bitmap's display colours.
void ExpectConverterShows(const fs::path& bitmap, const ts::DecodedBitmap& d, const std::string& adapter) {
  SCOPED_TRACE(adapter);
  ts::ScratchDir dir("e2e-prep-run");
  // The drive folder holds nothing but the bitmap, so no earlier PIC.QVL can put an exists box
  // over the preview.
  fs::create_directories(dir / "drive");
  fs::copy_file(bitmap, dir / "drive" / "PIC.BMP");
  const fs::path snaps = dir / "snaps";
  fs::create_directories(snaps);
  // Esc as the only key ends the run without making a file; the first screenshot is then the plain
  // preview.
  const ts::RunResult run = ts::RunQuorvel({"--headless", "--snap-dir", snaps.string(), "--drive",
                                            (dir / "drive").string(), "--adapter", adapter, "--keys", "{Esc}", "PIC"},
                                           dir.path);
  EXPECT_EQ(run.exitCode, 0) << ts::Describe(run);
  EXPECT_FALSE(ts::HasSanitizerReport(run.err)) << run.err.substr(0, 3000);
  const auto shots = ts::Snapshots(snaps);
  ASSERT_FALSE(shots.empty()) << ts::Describe(run);
  ts::Screenshot s;
  std::string error;
  ASSERT_TRUE(ts::ReadIndexedPng(shots.front(), s, &error)) << error;
  // The same placement as LayoutFor in the make tests. A 41 x 23 picture goes to left 216 (312 -
  // 41 = 271, cut to 216) and top 140; one of 345 x 259 goes to left 0 and top 56.
  const int top = d.height <= 160 ? 140 : 56;
  const int left = std::clamp(312 - d.width, 0, 216);
  int bad = 0;
  // The count goes up only on a mismatch, because && evaluates it last. It covers every wrong
  // pixel, while just the first five are reported one by one.
  for (int y = 0; y < d.height; ++y)
    for (int x = 0; x < d.width; ++x)
      if (s.At(left + x, top + y) != d.At(x, y) && ++bad <= 5)
        ADD_FAILURE() << "at " << x << "," << y << " the screen shows " << int(s.At(left + x, top + y))
                      << ", prep chose " << int(d.At(x, y));
  EXPECT_EQ(bad, 0);
}

// ---- Pictures made by the tools ----
// Display colours in a pattern that differs in every row and column; `from` is the lowest used.
std::vector<uint8_t> Pattern(int w, int h, unsigned seed, uint8_t from = 0, uint8_t count = 16) {
  // Values run from `from` to from + count - 1, so 1 and 15 give 1 to 15 and leave 0 free for
  // transparent pixels. Seeds 1 and 9 shift the last term by 1 or 2 at each pixel, so with 16
  // colours two such pictures of one size differ everywhere.
  std::vector<uint8_t> c(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      c[size_t(y) * size_t(w) + size_t(x)] = uint8_t(from + (x * 7 + y * 3 + (x * y + seed) / 5) % count);
  return c;
}

// Every pixel is exactly a palette colour, so a lossless format must bring back the same display
// colour numbers, with no rounding to a nearest colour and no error to dither.
ts::Picture PictureOf(int w, int h, const std::vector<uint8_t>& colours) {
  ts::Picture p;
  p.width = w;
  p.height = h;
  for (uint8_t n : colours) p.pixels.push_back({kDefaultPalette[n].r, kDefaultPalette[n].g, kDefaultPalette[n].b});
  return p;
}

// A PAM with alpha: the pattern, transparent (alpha 0 or 127) where `clear` says.
void WriteRgbaPam(const fs::path& file, int w, int h, const std::vector<uint8_t>& colours,
                  const std::vector<bool>& clear) {
  const std::string header = "P7\nWIDTH " + std::to_string(w) + "\nHEIGHT " + std::to_string(h) +
                             "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  std::vector<uint8_t> bytes(header.begin(), header.end());
  for (size_t i = 0; i < colours.size(); ++i) {
    const Rgb c = kDefaultPalette[colours[i]];
    // Alpha sits on both sides of the halfway point on purpose: 0 and 127 must count as
    // transparent, 128 and 255 as opaque. Pixels 0 and 1 are clear and get 0 and 127; pixels 3 and
    // 4 are not and get 128 and 255. Clear pixels keep their colour, so a reader that ignores
    // alpha shows up in the comparison.
    bytes.insert(bytes.end(), {c.r, c.g, c.b, uint8_t(clear[i] ? (i % 2 ? 127 : 0) : (i % 3 ? 255 : 128))});
  }
  ts::WriteBytes(file, bytes);
}

// `error` is written only on failure and then holds the command with its output, for the caller's
// assertion message.
bool Shell(const std::string& command, std::string& error) {
  const ts::RunResult r = ts::RunCommand("/bin/sh", {"-c", command});
  if (r.exitCode != 0) error = command + ": " + ts::Describe(r);
  return r.exitCode == 0;
}

// One tool command and the qvl prep run on its result. The kind has to suit what the format can
// hold, since the expected colours are worked out from the kind and not read back from the file.
struct ToolCase {
  const char* name;
  const char* kind;       // which pattern: "colour", "grey" (0, 8, 7, 15), "mono" (0, 15), "alpha", "photo"
  const char* command;    // sh command: $IN (a PPM, or a PAM with alpha), $IN2 (a second frame), $OUT
  const char* outName;
  std::vector<std::string> options;
};
void PrintOptions(const std::vector<std::string>& options, std::ostream* os) {
  for (const std::string& option : options) *os << " " << option;
}
// Googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ToolCase; without it a failing case would be printed as raw bytes.
void PrintTo(const ToolCase& c, std::ostream* os) {
  *os << c.name << " (" << c.kind << "): " << c.command << ", qvl prep " << c.outName;
  PrintOptions(c.options, os);
}

class ToolInputs : public ::testing::TestWithParam<ToolCase> {};

TEST_P(ToolInputs, PrepGivesTheBitmapTheConverterShows) {
  const ToolCase& c = GetParam();
  ts::ScratchDir dir("e2e-prep");
  // An odd width makes rows need padding at each BMP depth: 41 pixels take 6 bytes at 1 bit,
  // stored as 8, and 123 bytes at 24 bits, stored as 124.
  const int w = 41, h = 23;
  const std::string kind = c.kind;
  std::vector<uint8_t> want;
  fs::path in = dir / "in.ppm";
  if (kind == "alpha") {
    const std::vector<uint8_t> colours = Pattern(w, h, 1, 1, 15);
    std::vector<bool> clear(colours.size());
    // Clear pixels come in runs of three, one run in four; i / 41 is the row number and moves the
    // runs from row to row, so swapped or shifted rows would be noticed.
    for (size_t i = 0; i < clear.size(); ++i) clear[i] = (i / 3 + i / 41) % 4 == 0;
    in = dir / "in.pam";
    WriteRgbaPam(in, w, h, colours, clear);
    // Transparent pixels are expected as 0 because the alpha cases pass kClear, which names 0 as
    // the transparent colour.
    for (size_t i = 0; i < colours.size(); ++i) want.push_back(clear[i] ? 0 : colours[i]);
  } else {
    want = Pattern(w, h, 1);
    if (kind == "grey" || kind == "mono") {
      // Greys only, so that formats without colour can keep them. A pattern value of 7 becomes 15
      // in both kinds: 7 % 4 = 3 picks the last grey, and 7 is odd for mono.
      const uint8_t greys[4] = {0, 8, 7, 15};
      for (uint8_t& n : want) n = kind == "mono" ? (n % 2 ? 15 : 0) : greys[n % 4];
    }
    ts::WritePpm(in, PictureOf(w, h, want));
    // The second frame is written for each kind without alpha, though only the GIF of two frames
    // uses it; its seed makes a reader that takes the wrong frame fail.
    ts::WritePpm(dir / "in2.ppm", PictureOf(w, h, Pattern(w, h, 9)));
    if (kind == "photo") want.clear();  // lossy: only the converter's view is compared
  }
  const fs::path out = dir / c.outName;
  std::string command = c.command, error;
  // $IN2 has to be replaced before $IN, which is its prefix: the other way round, $IN2 would
  // become the first picture's path followed by a 2. Values are quoted for the shell, and the
  // inner loop replaces every occurrence.
  for (auto [key, value] : {std::pair<std::string, std::string>{"$IN2", (dir / "in2.ppm").string()},
                            {"$IN", in.string()}, {"$OUT", out.string()}})
    for (size_t at; (at = command.find(key)) != std::string::npos;) command.replace(at, key.size(), "'" + value + "'");
  ASSERT_TRUE(Shell(command, error)) << error;

  std::vector<std::string> args{out.string(), (dir / "PIC.BMP").string()};
  args.insert(args.end(), c.options.begin(), c.options.end());
  const ts::RunResult r = Prep(args);
  ExpectNoCrash(r);
  ASSERT_EQ(r.exitCode, 0) << ts::Describe(r);
  const ts::DecodedBitmap d = ReadPrepped(dir / "PIC.BMP");
  // The sizes are fatal checks, so the colours are compared only for a picture of the right shape.
  ASSERT_EQ(d.width, w);
  ASSERT_EQ(d.height, h);
  if (!want.empty()) {
    EXPECT_EQ(d.colours, want) << "the picture's own display colours";
  }
  ExpectConverterShows(dir / "PIC.BMP", d, "vga");
}

// Colour 0 is kept for transparent pixels and the picture may use 1 to 15, which is the range the
// alpha pattern draws with. Opaque pixels thus can't land on 0.
const std::vector<std::string> kClear = {"--transparent", "0", "--colours", "1-15"};
// Prefixes such as PNG24: and BMP3: settle the encoding; with the extension alone ImageMagick
// would choose one by the picture's content. Each name becomes a test name, so it must be unique
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Formats, ToolInputs,
    ::testing::Values(
        ToolCase{"png", "colour", "convert $IN PNG24:$OUT", "p.png", {}},
        ToolCase{"png16", "colour", "convert $IN -depth 16 PNG48:$OUT", "p.png", {}},
        ToolCase{"png_palette", "colour", "convert $IN PNG8:$OUT", "p.png", {}},
        ToolCase{"png_grey", "grey", "convert $IN -type Grayscale PNG:$OUT", "p.png", {}},
        ToolCase{"png_alpha", "alpha", "convert $IN PNG32:$OUT", "p.png", kClear},
        ToolCase{"gif_first_frame", "colour", "convert $IN $IN2 GIF:$OUT", "p.gif", {}},
        ToolCase{"gif_interlaced", "colour", "convert $IN -interlace GIF GIF:$OUT", "p.gif", {}},
        ToolCase{"gif_transparent", "alpha", "convert $IN GIF:$OUT", "p.gif", kClear},
        ToolCase{"jpeg", "photo", "convert $IN -quality 90 JPEG:$OUT", "p.jpg", {}},
        ToolCase{"bmp8", "colour", "convert $IN -type Palette BMP3:$OUT", "p.bmp", {}},
        ToolCase{"bmp8_rle", "colour", "convert $IN -type Palette -compress RLE BMP3:$OUT", "p.bmp", {}},
        ToolCase{"bmp24", "colour", "convert $IN -type TrueColor BMP3:$OUT", "p.bmp", {}},
        ToolCase{"bmp32_alpha", "alpha", "convert $IN -type TrueColorAlpha BMP:$OUT", "p.bmp", kClear},
        ToolCase{"bmp4_imagemagick_order", "colour", "convert $IN -colors 16 BMP3:$OUT", "p.bmp", {}},
        ToolCase{"bmp4_imagemagick_v5", "colour", "convert $IN -colors 16 BMP:$OUT", "p.bmp", {}},
        ToolCase{"bmp4_ppmtobmp", "colour", "ppmtobmp -bpp 4 $IN > $OUT", "p.bmp", {}},
        ToolCase{"bmp1_ppmtobmp", "mono", "ppmtobmp -bpp 1 $IN > $OUT", "p.bmp", {}},
        ToolCase{"ppm", "colour", "cp $IN $OUT", "p.ppm", {}},
        ToolCase{"ppm_plain", "colour", "pnmtoplainpnm $IN > $OUT", "p.ppm", {}},
        ToolCase{"pgm", "grey", "ppmtopgm $IN > $OUT", "p.pgm", {}},
        ToolCase{"pgm16", "grey", "ppmtopgm $IN | pamdepth 65535 > $OUT", "p.pgm", {}},
        ToolCase{"pbm", "mono", "ppmtopgm $IN | pamthreshold -simple | pamtopnm > $OUT", "p.pbm", {}},
        ToolCase{
            "pbm_plain", "mono", "ppmtopgm $IN | pamthreshold -simple | pamtopnm | pnmtoplainpnm > $OUT", "p.pbm", {}},
        ToolCase{"pam", "colour", "pamtopam < $IN > $OUT", "p.pam", {}},
        ToolCase{"pam_alpha", "alpha", "cp $IN $OUT", "p.pam", kClear}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Sizes on either screen ----
struct SizeCase {
  // Width and height are the size prep must arrive at, which the options don't always state.
  const char* name;
  std::vector<std::string> options;
  const char* adapter;
  int width, height;
};
void PrintTo(const SizeCase& c, std::ostream* os) {
  *os << c.name << ": qvl prep";
  PrintOptions(c.options, os);
  *os << " on " << c.adapter << " gives " << c.width << " x " << c.height;
}
class PhotoSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(PhotoSizes, ScaledAndDitheredAsTheConverterShowsIt) {
  const SizeCase& c = GetParam();
  ts::ScratchDir dir("e2e-prep-size");
  const fs::path photo = dir / "photo.png";
  std::string error;
  // The picture's content is free: the test checks the resulting size and that the screen agrees
  // with the bitmap, never particular colours.
  ASSERT_TRUE(Shell("convert -size 800x600 plasma:fractal -seed 7 PNG24:'" + photo.string() + "'", error)) << error;
  std::vector<std::string> args{photo.string(), (dir / "PIC.BMP").string()};
  args.insert(args.end(), c.options.begin(), c.options.end());
  const ts::RunResult r = Prep(args);
  ExpectNoCrash(r);
  ASSERT_EQ(r.exitCode, 0) << ts::Describe(r);
  const ts::DecodedBitmap d = ReadPrepped(dir / "PIC.BMP");
  // With no size given the height is 259 and the width 259 * 4 / 3 = 345. On screen 9 the width
  // grows by 480 / 350, to 474. Fitted into 200 x 200 the height is 150, or 150 * 350 / 480 = 109
  // on screen 9. --size is taken as given, even when it distorts.
  EXPECT_EQ(d.width, c.width);
  EXPECT_EQ(d.height, c.height);
  ExpectConverterShows(dir / "PIC.BMP", d, c.adapter);
}

// 800x600: 4:3. On the 640x350 screen 350/480 as many rows look right.
INSTANTIATE_TEST_SUITE_P(
    Screens, PhotoSizes,
    ::testing::Values(SizeCase{"screen12", {}, "vga", 345, 259},
                      SizeCase{"screen9", {"--screen", "9"}, "ega", 474, 259},
                      SizeCase{"fit", {"--fit", "200x200"}, "vga", 200, 150},
                      SizeCase{"fit_screen9", {"--fit=200x200", "--screen=9"}, "ega", 200, 109},
                      SizeCase{"size", {"--size", "639x100", "--dither", "atkinson"}, "vga", 639, 100},
                      SizeCase{"ordered8", {"--size", "64x48", "--dither", "ordered8"}, "ega", 64, 48},
                      SizeCase{
                          "none", {"--fit", "100x100", "--dither", "none", "--colours", "0,7,8,15"}, "vga", 100, 75}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The BMP suite ----
std::vector<std::string> SuiteFiles() {
  // The folder stays in the name, as in "g/...", because the test decides by that prefix whether a
  // refusal is allowed. The list is built when the tests are registered, before any of them runs.
  std::vector<std::string> names;
  const fs::path suite = fs::path(QUORVEL_SHARED_DIR) / "testdata" / "bmpsuite";
  for (const char* folder : {"g", "q", "b", "x"})
    for (const fs::path& f : ts::FilesIn(suite / folder))
      names.push_back(std::string(folder) + "/" + f.filename().string());
  return names;
}

class BmpSuiteInputs : public ::testing::TestWithParam<std::string> {};

TEST_P(BmpSuiteInputs, ConvertibleBitmapOrOneLineRefusal) {
  const fs::path file = fs::path(QUORVEL_SHARED_DIR) / "testdata" / "bmpsuite" / GetParam();
  ts::ScratchDir dir("e2e-prep-suite");
  const fs::path out = dir / "PIC.BMP";
  const ts::RunResult r = Prep({file.string(), out.string()});
  ExpectNoCrash(r);
  // Files of the other folders may be converted or refused; either is accepted as long as it is
  // done properly.
  if (GetParam().starts_with("g/")) {
    EXPECT_EQ(r.exitCode, 0) << "a good file is read: " << ts::Describe(r);
  }
  if (r.exitCode != 0) {
    ExpectOneLineRefusal(r, file.string());
    EXPECT_FALSE(fs::exists(out));
    // Looks at the whole scratch folder, so a temporary file left by a failed write is caught too.
    EXPECT_EQ(ts::FilesIn(dir.path).size(), 0u) << "nothing is left behind";
    return;
  }
  const ts::DecodedBitmap d = ReadPrepped(out);
  ExpectConverterShows(out, d, "vga");
  // The good files decode as ImageMagick decodes them: with no dithering both give the same
  // colours. (ImageMagick reads the unused fourth byte of 32-bit pixels as alpha, hence -alpha
  // off; it widens 5- and 6-bit samples with other rounding, which moves a few pixels of the
  // 16-bit files across a boundary between two nearest colours.)
  if (GetParam().starts_with("g/")) {
    std::string error;
    const fs::path png = dir / "magick.png";
    ASSERT_TRUE(Shell("convert '" + file.string() + "' -alpha off PNG24:'" + png.string() + "'", error)) << error;
    // Dithering would spread one differing pixel over its neighbours and make the count below
    // meaningless.
    ASSERT_EQ(Prep({file.string(), (dir / "A.BMP").string(), "--dither", "none"}).exitCode, 0);
    ASSERT_EQ(Prep({png.string(), (dir / "B.BMP").string(), "--dither", "none"}).exitCode, 0);
    const ts::DecodedBitmap a = ReadPrepped(dir / "A.BMP"), b = ReadPrepped(dir / "B.BMP");
    // Fatal, because the loop indexes both pictures by the length of the first.
    ASSERT_EQ(a.colours.size(), b.colours.size());
    size_t differ = 0;
    for (size_t i = 0; i < a.colours.size(); ++i) differ += a.colours[i] != b.colours[i];
    const bool sixteenBit = GetParam().starts_with("g/rgb16");
    // A 16-bit file may differ in one pixel of a hundred, so 100 in a picture of 10000; the others
    // must match exactly.
    EXPECT_LE(differ, sixteenBit ? a.colours.size() / 100 : 0) << differ << " pixels differ";
  }
}

// Googletest takes only letters, digits and underscores in these names, so "g/a-b.bmp" becomes
// "g_a_b_bmp". The results must stay distinct.
INSTANTIATE_TEST_SUITE_P(Files, BmpSuiteInputs, ::testing::ValuesIn(SuiteFiles()), [](const auto& info) {
  std::string name = info.param;
  for (char& ch : name)
    if (!isalnum((unsigned char)ch)) ch = '_';
  return name;
});

// ---- Files that cannot be done, and bad usage ----
TEST(PrepFiles, ARefusalKeepsTheOldBitmapAndASuccessReplacesIt) {
  ts::ScratchDir dir("e2e-prep-files");
  const fs::path out = dir / "PIC.BMP";
  // Not a bitmap at all, so any write to the output, even a partial one, changes it.
  const std::vector<uint8_t> old = {'o', 'l', 'd'};
  ts::WriteBytes(out, old);
  struct Bad {
    std::string name;
    std::vector<uint8_t> bytes;
    std::string shown;
  };
  // Each signature is followed by an early end, apart from a text under a picture's name, an empty
  // file, and a name with control bytes. That last name must be printed with \x1b and \x0a spelled
  // out, or the refusal would break into two lines.
  const std::vector<Bad> bad = {
      {"text.png", {'h', 'e', 'l', 'l', 'o'}, "text.png"},
      {"cut.png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13}, "cut.png"},
      {"cut.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 0, 16}, "cut.jpg"},
      {"cut.gif", {'G', 'I', 'F', '8', '9', 'a', 1}, "cut.gif"},
      {"cut.pam", {'P', '7', '\n', 'W'}, "cut.pam"},
      {"empty.bmp", {}, "empty.bmp"},
      {std::string("red\x1b[31m\n.png"), {'x'}, "red\\x1b[31m\\x0a.png"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.shown);
    ts::WriteBytes(dir / b.name, b.bytes);
    const ts::RunResult r = Prep({b.name, "PIC.BMP"}, dir.path);
    ExpectOneLineRefusal(r, b.shown);
    EXPECT_EQ(ts::ReadBytes(out), old);
    // Removed so that the count of files at the end sees only what prep left.
    fs::remove(dir / b.name);
  }
  const ts::RunResult missing = Prep({"missing.png", "PIC.BMP"}, dir.path);
  ExpectOneLineRefusal(missing, "missing.png");
  const ts::RunResult folder = Prep({".", "PIC.BMP"}, dir.path);
  ExpectOneLineRefusal(folder, ".");

  std::string error;
  ASSERT_TRUE(Shell("convert -size 20x10 xc:red PNG24:'" + (dir / "red.png").string() + "'", error)) << error;
  // The input is good here, so the refusal has to name the output.
  const ts::RunResult noFolder = Prep({"red.png", "no/such/PIC.BMP"}, dir.path);
  ExpectOneLineRefusal(noFolder, "no/such/PIC.BMP");
  const ts::RunResult ok = Prep({"red.png", "PIC.BMP", "--dither", "none"}, dir.path);
  ASSERT_EQ(ok.exitCode, 0) << ts::Describe(ok);
  const ts::DecodedBitmap d = ReadPrepped(out);
  // 20 x 10 pixels, all of display colour 12.
  EXPECT_EQ(d.colours, std::vector<uint8_t>(200, 12)) << "FF0000 nearest light red FF5555";
  EXPECT_EQ(ts::FilesIn(dir.path).size(), 2u) << "red.png and PIC.BMP, no temporary file";
}

// ---- Hostile and damaged files ----
// Little-endian fields and headers, for files made byte by byte.
void Put(std::vector<uint8_t>& b, uint64_t v, int bytes) {
  // Low byte first: 16000 is 3E80h, so two bytes give 80h, 3Eh. Bits above the requested bytes are
  // dropped.
  for (int i = 0; i < bytes; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
std::vector<uint8_t> Text(std::string_view s) { return {s.begin(), s.end()}; }

// A bitmap's headers: a 12-byte OS/2 header, or a Windows one of `size` bytes (40, 124), with a
// grey colour table for `bits` <= 8 and the pixels right after it.
std::vector<uint8_t> BmpHeader(int headerSize, int64_t width, int64_t height, int bits) {
  // The OS/2 table has 3 bytes per entry, the Windows one 4. Above 8 bits there is no table, so a
  // 24-bit bitmap with a 40-byte header has its pixels at 54.
  const int entries = bits <= 8 ? 1 << bits : 0, entryBytes = headerSize == 12 ? 3 : 4;
  const uint32_t offset = uint32_t(14 + headerSize + entries * entryBytes);
  std::vector<uint8_t> b = {'B', 'M'};
  Put(b, 0, 4), Put(b, 0, 4), Put(b, offset, 4), Put(b, uint32_t(headerSize), 4);
  if (headerSize == 12) {
    Put(b, uint64_t(width), 2), Put(b, uint64_t(height), 2), Put(b, 1, 2), Put(b, uint64_t(bits), 2);
  } else {
    Put(b, uint32_t(width), 4), Put(b, uint32_t(height), 4), Put(b, 1, 2), Put(b, uint64_t(bits), 2);
    // Zero fills the rest of the header, which among others makes the compression field 0,
    // uncompressed.
    b.resize(14 + size_t(headerSize), 0);
  }
  // An even ramp from black to white: steps of 17 for 16 entries, 0 and 255 for two. The fourth
  // byte, where there is one, is 0.
  for (int e = 0; e < entries; ++e)
    for (int c = 0; c < entryBytes; ++c) b.push_back(c < 3 ? uint8_t(e * 255 / std::max(entries - 1, 1)) : 0);
  return b;
}

// The same, with `rows` of its height's rows of pixels (all zero) after it.
std::vector<uint8_t> BmpWithRows(int headerSize, int width, int height, int bits, int rows) {
  std::vector<uint8_t> b = BmpHeader(headerSize, width, height, bits);
  // Rows are padded to 4 bytes: 64 pixels take 8 bytes at 1 bit and 192 at 24. Giving fewer rows
  // than the height makes a file that is cut exactly at a row's end.
  b.resize(b.size() + size_t((width * bits + 31) / 32 * 4) * size_t(rows), 0);
  return b;
}

struct Hostile {
  std::string name;
  std::vector<uint8_t> bytes;
  std::string says;  // in the one line of refusal
};

TEST(PrepFiles, HostileAndDamagedFilesAreRefusedInOneLineThatNamesTheFormat) {
  ts::ScratchDir dir("e2e-prep-hostile");
  std::string error;
  // A good JPEG and PNG to damage.
  ASSERT_TRUE(Shell("cd '" + dir.path.string() + "' && convert -size 64x48 plasma:fractal -seed 3 -quality 85 a.jpg" +
                        " && convert -size 64x48 plasma:fractal -seed 3 PNG24:a.png",
                    error))
      << error;
  const std::vector<uint8_t> jpeg = ts::ReadBytes(dir / "a.jpg"), png = ts::ReadBytes(dir / "a.png");
  // A Huffman table of 272 codes ahead of the picture's own (a table holds at most 256).
  std::vector<uint8_t> bigTable = {0xFF, 0xD8, 0xFF, 0xC4};
  Put(bigTable, 0, 0);
  // JPEG lengths are high byte first, so Put cannot be used. 2 for the length itself, 1 for the
  // table's number, 16 counts and 272 values make 291, or 01h 23h.
  bigTable.push_back(uint8_t((2 + 1 + 16 + 272) >> 8)), bigTable.push_back(uint8_t((2 + 1 + 16 + 272) & 0xFF));
  bigTable.push_back(0x00);
  // Sixteen code lengths with 17 codes each make the 272.
  for (int n = 0; n < 16; ++n) bigTable.push_back(17);
  for (int n = 0; n < 272; ++n) bigTable.push_back(uint8_t(n));
  // The first two bytes of the good JPEG, its start marker, are skipped because bigTable already
  // has one.
  bigTable.insert(bigTable.end(), jpeg.begin() + 2, jpeg.end());
  // A PNG that says it is 16000 x 16000: its header chunk, then the file as it is.
  std::vector<uint8_t> bigPng(png.begin(), png.begin() + 33);
  // Width and height stand at bytes 16 and 20 of a PNG, high byte first; 3E80h is 16000.
  for (int i : {16, 20})
    bigPng[size_t(i)] = 0, bigPng[size_t(i) + 1] = 0, bigPng[size_t(i) + 2] = 0x3E, bigPng[size_t(i) + 3] = 0x80;
  // The checksum has to match the changed header, or the file would be refused for that and its
  // size would never be looked at. Bytes 12 to 28 are the 4 of the type and the 13 of the data.
  uint32_t crc = 0xFFFFFFFF;  // of the chunk's type and data
  for (size_t i = 12; i < 29; ++i) {
    crc ^= bigPng[i];
    for (int k = 0; k < 8; ++k) crc = crc >> 1 ^ (crc & 1 ? 0xEDB88320u : 0);
  }
  crc = ~crc;
  for (int k = 0; k < 4; ++k) bigPng[29 + size_t(k)] = uint8_t(crc >> (24 - 8 * k));
  bigPng.insert(bigPng.end(), png.begin() + 33, png.end());
  std::vector<uint8_t> gif = Text("GIF89a");
  // A screen of 16000 x 16000 with a table of two colours, black and white.
  Put(gif, 16000, 2), Put(gif, 16000, 2), gif.insert(gif.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255});
  gif.push_back(',');
  Put(gif, 0, 2), Put(gif, 0, 2), Put(gif, 16000, 2), Put(gif, 16000, 2);
  // The compressed data is a single block of two bytes, far too little for the image it declares.
  // The whole file is 35 bytes long, which the expected message repeats.
  gif.insert(gif.end(), {0, 2, 2, 0x4C, 0x01, 0, ';'});
  // Sizes in the messages follow from the bytes: cut.ppm has a header of 13 and 600 of the 1200
  // bytes that 20 x 20 pixels need. The samples deep.pam declares would take 8192 * 8192 * 16 * 2
  // = 2^31 bytes, one more than a signed 32-bit number holds.
  const std::vector<Hostile> cases = {
      {"table.jpg", bigTable, "is a JPEG that cannot be read: Bogus Huffman table definition"},
      {"cut.jpg", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + ptrdiff_t(jpeg.size() * 2 / 3)),
       "is a JPEG that cannot be read: Premature end of JPEG file"},
      {"big.png", bigPng, "is a PNG that cannot be read: its "},
      {"cut.png", std::vector<uint8_t>(png.begin(), png.begin() + ptrdiff_t(png.size() / 2)),
       "is a PNG that cannot be read: "},
      {"deep.pam", Text("P7\nWIDTH 8192\nHEIGHT 8192\nDEPTH 16\nMAXVAL 65535\nTUPLTYPE X\nENDHDR\n"),
       "is a netpbm that cannot be read: its 66 bytes cannot hold the 8192 x 8192 pixels"},
      {"cut.ppm", Text("P6\n20 20\n255\n" + std::string(600, 'x')),
       "is a netpbm that cannot be read: its 613 bytes cannot hold the 20 x 20 pixels"},
      {"big.gif", gif, "is a GIF that cannot be read: its 35 bytes cannot hold the 16000 x 16000 pixels"},
      {"big.bmp", BmpHeader(40, 16000, 16000, 24), "is a BMP that cannot be read: its 54 bytes cannot hold"},
      {"wide.bmp", BmpWithRows(40, 262144, 61, 1, 0), "it declares 262144 x 61 pixels, more than"},
      {"cut1.bmp", BmpWithRows(40, 64, 64, 1, 63), "is a BMP that cannot be read: its "},
      {"cut4.bmp", BmpWithRows(40, 64, 64, 4, 32), "is a BMP that cannot be read: its "},
      {"cut24.bmp", BmpWithRows(40, 64, 64, 24, 1), "is a BMP that cannot be read: its "},
      {"cutos2.bmp", BmpWithRows(12, 64, 64, 8, 60), "is a BMP that cannot be read: its "},
      {"cutv5.bmp", BmpWithRows(124, 64, 64, 24, 63), "is a BMP that cannot be read: its "},
  };
  for (const Hostile& c : cases) {
    SCOPED_TRACE(c.name);
    ts::WriteBytes(dir / c.name, c.bytes);
    const ts::RunResult r = Prep({c.name, "PIC.BMP"}, dir.path);
    ExpectOneLineRefusal(r, c.name);
    EXPECT_THAT(r.err, HasSubstr(c.says));
    EXPECT_FALSE(fs::exists(dir / "PIC.BMP"));
  }
}

// A photo of 48 megapixels is read (not refused for its size), and qvl screen and qvl sheet read a
// picture of more than 1 MiB as qvl prep does.
TEST(PrepFiles, LargePicturesAreReadByEveryCommand) {
  ts::ScratchDir dir("e2e-prep-large");
  std::vector<Rgb> palette;
  for (const Rgb& c : kDefaultPalette) palette.push_back({c.r, c.g, c.b});
  // Pixel values are display colour numbers and index the 16-entry palette directly.
  const auto write = [&](const std::string& name, int w, int h) {
    const std::vector<uint8_t> pixels = Pattern(w, h, 5);
    std::string error;
    EXPECT_TRUE(WriteIndexedPng(dir / name, w, h, pixels.data(), palette.data(), 16, error)) << error;
  };
  write("photo.png", 8000, 6000);
  const ts::RunResult big = Prep({"photo.png", "PIC.BMP"}, dir.path);
  ExpectNoCrash(big);
  ASSERT_EQ(big.exitCode, 0) << ts::Describe(big);
  const ts::DecodedBitmap d = ReadPrepped(dir / "PIC.BMP");
  // 8000 x 6000 is 4:3 like the 800 x 600 photo, so the default size is the same 345 x 259.
  EXPECT_EQ(d.width, 345);
  EXPECT_EQ(d.height, 259);

  write("more.png", 2048, 2048);
  // Makes sure the picture really is past 1 MiB; if it compressed below that, the two commands
  // after it would prove nothing.
  ASSERT_GT(fs::file_size(dir / "more.png"), uint64_t(1) << 20);
  const ts::RunResult screen = ts::RunCommand(QVL_BINARY, {"screen", "more.png", "SCR"}, dir.path);
  EXPECT_EQ(screen.exitCode, 0) << ts::Describe(screen);
  EXPECT_TRUE(fs::exists(dir / "SCR1.QVL"));
  const ts::RunResult sheet =
      ts::RunCommand(QVL_BINARY, {"sheet", "more.png", "TILES.QVL", "--tile", "64x64", "--count", "4"}, dir.path);
  EXPECT_EQ(sheet.exitCode, 0) << ts::Describe(sheet);
  EXPECT_THAT(sheet.out, HasSubstr("4 tiles of 64 x 64"));
}

TEST(PrepUsage, BadUsageIsExitTwoWithTheReason) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  // None of these files exists, yet the exit code must be 2 and not the 1 of a refused file: the
  // arguments are judged before any file is opened. 640 is one past the widest viewable image. 512
  // x 256 is narrow enough, but its array takes 4 + 256 * 4 * 64 = 65540 bytes, more than a 16-bit
  // length can say.
  const Case cases[] = {
      {{}, "give one picture"},
      {{"a.png"}, "give one picture"},
      {{"a.png", "b.bmp", "c.bmp"}, "give one picture"},
      {{"--bogus", "a.png", "b.bmp"}, "unknown option '--bogus'"},
      {{"a.png", "b.bmp", "--dither"}, "--dither needs a value"},
      {{"a.png", "b.bmp", "--dither", "floyd"}, "the methods are"},
      {{"a.png", "b.bmp", "--size", "640x480"}, "larger than the converter takes"},
      {{"a.png", "b.bmp", "--size", "512x256"}, "larger than the converter takes"},
      {{"a.png", "b.bmp", "--colours", "3", "--transparent", "3"}, "no display colour is left"},
      {{"a.png", "b.bmp", "--screen", "1\x1b"}, "--screen 1\\x1b"},
  };
  for (const Case& c : cases) {
    const ts::RunResult r = Prep(c.args);
    EXPECT_EQ(r.exitCode, 2) << ts::Describe(r);
    EXPECT_THAT(r.err, HasSubstr(c.says));
    // The escape byte in the last case may appear only spelled out, never raw.
    EXPECT_THAT(r.err, Not(HasSubstr("\x1b")));
  }
  const ts::RunResult help = Prep({"--help"});
  // Help that was asked for is a success and goes to standard output, while the usage errors above
  // go to standard error.
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_THAT(help.out, HasSubstr("usage: qvl prep IN OUT.BMP"));
  EXPECT_THAT(help.out, HasSubstr("--transparent N"));
}

}  // namespace
