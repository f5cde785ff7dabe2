// The games' side of the toolbox: an animation's frames (an animated GIF composed as viewers
// compose it, a numbered series, a list) made into one sheet with its delays file, and the
// programs qvl basic writes for games (the example game's loop, an animation's player, loader
// routines). PC-BASIC runs the programs in scripts/pcbasic-games; the QBasic forms are checked
// here line by line against the dialect's statements (SUB with array parameters, PUT of an
// element, BLOAD through VARSEG and VARPTR), which nothing on this machine runs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "formats/frame_delays.h"
#include "formats/get_put_array.h"
#include "formats/memory_image.h"
#include "formats/sheet.h"
#include "tests/test_support.h"
#include "toolbox/animation.h"
#include "toolbox/basic/animation_program.h"
#include "toolbox/basic/example_game.h"
#include "toolbox/basic/routines.h"
#include "toolbox/picture_formats.h"
#include "toolbox/picture_frames.h"

using testing::HasSubstr;

namespace ts = test_support;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// ---- A GIF written here, byte by byte ----

// The display colours' RGB: a picture of them is prepared to them exactly.
constexpr uint8_t kDisplayRgb[16][3] = {
    {0, 0, 0},       {0, 0, 0xAA},    {0, 0xAA, 0},    {0, 0xAA, 0xAA}, {0xAA, 0, 0},    {0xAA, 0, 0xAA},
    {0xAA, 0x55, 0}, {0xAA, 0xAA, 0xAA}, {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF}, {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF}};

struct GifImage {
  int left, top, width, height;
  std::vector<uint8_t> indexes;  // width x height, of the 16 colours
  int disposal = 1;              // 1 leave, 2 clear to transparent, 3 restore the one before
  int delay = 0;                 // hundredths
  int transparent = -1;
};

void PutLe16(Bytes& b, int v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}

// LZW with a clear code every 12 pixels, so that the codes stay 5 bits wide: a valid stream
// that compresses nothing.
Bytes Lzw(const std::vector<uint8_t>& indexes) {
  constexpr int kClear = 16, kEnd = 17, kWidth = 5;
  std::vector<uint8_t> data;
  uint32_t bits = 0;
  int count = 0;
  const auto emit = [&](int code) {
    bits |= uint32_t(code) << count;
    count += kWidth;
    while (count >= 8) {
      data.push_back(uint8_t(bits));
      bits >>= 8;
      count -= 8;
    }
  };
  for (size_t i = 0; i < indexes.size(); ++i) {
    if (i % 12 == 0) emit(kClear);
    emit(indexes[i]);
  }
  emit(kEnd);
  if (count) data.push_back(uint8_t(bits));
  Bytes blocks = {4};  // the smallest code size of 16 colours
  for (size_t at = 0; at < data.size(); at += 255) {
    const size_t n = std::min<size_t>(255, data.size() - at);
    blocks.push_back(uint8_t(n));
    blocks.insert(blocks.end(), data.begin() + ptrdiff_t(at), data.begin() + ptrdiff_t(at + n));
  }
  blocks.push_back(0);
  return blocks;
}

Bytes Gif(int width, int height, const std::vector<GifImage>& images) {
  Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
  PutLe16(b, width);
  PutLe16(b, height);
  b.insert(b.end(), {0xF3, 0, 0});
  for (const auto& c : kDisplayRgb) b.insert(b.end(), c, c + 3);
  for (const GifImage& image : images) {
    b.insert(b.end(), {0x21, 0xF9, 4, uint8_t(image.disposal << 2 | (image.transparent >= 0 ? 1 : 0))});
    PutLe16(b, image.delay);
    b.insert(b.end(), {uint8_t(std::max(image.transparent, 0)), 0, 0x2C});
    PutLe16(b, image.left);
    PutLe16(b, image.top);
    PutLe16(b, image.width);
    PutLe16(b, image.height);
    b.push_back(0);
    const Bytes lzw = Lzw(image.indexes);
    b.insert(b.end(), lzw.begin(), lzw.end());
  }
  b.push_back(0x3B);
  return b;
}

const PlanPicture kOwnSize = [](int width, int height, PicturePlan& plan, std::string&) {
  plan = {width, height, 0, 0};
  return true;
};

