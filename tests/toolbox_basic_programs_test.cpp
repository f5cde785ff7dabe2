// The BASIC program writer and the dialect table: lines numbered or labelled as a row says, and
// every program of every dialect checked against what the dialect's row promises (its line
// numbers, how it fills an array, its screens, its array memory), so a new row is checked too.
#include <gtest/gtest.h>

#include <cctype>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "formats/get_put_array.h"
#include "formats/sheet.h"
#include "formats/screen_arrays.h"
#include "toolbox/basic/dialects.h"
#include "toolbox/basic/loaders.h"
#include "toolbox/basic/picture_program.h"
#include "toolbox/basic/program.h"
#include "toolbox/basic/sprite_programs.h"

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

Dialect RowWith(bool lineNumbers) {
  Dialect d = DialectOf(BasicDialect::QBasic);
  d.lineNumbers = lineNumbers;
  d.remark = lineNumbers ? "REM " : "' ";
  return d;
}

TEST(BasicProgramWriter, NumbersOrLabelsAsTheRowSays) {
  const auto write = [](const Dialect& d) {
    BasicProgram p(d);
    p.Remark("hello");
    p.Statements({"A = 1", "B = 2"});
    p.Line("GOSUB " + BasicProgram::Target("Later") + ": C = 3");
    p.Line("END");
    p.Label("Later", 200);
    p.Line("X = 1");
    p.Label("Again");
    p.Line("IF X THEN " + BasicProgram::Target("Again"));
    p.Label("Next");  // no number asked: ten after the line before
    p.Line("RETURN");
    return p.Text();
  };
  EXPECT_EQ(write(RowWith(true)),
            "10 REM hello\r\n20 A = 1: B = 2\r\n30 GOSUB 200: C = 3\r\n40 END\r\n200 X = 1\r\n210 IF X THEN 210\r\n"
            "220 RETURN\r\n");
  EXPECT_EQ(write(RowWith(false)),
            "' hello\r\nA = 1\r\nB = 2\r\nGOSUB Later: C = 3\r\nEND\r\nLater:\r\nX = 1\r\nAgain:\r\nIF X THEN Again\r\n"
            "Next:\r\nRETURN\r\n");
}

// A label asking for a number below the line before cannot go back: the numbers still rise.
TEST(BasicProgramWriter, NumbersOnlyRise) {
  BasicProgram p(RowWith(true));
  for (int i = 0; i < 5; ++i) p.Line("A = " + std::to_string(i));
  p.Label("Low", 20);
  p.Line("GOTO " + BasicProgram::Target("Low"));
  EXPECT_EQ(p.Text(), "10 A = 0\r\n20 A = 1\r\n30 A = 2\r\n40 A = 3\r\n50 A = 4\r\n60 GOTO 60\r\n");
}

TEST(BasicDialects, TheTableHoldsTogether) {
  std::set<std::string_view> options;
  for (const Dialect& d : Dialects()) {
    EXPECT_TRUE(options.insert(d.option).second) << d.option;
    EXPECT_EQ(DialectNamed(d.option), &d);
    EXPECT_EQ(&DialectOf(d.id), &d);
    EXPECT_TRUE(d.HasScreen(d.defaultScreen)) << d.option;
    for (int n = 0; n < 32; ++n)
      if (d.HasScreen(n)) {
        EXPECT_NE(ScreenLayoutNumbered(n), nullptr) << d.option << " has SCREEN " << n;
      }
    // Reading the file in strips is the only way past the largest whole picture, so a row that
    // cannot read records holds every picture whole.
    if (d.largestWholePicture < 65535) {
      EXPECT_TRUE(d.lineNumbers || d.fill == ArrayFill::Records) << d.option;
    }
    EXPECT_EQ(d.arrayMemory == 0, d.arrayMemoryNote.empty()) << d.option;
  }
  EXPECT_EQ(DialectNamed("cobol"), nullptr);
  EXPECT_EQ(DialectOptions(), "qbasic, gwbasic or pcbasic");
  EXPECT_EQ(TitlesWhere([](const Dialect& d) { return !d.putTakesElement; }), "GW-BASIC and PC-BASIC");
  EXPECT_EQ(NoSuchScreen(*ScreenNumbered(12)),
            "GW-BASIC and PC-BASIC have no SCREEN 12 (640x480): use SCREEN 9 or the qbasic dialect");
}

