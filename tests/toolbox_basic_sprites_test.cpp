// The BASIC programs for sprites, sheets and full screens: which files make which program, what
// each dialect cannot do, and the loading lines of the dialects that nothing on this machine runs
// (QBasic and GW-BASIC; PC-BASIC runs its programs in scripts/pcbasic-sprites).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/get_put_array.h"
#include "formats/memory_image.h"
#include "formats/sheet.h"
#include "tests/test_support.h"
#include "toolbox/basic/sprite_programs.h"

using testing::HasSubstr;
using testing::IsEmpty;

namespace ts = test_support;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ImageFileOf(uint32_t width, uint32_t height, int copies = 1) {
  std::vector<IndexedImage> pictures(size_t(copies), IndexedImage{width, height, Bytes(size_t(width) * height, 3)});
  return WriteMemoryImage(EncodeSheet(pictures));
}

Bytes PlaneFile(uint32_t lines) { return WriteMemoryImage(Bytes(80 * lines, 0x5A), 0xA000, 0); }

TEST(SpriteBasic, TheFilesGivenChooseTheProgram) {
  const SpriteBasicFile one{"ONE.QVL", ImageFileOf(20, 10)};
  const SpriteBasicFile mask{"MASK.QVL", ImageFileOf(20, 10)};
  const SpriteBasicFile sheet{"SHEET.QVL", ImageFileOf(16, 16, 12)};
  const SpriteBasicFile masks{"MASKS.QVL", ImageFileOf(16, 16, 12)};
  const SpriteBasicFile strip1{"T1.QVL", ImageFileOf(640, 88)}, strip2{"T2.QVL", ImageFileOf(640, 88)};
  std::vector<SpriteBasicFile> planes;
  for (int p = 0; p < 4; ++p) planes.push_back({"T.PL" + std::to_string(p), PlaneFile(350)});
  struct Case {
    const char* what;
    std::vector<SpriteBasicFile> files;
    const SpriteBasicFile* masks;
    SpriteBasic result;
    std::string mark;  // in the program, or in the reason
  };
  const std::vector<Case> cases = {
      {"one picture", {one}, nullptr, SpriteBasic::NotMine, ""},
      {"a picture and its mask", {one}, &mask, SpriteBasic::Written, "PUT (310, 170), M%, AND: PUT (310, 170), S%, OR"},
      {"a sheet", {sheet}, nullptr, SpriteBasic::Written, "T%(Q%) = A%(K% * 66 + Q%)"},
      {"a sheet with masks", {sheet}, &masks, SpriteBasic::Written, "PUT (X%, Y%), U%, AND: PUT (X%, Y%), T%, OR"},
      {"a sheet with one mask", {sheet}, &mask, SpriteBasic::Failed, "not a sheet of 12 masks"},
      {"strips", {strip1, strip2}, nullptr, SpriteBasic::Written, "PUT (0, 88), A%, PSET"},
      {"planes", planes, nullptr, SpriteBasic::Written, "OUT &H3C5, 8: BLOAD \"T.PL3\", 0"},
      {"three planes", {planes[0], planes[1], planes[2]}, nullptr, SpriteBasic::Failed, "four planes"},
      {"planes of 480 lines",
       {planes[0], planes[1], planes[2], {"T.PL3", PlaneFile(480)}},
       nullptr,
       SpriteBasic::Failed,
       "SCREEN 9 has 350"},
      {"planes of 480 lines: SCREEN 12",
       {{"T.PL0", PlaneFile(480)}, {"T.PL1", PlaneFile(480)}, {"T.PL2", PlaneFile(480)}, {"T.PL3", PlaneFile(480)}},
       nullptr,
       SpriteBasic::Failed,
       "no SCREEN 12"},
      {"strips past the screen",
       {strip1, strip2, strip1, strip2, strip1},
       nullptr,
       SpriteBasic::Failed,
       "does not fit"},
      {"a strip that is no image", {strip1, {"X.QVL", Bytes{1, 2, 3}}}, nullptr, SpriteBasic::Failed, "X.QVL"},
  };
  for (const Case& c : cases) {
    SpriteBasicRequest request;
    request.dialect = BasicDialect::PcBasic;
    request.files = c.files;
    request.masks = c.masks;
    std::string program, reason;
    EXPECT_EQ(WriteSpriteBasic(request, program, reason), c.result) << c.what << ": " << reason;
    const std::string& text = c.result == SpriteBasic::Written ? program : reason;
    EXPECT_THAT(text, HasSubstr(c.mark)) << c.what;
  }
}