// -1: transparent.
void ExpectFrame(const LinearPicture& picture, const std::vector<int>& colours, const std::string& what) {
  ASSERT_EQ(size_t(picture.width) * size_t(picture.height), colours.size()) << what;
  const auto& linear = LinearOf8Bit();
  for (size_t i = 0; i < colours.size(); ++i) {
    const uint16_t* px = &picture.rgba[i * 4];
    if (colours[i] < 0) {
      EXPECT_EQ(px[3], 0) << what << ", pixel " << i;
      continue;
    }
    const uint8_t* rgb = kDisplayRgb[colours[i]];
    EXPECT_EQ(px[3], 0xFFFF) << what << ", pixel " << i;
    EXPECT_EQ(px[0], linear[rgb[0]]) << what << ", pixel " << i;
    EXPECT_EQ(px[1], linear[rgb[1]]) << what << ", pixel " << i;
    EXPECT_EQ(px[2], linear[rgb[2]]) << what << ", pixel " << i;
  }
}

// Four frames on a 4 x 3 screen: each disposal, a transparent index, an image that reaches past
// the screen's edge.
std::vector<GifImage> FourFrames() {
  return {
      {0, 0, 4, 3, std::vector<uint8_t>(12, 1), 1, 5, -1},
      {1, 1, 2, 1, {2, 2}, 2, 0, -1},
      {0, 0, 2, 1, {3, 4}, 3, 1, 3},
      {3, 2, 2, 2, {5, 6, 7, 8}, 1, 250, -1},
  };
}

TEST(GifFrames, EachFrameIsTheScreenAsTheFramesBeforeLeftIt) {
  ts::ScratchDir dir("gif-frames");
  ts::WriteBytes(dir / "A.GIF", Gif(4, 3, FourFrames()));
  std::vector<PictureFrame> frames;
  std::string reason;
  ASSERT_TRUE(ReadGifFrames(dir / "A.GIF", kOwnSize, frames, reason)) << reason;
  ASSERT_EQ(frames.size(), 4u);
  const int t = -1;
  ExpectFrame(frames[0].picture, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, "frame 1: the whole screen");
  ExpectFrame(frames[1].picture, {1, 1, 1, 1, 1, 2, 2, 1, 1, 1, 1, 1}, "frame 2: drawn over frame 1");
  // Frame 2 cleared its rectangle; frame 3's transparent index leaves frame 1's colour.
  ExpectFrame(frames[2].picture, {1, 4, 1, 1, 1, t, t, 1, 1, 1, 1, 1}, "frame 3: over the cleared rectangle");
  // Frame 3 put back what was there before it; frame 4's image is cut at the screen's edge.
  ExpectFrame(frames[3].picture, {1, 1, 1, 1, 1, t, t, 1, 1, 1, 1, 5}, "frame 4: after frame 3 is undone");
  std::vector<int> delays;
  for (const PictureFrame& f : frames) delays.push_back(f.delay);
  EXPECT_EQ(delays, (std::vector<int>{5, 0, 1, 250}));
}

TEST(GifFrames, DamagedOrEmptyFilesAreRefused) {
  ts::ScratchDir dir("gif-damaged");
  const Bytes whole = Gif(4, 3, FourFrames());
  struct Case {
    const char* what;
    Bytes file;
  };
  const std::vector<Case> cases = {
      {"cut in its last frame", Bytes(whole.begin(), whole.end() - 12)},
      {"cut after the screen's colours", Bytes(whole.begin(), whole.begin() + 13 + 48)},
      {"no GIF", Bytes{'P', 'N', 'G', 0, 0, 0, 0}},
      {"an empty file", Bytes{}},
  };
  for (const Case& c : cases) {
    ts::WriteBytes(dir / "B.GIF", c.file);
    std::vector<PictureFrame> frames;
    std::string reason;
    EXPECT_FALSE(ReadGifFrames(dir / "B.GIF", kOwnSize, frames, reason)) << c.what;
    EXPECT_THAT(reason, HasSubstr("GIF")) << c.what;
    EXPECT_TRUE(frames.empty()) << c.what;
  }
}

TEST(FrameDelays, ReadAndWritten) {
  struct Case {
    std::string text;
    std::vector<uint16_t> delays;  // empty: refused
    std::string why;
  };
  const std::vector<Case> cases = {
      {"7\r\n10\r\n25\r\n", {7, 10, 25}, ""},
      {"7\n10", {7, 10}, ""},
      {"  40 \r\n 0\t\r\n\x1a", {40, 0}, ""},
      {"65535\r\n", {65535}, ""},
      {"65536\r\n", {}, "line 1: more than 65535"},
      {"7\r\n\r\n8\r\n", {}, "line 2: no delay"},
      {"7\r\nten\r\n", {}, "line 2: not a number"},
      {"-3\r\n", {}, "line 1: not a number"},
      {"", {}, "no delay"},
      {"\x1a", {}, "no delay"},
  };
  for (const Case& c : cases) {
    std::vector<uint16_t> delays;
    std::string reason;
    const Bytes bytes(c.text.begin(), c.text.end());
    EXPECT_EQ(ReadFrameDelays(bytes, delays, reason), !c.delays.empty()) << c.text << ": " << reason;
    EXPECT_EQ(delays, c.delays) << c.text;
    if (!c.why.empty()) {
      EXPECT_THAT(reason, HasSubstr(c.why)) << c.text;
    }
  }
  std::string many;
  for (size_t k = 0; k <= kMostFrameDelays; ++k) many += "1\r\n";
  std::vector<uint16_t> delays;
  std::string reason;
  EXPECT_FALSE(ReadFrameDelays(Bytes(many.begin(), many.end()), delays, reason));
  const std::vector<uint16_t> written = {1, 65535, 0, 12};
  const std::string text = WriteFrameDelays(written);
  EXPECT_EQ(text, "1\r\n65535\r\n0\r\n12\r\n");
  ASSERT_TRUE(ReadFrameDelays(Bytes(text.begin(), text.end()), delays, reason)) << reason;
  EXPECT_EQ(delays, written);
}