// The lines of a program and its jumps: numbered lines rise and every jump lands on a line;
// unnumbered lines jump to labels that are there. Returns the jumps seen.
int ExpectWellFormed(const Dialect& d, const std::string& text, const std::string& what) {
  EXPECT_GE(text.size(), 2u) << what;
  if (text.size() < 2) return 0;
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << what;
  EXPECT_EQ(text.find_first_of("\x01\x02"), std::string::npos) << what << ": a jump left unresolved\n" << text;
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    EXPECT_TRUE(!line.empty() && line.back() == '\r') << what << ": a line not ended by CR LF\n" << text;
    if (line.empty() || line.back() != '\r') return 0;
    lines.push_back(line.substr(0, line.size() - 1));
  }
  std::set<std::string> targets;
  long last = 0;
  for (const std::string& line : lines) {
    const bool numbered = !line.empty() && std::isdigit(static_cast<unsigned char>(line[0]));
    EXPECT_EQ(numbered, d.lineNumbers) << what << ": " << line;
    if (numbered) {
      const long n = std::stol(line);
      EXPECT_GT(n, last) << what << ": " << line;
      last = n;
      targets.insert(std::to_string(n));
    } else if (line.size() > 1 && line.back() == ':' && line.find(' ') == std::string::npos) {
      targets.insert(line.substr(0, line.size() - 1));
    }
  }
  // GOSUB and GOTO name a line or a label; THEN names a line where lines have numbers (else
  // what follows THEN cannot be told from a statement here).
  const std::regex jump(d.lineNumbers ? R"((?:GOSUB|GOTO|THEN) ([0-9]+))" : R"((?:GOSUB|GOTO) ([A-Za-z0-9]+))");
  // ON ERROR GOTO 0 jumps nowhere: it hands errors back to the interpreter.
  const std::string jumping = std::regex_replace(text, std::regex("ON ERROR GOTO 0\r\n"), "\r\n");
  int jumps = 0;
  for (std::sregex_iterator m(jumping.begin(), jumping.end(), jump), end; m != end; ++m, ++jumps)
    EXPECT_TRUE(targets.count((*m)[1])) << what << ": " << (*m)[0] << " lands on no line\n" << text;
  return jumps;
}

// What the row says of how an array is filled, seen in a program that loads `file`.
void ExpectFilledTheRowsWay(const Dialect& d, const std::string& text, const std::string& what, bool readsRecords) {
  EXPECT_EQ(Contains(text, "OPEN \"R\", #1, "), readsRecords) << what << "\n" << text;
  EXPECT_EQ(Contains(text, "BLOAD \"") || Contains(text, "BLOAD F$"), !readsRecords) << what << "\n" << text;
  if (readsRecords) return;
  EXPECT_EQ(Contains(text, "DEF SEG = VARSEG("), d.fill == ArrayFill::VarsegBload) << what << "\n" << text;
  EXPECT_EQ(Contains(text, "DEF SEG: BLOAD"), d.fill == ArrayFill::DataSegmentBload) << what << "\n" << text;
  EXPECT_EQ(Contains(text, "'$DYNAMIC"), d.dynamicArrays) << what << "\n" << text;
}