TEST(SpriteBasic, WhatADialectOrTheScreenCannotTake) {
  const LoadedArray big{"BIG.QVL", 300, 100, GetPutArrayBytes(300, 100)};  // 15,204 bytes
  const LoadedArray huge{"HUGE.QVL", 600, 200, GetPutArrayBytes(600, 200)};  // 60,004 bytes
  std::string program, reason;
  EXPECT_FALSE(SpriteProgram(BasicDialect::PcBasic, big, big, 0, 0, 12, program, reason));
  EXPECT_THAT(reason, HasSubstr("no SCREEN 12"));
  EXPECT_TRUE(SpriteProgram(BasicDialect::QBasic, big, big, 340, 380, 12, program, reason)) << reason;
  EXPECT_FALSE(SpriteProgram(BasicDialect::QBasic, big, big, 341, 0, 12, program, reason));
  EXPECT_THAT(reason, HasSubstr("does not fit"));
  EXPECT_FALSE(SpriteProgram(BasicDialect::QBasic, big, big, 0, 251, 9, program, reason));
  EXPECT_FALSE(SpriteProgram(BasicDialect::PcBasic, huge, huge, 0, 0, 9, program, reason));
  EXPECT_THAT(reason, HasSubstr("PC-BASIC holds about 60,000"));
  EXPECT_TRUE(SpriteProgram(BasicDialect::QBasic, huge, huge, 0, 0, 9, program, reason)) << reason;
}

// QBasic PUTs a tile from its element in the one array and BLOADs through VARSEG and VARPTR;
// GW-BASIC BLOADs at VARPTR in its data segment and copies the tile out, as PC-BASIC does.
TEST(SpriteBasic, LoadingLinesOfTheDialectsThatBloadIntoArrays) {
  const SheetLayout layout{16, 16, 12, 66};
  const LoadedArray sheet{"SHEET.QVL", 16, 16, 12 * 132};
  struct Case { BasicDialect dialect; std::vector<std::string> marks; };
  const std::vector<Case> cases = {
      {BasicDialect::QBasic,
       {"DEFINT A-Z\r\n'$DYNAMIC\r\nDIM A%(791)\r\n",
        "DEF SEG = VARSEG(A%(0)): BLOAD \"SHEET.QVL\", VARPTR(A%(0)): DEF SEG\r\n",
        "PUT (X%, Y%), A%(K% * 66), PSET\r\n"}},
      {BasicDialect::GwBasic,
       {"\r\n20 DIM A%(791), T%(65)\r\n", "\r\n30 DEF SEG: BLOAD \"SHEET.QVL\", VARPTR(A%(0))\r\n",
        "FOR Q% = 0 TO 65: T%(Q%) = A%(K% * 66 + Q%): NEXT Q%\r\n", "PUT (X%, Y%), T%, PSET\r\n"}},
  };
  for (const Case& c : cases) {
    std::string program, reason;
    ASSERT_TRUE(SheetProgram(c.dialect, sheet, layout, nullptr, 5, 5, 9, program, reason)) << reason;
    for (const std::string& mark : c.marks) EXPECT_THAT(program, HasSubstr(mark));
  }
}

// Through the qvl command: qvl info shows a sheet's table, qvl basic takes the extra files and
// --sprite, and refuses a name the program could not open.
TEST(SpriteBasic, InfoAndBasicOfASheetFile) {
  ts::ScratchDir dir("sprite-basic");
  ts::WriteBytes(dir / "TILES.QVL", ImageFileOf(16, 16, 12));
  ts::WriteBytes(dir / "MASKS.QVL", ImageFileOf(16, 16, 12));
  ts::WriteBytes(dir / "long name.qvl", ImageFileOf(16, 16, 12));
  const ts::RunResult info = ts::RunCommand(QVL_BINARY, {"info", "TILES.QVL"}, dir.path);
  EXPECT_EQ(info.exitCode, 0) << ts::Describe(info);
  EXPECT_THAT(info.out, HasSubstr("sheet      12 pictures of 16 x 16, 66 elements each"));
  EXPECT_THAT(info.out, HasSubstr("  11      726  PUT (x, y), A%(726), PSET"));
  const ts::RunResult json = ts::RunCommand(QVL_BINARY, {"info", "--json", "TILES.QVL"}, dir.path);
  EXPECT_THAT(json.out, HasSubstr("\"sheet\": {\"pictures\": 12, \"width\": 16, \"height\": 16, \"elements\": 66}"));

  const ts::RunResult basic =
      ts::RunCommand(QVL_BINARY, {"basic", "TILES.QVL", "--sprite", "MASKS.QVL", "--dialect", "gwbasic"}, dir.path);
  EXPECT_EQ(basic.exitCode, 0) << ts::Describe(basic);
  EXPECT_THAT(basic.out, HasSubstr("BLOAD \"MASKS.QVL\", VARPTR(B%(0))"));
  const ts::RunResult bad = ts::RunCommand(QVL_BINARY, {"basic", "TILES.QVL", "long name.qvl"}, dir.path);
  EXPECT_EQ(bad.exitCode, 1) << ts::Describe(bad);
  EXPECT_THAT(bad.err, HasSubstr("long name.qvl: not a DOS name"));
  EXPECT_THAT(bad.out, IsEmpty());
}

}  // namespace