TEST(Animation, ANumberedSeriesRunsWhileItsFilesExist) {
  ts::ScratchDir dir("series");
  for (const char* name : {"WALK01.PNG", "WALK02.PNG", "WALK03.PNG", "WALK05.PNG", "W8.PNG", "W9.PNG", "W10.PNG",
                           "LOGO.PNG", "RUN099.PNG", "RUN100.PNG"})
    ts::WriteBytes(dir / name, Bytes{1});
  struct Case {
    const char* first;
    std::vector<const char*> files;
  };
  const std::vector<Case> cases = {
      {"WALK01.PNG", {"WALK01.PNG", "WALK02.PNG", "WALK03.PNG"}},  // WALK05 is past a gap
      {"WALK02.PNG", {"WALK02.PNG", "WALK03.PNG"}},
      {"W8.PNG", {"W8.PNG", "W9.PNG"}},  // W10 has one digit more
      {"RUN099.PNG", {"RUN099.PNG", "RUN100.PNG"}},
      {"LOGO.PNG", {"LOGO.PNG"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> want;
    for (const char* f : c.files) want.push_back((dir / f).string());
    EXPECT_EQ(NumberedSeries((dir / c.first).string()), want) << c.first;
  }
}

// ---- qvl sheet of an animation ----

ts::RunResult Qvl(const std::vector<std::string>& args, const fs::path& dir) {
  return ts::RunCommand(QVL_BINARY, args, dir);
}

IndexedImage Tile(const Bytes& file, uint32_t k) {
  MemoryImage image;
  SheetLayout layout;
  IndexedImage tile;
  std::string reason;
  EXPECT_TRUE(ReadMemoryImage(file, image, reason)) << reason;
  if (!ReadSheet(image.data, layout, reason)) layout = {0, 0, 1, 0};
  EXPECT_TRUE(DecodeGetPutArray(image.data.subspan(size_t(2) * layout.elements * k), tile, reason)) << reason;
  return tile;
}

std::string Text(const fs::path& file) {
  const Bytes b = ts::ReadBytes(file);
  return std::string(b.begin(), b.end());
}

TEST(QvlSheetAnimation, AGifsFramesAreTheTilesAndTheirDelaysAreBesideThem) {
  ts::ScratchDir dir("sheet-gif");
  ts::WriteBytes(dir / "A.GIF", Gif(4, 3, FourFrames()));
  const ts::RunResult run = Qvl({"sheet", "A.GIF", "A.QVL", "--mask", "AM.QVL"}, dir.path);
  ASSERT_EQ(run.exitCode, 0) << ts::Describe(run);
  EXPECT_THAT(run.out, HasSubstr("4 tiles of 4 x 3"));
  EXPECT_THAT(run.out, HasSubstr("A.ANI: the delays of the 4 frames"));
  // A GIF's 0 and 1 hundredth show as 10, as browsers show them.
  EXPECT_EQ(Text(dir / "A.ANI"), "5\r\n10\r\n10\r\n250\r\n");
  const Bytes sheet = ts::ReadBytes(dir / "A.QVL"), masks = ts::ReadBytes(dir / "AM.QVL");
  // Frame 3: transparent where frame 2 cleared its rectangle.
  EXPECT_EQ(Tile(sheet, 2).pixels, (Bytes{1, 4, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1}));
  EXPECT_EQ(Tile(masks, 2).pixels, (Bytes{0, 0, 0, 0, 0, 15, 15, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Tile(sheet, 3).pixels, (Bytes{1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 5}));
}

TEST(QvlSheetAnimation, ASeriesOrAListAreFramesInTheirOrder) {
  ts::ScratchDir dir("sheet-series");
  for (int k = 1; k <= 3; ++k)
    ts::WriteBytes(dir / ("F0" + std::to_string(k) + ".GIF"),
                   Gif(2, 2, {{0, 0, 2, 2, std::vector<uint8_t>(4, uint8_t(k + 8)), 1, 0, -1}}));
  struct Case {
    std::vector<std::string> args;
    Bytes colours;  // of each tile's first pixel
    std::string delays;
  };
  const std::vector<Case> cases = {
      {{"sheet", "F01.GIF", "S.QVL", "--frames", "--delay", "35"}, {9, 10, 11}, "35\r\n35\r\n35\r\n"},
      {{"sheet", "F02.GIF", "S.QVL", "--frames"}, {10, 11}, "10\r\n10\r\n"},
      {{"sheet", "F03.GIF", "F01.GIF", "S.QVL"}, {11, 9}, "10\r\n10\r\n"},
      {{"sheet", "F01.GIF", "--frames", "S.QVL", "--count", "2"}, {9, 10}, "10\r\n10\r\n"},
  };
  for (const Case& c : cases) {
    const ts::RunResult run = Qvl(c.args, dir.path);
    ASSERT_EQ(run.exitCode, 0) << ts::Describe(run);
    const Bytes sheet = ts::ReadBytes(dir / "S.QVL");
    Bytes colours;
    for (uint32_t k = 0; k < c.colours.size(); ++k) colours.push_back(Tile(sheet, k).pixels[0]);
    EXPECT_EQ(colours, c.colours) << run.out;
    EXPECT_EQ(Text(dir / "S.ANI"), c.delays) << run.out;
  }
}

TEST(QvlSheetAnimation, WhatItRefuses) {
  ts::ScratchDir dir("sheet-refusals");
  ts::WriteBytes(dir / "A.GIF", Gif(2, 2, {{0, 0, 2, 2, {1, 2, 3, 4}, 1, 0, -1}}));
  ts::WriteBytes(dir / "B.GIF", Gif(3, 2, {{0, 0, 3, 2, {1, 2, 3, 4, 5, 6}, 1, 0, -1}}));
  std::string error;
  ASSERT_TRUE(ts::MakeStandard4BitBmp(dir / "P.BMP", ts::PatternPicture(8, 8), &error)) << error;
  struct Case {
    std::vector<std::string> args;
    int exit;
    std::string says;
  };
  const std::vector<Case> cases = {
      {{"sheet", "A.GIF", "B.GIF", "S.QVL"}, 1, "B.GIF makes a frame of 3 x 2 pixels, the first frame is 2 x 2"},
      {{"sheet", "A.GIF", "B.GIF", "S.QVL", "--tile", "2x2"}, 2, "--tile cuts one picture"},
      {{"sheet", "A.GIF", "B.GIF", "S.QVL", "--frames"}, 2, "--frames takes the first picture of a series"},
      {{"sheet", "P.BMP", "S.QVL", "--tile", "4x4", "--delay", "9"}, 2, "--delay is for the frames"},
      {{"sheet", "P.BMP", "S.QVL"}, 2, "or frames: an animated GIF, --frames or a list"},
      {{"sheet", "A.GIF", "S.QVL", "--delay", "0"}, 2, "--delay needs hundredths"},
      {{"sheet", "NONE.GIF", "S.QVL", "--frames"}, 1, "NONE.GIF"},
  };
  for (const Case& c : cases) {
    const ts::RunResult run = Qvl(c.args, dir.path);
    EXPECT_EQ(run.exitCode, c.exit) << ts::Describe(run);
    EXPECT_THAT(run.err, HasSubstr(c.says)) << ts::Describe(run);
    EXPECT_FALSE(fs::exists(dir / "S.QVL")) << ts::Describe(run);
    EXPECT_FALSE(fs::exists(dir / "S.ANI")) << ts::Describe(run);
  }
}

// ---- The programs ----

LoadedArray ArrayOf(const std::string& name, uint32_t width, uint32_t height, uint32_t copies = 1) {
  return {name, width, height, copies * 2 * GetPutArrayElements(width, height)};
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find("\r\n", at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 2;
  }
  return lines;
}

TEST(ExampleGame, EachPageIsDrawnWhileTheOtherShows) {
  ExampleGameRequest r;
  r.planeFiles = {"BG.PL0", "BG.PL1", "BG.PL2", "BG.PL3"};
  r.sprites = {{ArrayOf("SHIP.QVL", 24, 16), ArrayOf("SHIPM.QVL", 24, 16)}};
  for (const Dialect& d : Dialects()) {
    r.dialect = d.id;
    std::string program, reason;
    ASSERT_TRUE(ExampleGameProgram(r, program, reason)) << d.title << ": " << reason;
    // Every PUT and GET of the loop comes after a SCREEN that makes another page active than the
    // one on view, and each page's own save-under arrays are used on it.
    int active = -1, visible = -1;
    bool inLoop = false;
    for (const std::string& line : Lines(program)) {
      std::smatch m;
      if (line.find("page 1 is drawn") != std::string::npos) inLoop = true;
      if (std::regex_search(line, m, std::regex("SCREEN 9, , (\\d), (\\d)"))) {
        active = m[1].str()[0] - '0';
        visible = m[2].str()[0] - '0';
      }
      if (inLoop && (line.find("PUT (") != std::string::npos || line.find("GET (") != std::string::npos)) {
        EXPECT_NE(active, visible) << d.title << ": " << line;
        EXPECT_TRUE(std::regex_search(line, std::regex("U[12]" + std::to_string(active) + "%")))
            << d.title << ": " << line;
        EXPECT_FALSE(std::regex_search(line, std::regex("U[12]" + std::to_string(1 - active) + "%")))
            << d.title << ": " << line;
      }
      if (line.find("IF E% = 0 THEN") != std::string::npos) inLoop = false;
    }
    // One sprite given: both moving ones show it.
    EXPECT_THAT(program, HasSubstr(", S1%, OR: OX%(2, 1)")) << d.title;
    EXPECT_THAT(program, HasSubstr("BLOAD \"BG.PL3\", &H8000")) << d.title;
  }
}

TEST(ExampleGame, WhatItRefuses) {
  const GameSprite ship{ArrayOf("SHIP.QVL", 24, 16), ArrayOf("SHIPM.QVL", 24, 16)};
  struct Case {
    const char* what;
    BasicDialect dialect;
    LoadedArray picture;
    std::vector<GameSprite> sprites;
    std::string why;  // empty: written
  };
  const std::vector<Case> cases = {
      {"a picture behind", BasicDialect::PcBasic, ArrayOf("BACK.QVL", 200, 100), {ship, ship}, ""},
      {"no sprite", BasicDialect::QBasic, ArrayOf("BACK.QVL", 200, 100), {}, "one or two sprites"},
      {"a mask of another size", BasicDialect::QBasic, ArrayOf("BACK.QVL", 200, 100),
       {{ArrayOf("SHIP.QVL", 24, 16), ArrayOf("SHIPM.QVL", 24, 17)}}, "the mask SHIPM.QVL is 24 x 17"},
      {"a background too large for PC-BASIC", BasicDialect::PcBasic, ArrayOf("BACK.QVL", 420, 280), {ship},
       "PC-BASIC holds about 60,000"},
      {"the same for QBasic", BasicDialect::QBasic, ArrayOf("BACK.QVL", 420, 280), {ship}, ""},
      {"a background past the screen", BasicDialect::QBasic, ArrayOf("BACK.QVL", 640, 351), {ship},
       "does not fit SCREEN 9"},
  };
  for (const Case& c : cases) {
    ExampleGameRequest r;
    r.dialect = c.dialect;
    r.picture = c.picture;
    r.sprites = c.sprites;
    std::string program, reason;
    EXPECT_EQ(ExampleGameProgram(r, program, reason), c.why.empty()) << c.what << ": " << reason;
    if (!c.why.empty()) {
      EXPECT_THAT(reason, HasSubstr(c.why)) << c.what;
    }
  }
}

TEST(AnimationProgram, EveryFrameIsReachedAndShownForItsDelay) {
  // 70 frames: three ON ... GOSUB lines, each asked only of its own frames.
  AnimationRequest r;
  r.layout = {8, 4, 70, uint32_t(GetPutArrayElements(8, 4))};
  r.sheet = ArrayOf("RUN.QVL", 8, 4, 70);
  for (uint16_t k = 0; k < 70; ++k) r.delays.push_back(uint16_t(k + 1));
  r.dialect = BasicDialect::PcBasic;
  std::string program, reason;
  ASSERT_TRUE(AnimationProgram(r, program, reason)) << reason;
  EXPECT_THAT(program, HasSubstr("IF K% >= 0 AND K% <= 29 THEN ON K% + 1 GOSUB "));
  EXPECT_THAT(program, HasSubstr("IF K% >= 30 AND K% <= 59 THEN ON K% - 29 GOSUB "));
  EXPECT_THAT(program, HasSubstr("IF K% >= 60 AND K% <= 69 THEN ON K% - 59 GOSUB "));
  // Each frame's PUT line is reached from the place of its frame in the ON lists.
  std::map<std::string, std::string> lineOf;
  std::vector<std::string> targets;
  for (const std::string& line : Lines(program)) {
    const std::string number = line.substr(0, line.find(' '));
    lineOf[number] = line.substr(line.find(' ') + 1);
    const size_t gosub = line.find(" GOSUB ");
    if (line.find("THEN ON K%") != std::string::npos) {
      std::string list = line.substr(gosub + 7);
      for (size_t at = 0; at < list.size();) {
        const size_t comma = list.find(", ", at);
        targets.push_back(list.substr(at, comma - at));
        at = comma == std::string::npos ? list.size() : comma + 2;
      }
    }
  }
  ASSERT_EQ(targets.size(), 70u);
  for (size_t k = 0; k < targets.size(); ++k)
    EXPECT_EQ(lineOf[targets[k]], "PUT (X%, Y%), F" + std::to_string(k) + "%, PSET: RETURN") << k;
  EXPECT_THAT(program, HasSubstr("DATA 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16\r\n"));
  EXPECT_THAT(program, HasSubstr("DATA 65, 66, 67, 68, 69, 70\r\n"));

  r.dialect = BasicDialect::QBasic;
  ASSERT_TRUE(AnimationProgram(r, program, reason)) << reason;
  EXPECT_THAT(program, HasSubstr("PUT (X%, Y%), A%(K% * 10), PSET: T0! = TIMER\r\n"));
  EXPECT_THAT(program, HasSubstr("IF K$ = \"\" THEN Frame\r\n"));

  r.delays.pop_back();
  EXPECT_FALSE(AnimationProgram(r, program, reason));
  EXPECT_THAT(reason, HasSubstr("69 delays for 70 frames"));
}

// Every name a routine's lines use is the routine's own: its prefix first, or a BASIC function.
void ExpectOnlyOwnNames(const std::string& block, const std::string& prefix, const std::string& what) {
  static const std::set<std::string> functions = {"MID$", "LEFT$", "RIGHT$", "CHR$", "STR$"};
  for (const std::string& line : Lines(block)) {
    if (line.find("REM ") != std::string::npos) continue;
    std::string code;
    bool quoted = false;
    for (char c : line) {
      if (c == '"') quoted = !quoted;
      code += quoted ? ' ' : c;
    }
    const std::regex name("[A-Z][A-Z0-9]*[%$!]");
    for (auto it = std::sregex_iterator(code.begin(), code.end(), name); it != std::sregex_iterator(); ++it) {
      const std::string n = it->str();
      EXPECT_TRUE(n.rfind(prefix, 0) == 0 || functions.count(n)) << what << ": " << n << " in " << line;
    }
  }
}

TEST(Routines, AGosubBlockUsesOnlyItsOwnNamesAndLines) {
  const LoadedArray picture = ArrayOf("BACK.QVL", 100, 50), sheet = ArrayOf("TILES.QVL", 16, 16, 40);
  const SheetLayout layout{16, 16, 40, uint32_t(GetPutArrayElements(16, 16))};
  struct Case {
    const char* what;
    LoadedArray picture;
    std::optional<LoadedArray> mask;
    std::optional<SheetLayout> layout;
    std::string mark;
  };
  const std::vector<Case> cases = {
      {"a picture", picture, std::nullopt, std::nullopt, "then PUT (X, Y), BG%, PSET draws it."},
      {"a sprite", picture, ArrayOf("BACKM.QVL", 100, 50), std::nullopt,
       "PUT (X, Y), BGM%, AND: PUT (X, Y), BG%, OR"},
      {"a sheet", sheet, std::nullopt, layout, "PUT (BGX%, BGY%), BG39%, PSET: RETURN"},
      {"a sheet and its masks", sheet, ArrayOf("TILESM.QVL", 16, 16, 40), layout,
       "PUT (BGX%, BGY%), BGM39%, AND: PUT (BGX%, BGY%), BG39%, OR: RETURN"},
  };
  for (const Dialect& d : Dialects()) {
    if (!d.lineNumbers) continue;
    for (const Case& c : cases) {
      const std::string what = std::string(d.title) + ", " + c.what;
      RoutineRequest r{d.id, "bg", 5000, 6999, c.picture, c.mask, c.layout};
      std::string block, reason;
      ASSERT_TRUE(RoutineProgram(r, block, reason)) << what << ": " << reason;
      EXPECT_THAT(block, HasSubstr(c.mark)) << what;
      ExpectOnlyOwnNames(block, "BG", what);
      const std::vector<std::string> lines = Lines(block);
      EXPECT_EQ(lines.front().rfind("5000 REM ", 0), 0u) << what;
      for (const std::string& line : lines) {
        const int number = std::stoi(line);
        EXPECT_TRUE(number >= 5000 && number <= 6999) << what << ": " << line;
      }
      // The block's every jump lands inside it.
      const std::regex jump("(GOSUB|THEN) (\\d+)");
      for (const std::string& line : lines)
        for (auto it = std::sregex_iterator(line.begin(), line.end(), jump);
             it != std::sregex_iterator(); ++it)
          EXPECT_THAT("\r\n" + block, HasSubstr("\r\n" + (*it)[2].str() + " ")) << what << ": " << line;
    }
  }
}

TEST(Routines, QBasicSubsTakeTheArraysTheyFill) {
  RoutineRequest r{BasicDialect::QBasic, "ship", 0, 0, ArrayOf("SHIP.QVL", 24, 16), ArrayOf("SHIPM.QVL", 24, 16),
                   std::nullopt};
  std::string text, reason;
  ASSERT_TRUE(RoutineProgram(r, text, reason)) << reason;
  EXPECT_THAT(text, HasSubstr("'   DIM SHIP(97) AS INTEGER, SHIPM(97) AS INTEGER: CALL LoadSHIP(SHIP(), SHIPM())\r\n"));
  EXPECT_THAT(text, HasSubstr("\r\nSUB LoadSHIP (A() AS INTEGER, M() AS INTEGER)\r\n"
                              "DEF SEG = VARSEG(A(0)): BLOAD \"SHIP.QVL\", VARPTR(A(0)): DEF SEG\r\n"
                              "DEF SEG = VARSEG(M(0)): BLOAD \"SHIPM.QVL\", VARPTR(M(0)): DEF SEG\r\n"
                              "END SUB\r\n"));
  r = {BasicDialect::QBasic, "T", 0, 0, ArrayOf("TILES.QVL", 16, 16, 260), std::nullopt,
       SheetLayout{16, 16, 260, uint32_t(GetPutArrayElements(16, 16))}};
  ASSERT_TRUE(RoutineProgram(r, text, reason)) << reason;
  EXPECT_THAT(text, HasSubstr("then tile K: PUT (X, Y), T(K * 66), PSET"));
  EXPECT_THAT(text, HasSubstr("with '$DYNAMIC before the DIM"));
}

TEST(Routines, WhatTheyRefuse) {
  const LoadedArray sheet = ArrayOf("TILES.QVL", 16, 16, 40);
  const SheetLayout layout{16, 16, 40, uint32_t(GetPutArrayElements(16, 16))};
  struct Case {
    const char* what;
    RoutineRequest request;
    std::string why;
  };
  const std::vector<Case> cases = {
      {"too few lines", {BasicDialect::PcBasic, "T", 100, 300, sheet, std::nullopt, layout},
       "takes lines 100 to 720 (by tens): give --lines 100-720"},
      {"past the last line number", {BasicDialect::GwBasic, "T", 65200, 65529, sheet, std::nullopt, layout},
       "give --lines"},
      {"a prefix of FN", {BasicDialect::GwBasic, "FNX", 100, 9000, sheet, std::nullopt, layout}, "not FN"},
      {"a prefix of a digit first", {BasicDialect::QBasic, "1A", 0, 0, sheet, std::nullopt, layout}, "a letter first"},
      {"a prefix too long", {BasicDialect::QBasic, "ABCDEFG", 0, 0, sheet, std::nullopt, layout}, "1 to 6"},
      {"masks of another sheet", {BasicDialect::QBasic, "T", 0, 0, sheet, ArrayOf("M.QVL", 16, 16, 39), layout},
       "the mask M.QVL is not of the size"},
      // 12 rows of 30 lines do not fit on the hidden page: the tiles are copied out of the sheet.
      {"a sheet PC-BASIC cannot copy out", {BasicDialect::PcBasic, "T", 100, 9000, ArrayOf("BIG.QVL", 330, 30, 12),
       std::nullopt, SheetLayout{330, 30, 12, uint32_t(GetPutArrayElements(330, 30))}}, "while the tiles are copied"},
  };
  for (const Case& c : cases) {
    std::string text, reason;
    EXPECT_FALSE(RoutineProgram(c.request, text, reason)) << c.what;
    EXPECT_THAT(reason, HasSubstr(c.why)) << c.what;
  }
  EXPECT_EQ(RoutinePrefixOf("TILES.QVL"), "TILES");
  EXPECT_EQ(RoutinePrefixOf("MY-LOGO1.QVL"), "MYLOGO");
  EXPECT_EQ(RoutinePrefixOf("1UP.QVL"), "P1UP");
  EXPECT_EQ(RoutinePrefixOf("FNORD.QVL"), "PFNORD");
}

// ---- qvl basic ----

TEST(QvlBasicGames, TheFilesAndFlagsChooseTheProgram) {
  ts::ScratchDir dir("basic-games");
  ts::WriteBytes(dir / "A.GIF", Gif(4, 3, FourFrames()));
  ASSERT_EQ(Qvl({"sheet", "A.GIF", "A.QVL"}, dir.path).exitCode, 0);
  ASSERT_EQ(Qvl({"sheet", "A.GIF", "B.QVL"}, dir.path).exitCode, 0);
  ts::WriteBytes(dir / "B.ANI", {'5', '\r', '\n'});
  ASSERT_EQ(Qvl({"sprite", "A.GIF", "S.QVL", "SM.QVL"}, dir.path).exitCode, 0);
  for (int p = 0; p < 4; ++p)
    ts::WriteBytes(dir / ("BG.PL" + std::to_string(p)), WriteMemoryImage(Bytes(28000, 0), 0xA000, 0));
  struct Case {
    std::vector<std::string> args;
    int exit;
    std::string says;  // in the program, or the refusal
  };
  const std::vector<Case> cases = {
      {{"basic", "A.QVL", "--dialect", "pcbasic"}, 0, "DATA 5, 10, 10, 250"},
      {{"basic", "B.QVL"}, 1, "B.ANI: holds 1 delays, B.QVL 4 frames"},
      {{"basic", "--example", "BG.PL0", "S.QVL", "SM.QVL", "--dialect", "gwbasic"}, 0, "BLOAD \"BG.PL2\", &H8000"},
      {{"basic", "--example", "BG.PL0", "S.QVL"}, 2, "--example needs a background, a sprite and its mask"},
      {{"basic", "--example", "BG.PL0", "S.QVL", "SM.QVL", "S.QVL"}, 2, "one or two sprites after the background"},
      {{"basic", "--example", "BG.PL0", "S.QVL", "SM.QVL", "--screen", "12"}, 2, "--example draws on SCREEN 9"},
      {{"basic", "S.QVL", "--sprite", "SM.QVL", "--routine", "--dialect", "pcbasic", "--lines", "700-999"}, 0,
       "700 REM S.QVL"},
      {{"basic", "S.QVL", "--routine", "--lines", "700-900"}, 2, "QBasic numbers no lines: its routine is a SUB"},
      {{"basic", "S.QVL", "--routine", "--dialect", "gwbasic", "--lines", "900-700"}, 2, "--lines takes FIRST-LAST"},
      {{"basic", "S.QVL", "--prefix", "X"}, 2, "--prefix and --lines are for --routine"},
      {{"basic", "S.QVL", "--routine", "--prefix", "FNA"}, 2, "not FN"},
  };
  for (const Case& c : cases) {
    const ts::RunResult run = Qvl(c.args, dir.path);
    EXPECT_EQ(run.exitCode, c.exit) << ts::Describe(run);
    EXPECT_THAT(c.exit == 0 ? run.out : run.err, HasSubstr(c.says)) << ts::Describe(run);
  }
}

// PC-BASIC takes the pictures from SCREEN 9's hidden page, from plane files the command writes
// beside each image file; the dialects that BLOAD into arrays need none.
TEST(QvlBasicGames, PlaneFilesAreWrittenWhereTheProgramLoadsThroughThePage) {
  ts::ScratchDir dir("basic-games-pages");
  ts::WriteBytes(dir / "A.GIF", Gif(4, 3, FourFrames()));
  ASSERT_EQ(Qvl({"sheet", "A.GIF", "A.QVL", "--mask", "AM.QVL"}, dir.path).exitCode, 0);
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> planes;  // stems whose NAME.PG0 to PG3 are written
    std::string says;
  };
  const std::vector<Case> cases = {
      {{"basic", "A.QVL", "--routine", "--dialect", "gwbasic"}, {}, "BLOAD"},
      {{"basic", "A.QVL", "--sprite", "AM.QVL", "--routine", "--dialect", "pcbasic", "--prefix", "W"}, {"A", "AM"},
       "WF$ = \"AM.PG3\""},
      {{"basic", "A.QVL", "--dialect", "pcbasic"}, {"A"}, "GET (12, 0)-(15, 2), F3%"},
  };
  for (const Case& c : cases) {
    for (const auto& f : ts::FilesIn(dir.path, ".PG0")) fs::remove(f);
    const ts::RunResult run = Qvl(c.args, dir.path);
    ASSERT_EQ(run.exitCode, 0) << ts::Describe(run);
    EXPECT_THAT(run.out, HasSubstr(c.says));
    EXPECT_EQ(ts::FilesIn(dir.path, ".PG0").size(), c.planes.size()) << run.out;
    for (const std::string& stem : c.planes)
      for (int p = 0; p < 4; ++p) EXPECT_TRUE(fs::exists(dir / (stem + ".PG" + std::to_string(p)))) << stem << p;
  }
}

}  // namespace