// A missing file is reported by name and nothing creates one: every OPEN "R" is preceded by an
// OPEN FOR INPUT of the same file, and error 53 reaches a handler that names the file.
void ExpectMissingFileReported(const Dialect& d, const std::string& text, const std::string& what) {
  EXPECT_TRUE(Contains(text, "ON ERROR GOTO ")) << what << "\n" << text;
  EXPECT_TRUE(Contains(text, "IF ERR = 53 THEN SCREEN 0: WIDTH 80: PRINT F$; \" not found\"")) << what << "\n" << text;
  EXPECT_TRUE(Contains(text, "ON ERROR GOTO 0")) << what << "\n" << text;
  for (size_t at = text.find("OPEN \"R\", #1, "); at != std::string::npos; at = text.find("OPEN \"R\", #1, ", at + 1)) {
    const size_t file = at + 14, end = text.find(',', file);
    const std::string name = text.substr(file, end - file);
    EXPECT_TRUE(Contains(text.substr(0, at), "OPEN " + name + " FOR INPUT AS #1: CLOSE #1: ")) << what << "\n" << text;
  }
  if (!d.note.empty()) {
    EXPECT_TRUE(Contains(text, std::string(d.remark) + std::string(d.note))) << what << "\n" << text;
  }
}

// The four plane files of `base` BLOADed into the hidden page, then GET there and PUT on the page shown.
void ExpectLoadedThroughPage(const std::string& text, const std::string& base, const std::string& what) {
  EXPECT_TRUE(Contains(text, "DEF SEG = &HA800\r\n")) << what << "\n" << text;
  for (int p = 0; p < 4; ++p)
    EXPECT_TRUE(Contains(text, "F$ = \"" + base + ".PG" + std::to_string(p) + "\": OUT &H3C4, 2: OUT &H3C5, " +
                                   std::to_string(1 << p) + ": BLOAD F$, 0\r\n"))
        << what << "\n" << text;
  EXPECT_TRUE(Contains(text, "OUT &H3C4, 2: OUT &H3C5, 15: DEF SEG\r\n")) << what << "\n" << text;
  EXPECT_TRUE(Contains(text, "SCREEN 9, , 1, 0: GET (")) << what << "\n" << text;
  EXPECT_FALSE(Contains(text, "OPEN \"R\"")) << what << "\n" << text;
}

