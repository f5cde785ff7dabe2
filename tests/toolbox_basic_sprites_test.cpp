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
    size_t beside = 0;  // plane files of the hidden page's load, four an image file
  };
  const std::vector<Case> cases = {
      {"one picture", {one}, nullptr, SpriteBasic::NotMine, ""},
      {"a picture and its mask", {one}, &mask, SpriteBasic::Written, "PUT (310, 170), M%, AND: PUT (310, 170), S%, OR",
       8},
      {"a sheet", {sheet}, nullptr, SpriteBasic::Written, "GET (176, 0)-(191, 15), T11%", 4},
      {"a sheet with masks", {sheet}, &masks, SpriteBasic::Written, "PUT (5, 5), U0%, AND: PUT (5, 5), T0%, OR", 8},
      {"a sheet with one mask", {sheet}, &mask, SpriteBasic::Failed, "not a sheet of 12 masks"},
      {"strips", {strip1, strip2}, nullptr, SpriteBasic::Written,
       "F$ = \"T2.PG0\": OUT &H3C4, 2: OUT &H3C5, 1: BLOAD F$, 7040",
       8},
      {"planes", planes, nullptr, SpriteBasic::Written, "F$ = \"T.PL3\": OUT &H3C4, 2: OUT &H3C5, 8: BLOAD F$, 0"},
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
    std::vector<BesideFile> beside;
    EXPECT_EQ(WriteSpriteBasic(request, program, reason, &beside), c.result) << c.what << ": " << reason;
    EXPECT_EQ(beside.size(), c.result == SpriteBasic::Written ? c.beside : 0u) << c.what;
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
// GW-BASIC BLOADs at VARPTR in its data segment and copies each tile out once into an array of
// its own.
TEST(SpriteBasic, LoadingLinesOfTheDialectsThatBloadIntoArrays) {
  const SheetLayout layout{16, 16, 12, 66};
  const LoadedArray sheet{"SHEET.QVL", 16, 16, 12 * 132};
  struct Case { BasicDialect dialect; std::vector<std::string> marks; };
  const std::vector<Case> cases = {
      {BasicDialect::QBasic,
       {"DEFINT A-Z\r\n'$DYNAMIC\r\nDIM A%(791)\r\n",
        "F$ = \"SHEET.QVL\": DEF SEG = VARSEG(A%(0)): BLOAD F$, VARPTR(A%(0)): DEF SEG\r\n",
        "PUT (X%, Y%), A%(K% * 66), PSET\r\n"}},
      {BasicDialect::GwBasic,
       {"\r\n50 DIM A%(791), T0%(65), T1%(65), ", "\r\n60 F$ = \"SHEET.QVL\": DEF SEG: BLOAD F$, VARPTR(A%(0))\r\n",
        "\r\n70 FOR Q% = 0 TO 65: T0%(Q%) = A%(0 + Q%): NEXT Q%: FOR Q% = 0 TO 65: T1%(Q%) = A%(66 + Q%): NEXT Q%",
        "\r\n110 ERASE A%\r\n", "\r\n140 PUT (5, 5), T0%, PSET: PUT (24, 5), T1%, PSET: "}},
  };
  for (const Case& c : cases) {
    std::string program, reason;
    ASSERT_TRUE(SheetProgram(c.dialect, sheet, layout, nullptr, 5, 5, 9, program, reason)) << reason;
    for (const std::string& mark : c.marks) EXPECT_THAT(program, HasSubstr(mark));
  }
}

// How each dialect gets a sheet's tiles: in arrays of their own where PUT takes no element
// (through the hidden page, or copied once), from the sheet by element where it takes one, and
// kept on the hidden page, taken with GET a batch at a time into arrays of their own before their
// PUTs, where arrays of their own for all would not fit PC-BASIC's array memory.
TEST(SpriteBasic, TheFormOfASheetsTiles) {
  struct Case {
    BasicDialect dialect;
    uint32_t tiles;
    TileForm form;
    std::string mark;
  };
  const Case cases[] = {
      {BasicDialect::PcBasic, 200, TileForm::ThroughPage, "PUT (5, 5), T0%, PSET"},
      {BasicDialect::PcBasic, 300, TileForm::KeptOnPage,
       "SCREEN 9, , 1, 0: GET (0, 0)-(15, 15), T0%: GET (16, 0)-(31, 15), T1%"},
      {BasicDialect::GwBasic, 300, TileForm::CopiedOnce, "ERASE A%"},
      {BasicDialect::QBasic, 300, TileForm::ByElement, "PUT (X%, Y%), A%(K% * 66), PSET"},
  };
  for (const Case& c : cases) {
    const LoadedArray sheet{"SHEET.QVL", 16, 16, 132ull * c.tiles};
    const SheetLayout layout{16, 16, c.tiles, 66};
    std::string program, reason;
    TileForm form = TileForm::ByElement;
    ASSERT_TRUE(SheetProgram(c.dialect, sheet, layout, nullptr, 5, 5, 9, program, reason, nullptr, &form)) << reason;
    EXPECT_EQ(form, c.form) << c.tiles;
    EXPECT_THAT(program, HasSubstr(c.mark)) << c.tiles;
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
  EXPECT_THAT(basic.out, HasSubstr("F$ = \"MASKS.QVL\": DEF SEG: BLOAD F$, VARPTR(B%(0))"));
  const ts::RunResult bad = ts::RunCommand(QVL_BINARY, {"basic", "TILES.QVL", "long name.qvl"}, dir.path);
  EXPECT_EQ(bad.exitCode, 1) << ts::Describe(bad);
  EXPECT_THAT(bad.err, HasSubstr("long name.qvl: not a DOS name"));
  EXPECT_THAT(bad.out, IsEmpty());
}

}  // namespace