TEST(BasicDialects, EveryProgramOfEveryDialectKeepsItsRow) {
  const LoadedArray sprite{"SPR.QVL", 40, 30, GetPutArrayBytes(40, 30)};
  const SheetLayout layout{16, 16, 12, 66};
  const LoadedArray sheet{"SHEET.QVL", 16, 16, 12 * 132}, masks{"MASKS.QVL", 16, 16, 12 * 132};
  const LoadedArray strips[] = {{"S1.QVL", 640, 100, GetPutArrayBytes(640, 100)},
                                {"S2.QVL", 640, 100, GetPutArrayBytes(640, 100)}};
  const std::vector<std::string> planes = {"P.PL0", "P.PL1", "P.PL2", "P.PL3"};
  const struct {
    const char* name;
    uint32_t width, height;
  } pictures[] = {{"small", 100, 50}, {"large", 312, 259}};
  for (const Dialect& d : Dialects()) {
    const std::string row(d.option);
    for (const auto& pic : pictures) {
      PictureRequest r;
      r.dialect = d.id;
      r.dosName = "PIC.QVL";
      r.width = pic.width;
      r.height = pic.height;
      r.length = GetPutArrayBytes(pic.width, pic.height);
      r.screen = d.defaultScreen;
      const std::string text = PictureProgram(r);
      const std::string what = row + " picture " + pic.name;
      const bool throughPage = d.loadsThroughPage;  // its one screen is SCREEN 9
      const bool readsRecords = !throughPage && (d.fill == ArrayFill::Records || !d.LoadsWhole(r.length));
      // Every program jumps to its missing-file handler; the reading program's routines too.
      ExpectWellFormed(d, text, what);
      EXPECT_EQ(text.find(d.remark), d.lineNumbers ? 3u : 0u) << what << "\n" << text;
      EXPECT_EQ(PictureFormOf(r), throughPage    ? PictureForm::ThroughPage
                                  : readsRecords ? PictureForm::Records
                                                 : PictureForm::Bload)
          << what;
      ExpectMissingFileReported(d, text, what);
      if (throughPage)
        ExpectLoadedThroughPage(text, "PIC", what);
      else
        ExpectFilledTheRowsWay(d, text, what, readsRecords);
      EXPECT_TRUE(Contains(text, readsRecords || !d.putTakesElement ? ", A, PSET" : ", A(0), PSET")) << what << text;
    }
    std::string text, reason;
    const bool page = d.loadsThroughPage;  // on its one screen, SCREEN 9
    const bool records = !page && d.fill == ArrayFill::Records;
    ASSERT_TRUE(SpriteProgram(d.id, sprite, sprite, 0, 0, d.defaultScreen, text, reason)) << row << reason;
    ExpectWellFormed(d, text, row + " sprite");
    ExpectMissingFileReported(d, text, row + " sprite");
    if (page)
      ExpectLoadedThroughPage(text, "SPR", row + " sprite");
    else
      ExpectFilledTheRowsWay(d, text, row + " sprite", records);
    for (const LoadedArray* m : {static_cast<const LoadedArray*>(nullptr), &masks}) {
      const std::string what = row + (m ? " sheet with masks" : " sheet");
      ASSERT_TRUE(SheetProgram(d.id, sheet, layout, m, 5, 5, d.defaultScreen, text, reason)) << what << reason;
      ExpectWellFormed(d, text, what);
      ExpectMissingFileReported(d, text, what);
      if (page) {
        // Every tile in an array of its own, taken from the page once: drawing it is one PUT.
        ExpectLoadedThroughPage(text, "SHEET", what);
        EXPECT_TRUE(Contains(text, "GET (176, 0)-(191, 15), T11%")) << what << "\n" << text;
        EXPECT_TRUE(Contains(text, m ? "PUT (214, 5), U11%, AND: PUT (214, 5), T11%, OR" : "PUT (214, 5), T11%, PSET"))
            << what << "\n" << text;
        EXPECT_FALSE(Contains(text, "FOR Q%")) << what << "\n" << text;
        continue;
      }
      ExpectFilledTheRowsWay(d, text, what, records);
      // A dialect whose PUT takes no element copies each tile into an array of its own once, then
      // frees the sheet's array; one whose PUT takes an element PUTs from the sheet's array.
      EXPECT_EQ(Contains(text, "A%(K% * 66)"), d.putTakesElement) << what << "\n" << text;
      EXPECT_EQ(Contains(text, "FOR Q% = 0 TO 65: T11%(Q%) = A%(726 + Q%): NEXT Q%"), !d.putTakesElement)
          << what << "\n" << text;
      EXPECT_EQ(Contains(text, m ? "ERASE A%, B%" : "ERASE A%"), !d.putTakesElement) << what << "\n" << text;
      EXPECT_EQ(Contains(text, "PUT (214, 5), T11%, "), !d.putTakesElement) << what << "\n" << text;
    }
    ASSERT_TRUE(StripsProgram(d.id, strips, d.defaultScreen, text, reason)) << row << reason;
    const int jumps = ExpectWellFormed(d, text, row + " strips");
    ExpectMissingFileReported(d, text, row + " strips");
    if (page) {
      // Strips as wide as the screen go straight into the page shown, at their lines.
      EXPECT_TRUE(Contains(text, "F$ = \"S2.PG3\": OUT &H3C4, 2: OUT &H3C5, 8: BLOAD F$, 8000")) << text;
      EXPECT_FALSE(Contains(text, "PUT (")) << text;
    } else {
      ExpectFilledTheRowsWay(d, text, row + " strips", records);
    }
    // One reading routine serves every strip; the one jump besides is to the missing-file handler.
    EXPECT_EQ(text.find("OPEN \"R\""), text.rfind("OPEN \"R\"")) << text;
    EXPECT_EQ(jumps > 1, records) << text;
    ASSERT_TRUE(PlanesProgram(d.id, planes, d.defaultScreen, text, reason)) << row << reason;
    ExpectWellFormed(d, text, row + " planes");
    EXPECT_TRUE(Contains(text, "DEF SEG = &HA000")) << text;  // display memory BLOADs in every dialect

    for (const BasicScreen& s : kBasicScreens) {
      const bool ok = SpriteProgram(d.id, sprite, sprite, 0, 0, s.number, text, reason);
      EXPECT_EQ(ok, d.HasScreen(s.number)) << row << " SCREEN " << s.number;
      if (!ok) {
        EXPECT_TRUE(Contains(reason, std::string(d.title))) << reason;
      }
    }
    EXPECT_FALSE(SpriteProgram(d.id, sprite, sprite, 0, 0, 13, text, reason));
    EXPECT_EQ(reason, "the programs set SCREEN 9 or SCREEN 12");

    // A sheet whose arrays (the sheet and one tile's copy, or the sheet alone) fill the row's
    // array memory is written, one tile more is refused with the row's figure; with no figure,
    // the largest sheet a file holds is written. Tiles in arrays of their own count their
    // arrays' names and the program's text as well: the largest written is below the figure.
    const uint64_t tileBytes = 132, copyBytes = d.putTakesElement ? 0 : tileBytes;
    const auto bigSheet = [&](uint64_t tiles) {
      const LoadedArray big{"BIG.QVL", 16, 16, tiles * tileBytes};
      const SheetLayout bigLayout{16, 16, uint32_t(tiles), 66};
      return SheetProgram(d.id, big, bigLayout, nullptr, 0, 0, d.defaultScreen, text, reason);
    };
    uint64_t most = d.arrayMemory ? (d.arrayMemory - copyBytes) / tileBytes : 65535 / tileBytes;
    if (page) {
      // Tiles that fit on the hidden page stay there when their arrays would not fit: the largest
      // sheet a file holds is written.
      EXPECT_TRUE(bigSheet(65535 / tileBytes)) << row << ": " << reason;
      continue;
    }
    for (const uint64_t tiles : {most, most + 1}) {
      const bool written = bigSheet(tiles);
      EXPECT_EQ(written, tiles == most || d.arrayMemory == 0) << row << " " << tiles << " tiles: " << reason;
      if (!written) {
        EXPECT_TRUE(Contains(reason, std::string(d.arrayMemoryNote))) << reason;
      }
    }
  }
}

// The one BLOAD form of each dialect and the record reader, as the programs write them.
TEST(BasicDialects, LoadingLines) {
  struct Case {
    BasicDialect dialect;
    std::string expected;
  };
  const Case cases[] = {
      {BasicDialect::QBasic, "F$ = \"X.QVL\": DEF SEG = VARSEG(A%(0)): BLOAD F$, VARPTR(A%(0)): DEF SEG\r\n"},
      {BasicDialect::GwBasic, "10 F$ = \"X.QVL\": DEF SEG: BLOAD F$, VARPTR(A%(0))\r\n"},
      {BasicDialect::PcBasic,
       "10 F$ = \"X.QVL\"\r\n"
       "20 OPEN F$ FOR INPUT AS #1: CLOSE #1: OPEN \"R\", #1, F$, 128: FIELD #1, 128 AS R$: GET #1\r\n"
       "30 N% = 700: E% = 60: IF N% < E% THEN E% = N%\r\n"
       "40 FOR Q% = 0 TO E% - 1: A%(Q%) = CVI(MID$(R$, 2 * Q% + 8, 2)): NEXT Q%\r\n"
       "50 K% = E%: C$ = RIGHT$(R$, 1)\r\n"
       "60 WHILE K% < N%\r\n"
       "70 GET #1: A%(K%) = CVI(C$ + LEFT$(R$, 1)): K% = K% + 1\r\n"
       "80 E% = 63: IF N% - K% < E% THEN E% = N% - K%\r\n"
       "90 FOR Q% = 0 TO E% - 1: A%(K% + Q%) = CVI(MID$(R$, 2 * Q% + 2, 2)): NEXT Q%\r\n"
       "100 K% = K% + E%: C$ = RIGHT$(R$, 1)\r\n"
       "110 WEND\r\n"
       "120 CLOSE #1\r\n"},
  };
  for (const Case& c : cases) {
    BasicProgram p(DialectOf(c.dialect));
    LoadArray(p, "A", "X.QVL", 700);
    EXPECT_EQ(p.Text(), c.expected) << DialectOf(c.dialect).option;
  }
}

}  // namespace
