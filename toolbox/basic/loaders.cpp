#include "toolbox/basic/loaders.h"

namespace {

std::string Str(long long n) { return std::to_string(n); }

std::string Hex(uint32_t n) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  do {
    text.insert(text.begin(), digits[n % 16]);
    n /= 16;
  } while (n > 0);
  return "&H" + text;
}

constexpr int kSequencerIndex = 0x3C4, kSequencerData = 0x3C5, kMapMaskIndex = 2;

std::string MapMask(int planes) {
  return "OUT " + Hex(kSequencerIndex) + ", " + Str(kMapMaskIndex) + ": OUT " + Hex(kSequencerData) + ", " +
         Str(planes);
}

}  // namespace

std::vector<std::string> BloadStatements(const Dialect& dialect, const std::string& file, const std::string& first) {
  switch (dialect.fill) {
    case ArrayFill::VarsegBload:
      return {"DEF SEG = VARSEG(" + first + ")", "BLOAD " + file + ", VARPTR(" + first + ")", "DEF SEG"};
    case ArrayFill::DataSegmentBload:
      return {"DEF SEG", "BLOAD " + file + ", VARPTR(" + first + ")"};
    case ArrayFill::Records:
      break;
  }
  return {};
}

void TrapMissingFiles(BasicProgram& program, const std::string& label) {
  program.Line("ON ERROR GOTO " + BasicProgram::Target(label));
}

void AddMissingFileHandler(BasicProgram& program, const std::string& label, const std::string& fileVariable) {
  program.Label(label);
  program.Line("IF ERR = 53 THEN SCREEN 0: WIDTH 80: PRINT " + fileVariable + "; \" not found\"");
  program.Line("ON ERROR GOTO 0");
}

std::string RequireFile(const std::string& file) { return "OPEN " + file + " FOR INPUT AS #1: CLOSE #1"; }

std::string ActivePage(int page, int screen) { return "SCREEN " + Str(screen) + ", , " + Str(page) + ", 0"; }

void LoadPlaneFiles(BasicProgram& program, const std::string& dosName, uint16_t segment, uint32_t offset,
                    const std::string& fileVariable) {
  program.Line("DEF SEG = " + Hex(segment));
  for (int p = 0; p < 4; ++p)
    program.Line(fileVariable + " = " + Quoted(PagePlaneFileName(dosName, p)) + ": " + MapMask(1 << p) + ": BLOAD " +
                 fileVariable + ", " + Str(offset));
  program.Line(MapMask(15) + ": DEF SEG");
}

std::string GetFromPage(const PageLayout& layout, size_t k, const std::string& array) {
  const PagePlace at = layout.places[k];
  return "GET (" + Str(at.x) + ", " + Str(at.y) + ")-(" + Str(at.x + layout.width - 1) + ", " +
         Str(at.y + layout.height - 1) + "), " + array;
}

void LoadThroughPage(BasicProgram& program, const std::string& dosName, const PageLayout& layout,
                     const std::vector<std::string>& arrays, const std::string& fileVariable) {
  LoadPlaneFiles(program, dosName, layout.page.segment, 0, fileVariable);
  std::vector<std::string> statements = {ActivePage(1, layout.page.screen)};
  for (size_t k = 0; k < arrays.size() && k < layout.places.size(); ++k)
    statements.push_back(GetFromPage(layout, k, arrays[k]));
  statements.push_back(ActivePage(0, layout.page.screen));
  PackedLines(program, statements);
}

std::string PictureArray(const std::string& prefix, uint32_t k) { return prefix + Str(k) + "%"; }

void CopyTilesOut(BasicProgram& program, const SheetTiles& tiles) {
  std::vector<std::string> copies;
  const auto copyOut = [&](const std::string& prefix, const std::string& from, uint32_t k) {
    copies.push_back("FOR Q% = 0 TO " + Str(tiles.elements - 1) + ": " + PictureArray(prefix, k) + "(Q%) = " + from +
                     "(" + Str(uint64_t(k) * tiles.elements) + " + Q%): NEXT Q%");
  };
  for (uint32_t k = 0; k < tiles.count; ++k) {
    copyOut("T", "A%", k);
    if (tiles.masks) copyOut("U", "B%", k);
  }
  PackedLines(program, copies);
  program.Line(tiles.masks ? "ERASE A%, B%" : "ERASE A%");
}

void AddTileArrays(std::vector<std::string>& dims, const SheetTiles& tiles, HeldTiles held) {
  const std::string bound = "(" + Str(tiles.elements - 1) + ")";
  for (uint32_t k = 0; held == HeldTiles::OwnArrays && k < tiles.count; ++k) {
    dims.push_back(PictureArray("T", k) + bound);
    if (tiles.masks) dims.push_back(PictureArray("U", k) + bound);
  }
  if (held == HeldTiles::CopiedEachTime) {
    dims.push_back("T%" + bound);
    if (tiles.masks) dims.push_back("U%" + bound);
  }
}

void DrawTiles(BasicProgram& program, const SheetTiles& tiles, HeldTiles held, uint32_t first, uint32_t last) {
  const uint32_t stepX = tiles.width + tiles.gap, stepY = tiles.height + tiles.gap;
  if (held == HeldTiles::OwnArrays) {
    // The places are worked out here.
    std::vector<std::string> puts;
    for (uint32_t k = first; k <= last; ++k) {
      const uint32_t p = k - first;
      const std::string at = "(" + Str(uint64_t(tiles.left) + p % tiles.across * stepX) + ", " +
                             Str(uint64_t(tiles.top) + p / tiles.across * stepY) + ")";
      puts.push_back(tiles.masks ? "PUT " + at + ", " + PictureArray("U", k) + ", AND: PUT " + at + ", " +
                                       PictureArray("T", k) + ", OR"
                                 : "PUT " + at + ", " + PictureArray("T", k) + ", PSET");
    }
    PackedLines(program, puts);
    return;
  }
  const std::string n = Str(tiles.elements);
  program.Line("FOR K% = " + Str(first) + " TO " + Str(last));
  program.Line((first ? "P% = K% - " + Str(first) : std::string("P% = K%")) + ": X% = " + Str(tiles.left) +
               " + (P% MOD " + Str(tiles.across) + ") * " + Str(stepX) + ": Y% = " + Str(tiles.top) + " + (P% \\ " +
               Str(tiles.across) + ") * " + Str(stepY));
  if (held == HeldTiles::CopiedEachTime) {
    std::string line = "FOR Q% = 0 TO " + Str(tiles.elements - 1) + ": T%(Q%) = A%(K% * " + n + " + Q%)";
    if (tiles.masks) line += ": U%(Q%) = B%(K% * " + n + " + Q%)";
    program.Line(line + ": NEXT Q%");
    program.Line(tiles.masks ? "PUT (X%, Y%), U%, AND: PUT (X%, Y%), T%, OR" : "PUT (X%, Y%), T%, PSET");
  } else {
    program.Line(tiles.masks ? "PUT (X%, Y%), B%(K% * " + n + "), AND: PUT (X%, Y%), A%(K% * " + n + "), OR"
                             : "PUT (X%, Y%), A%(K% * " + n + "), PSET");
  }
  program.Line("NEXT K%");
}

void PackedLines(BasicProgram& program, const std::vector<std::string>& statements) {
  std::string line;
  for (const std::string& s : statements) {
    if (!line.empty() && line.size() + 2 + s.size() > kPackedLineLength) {
      program.Line(line);
      line.clear();
    }
    line += (line.empty() ? "" : ": ") + s;
  }
  if (!line.empty()) program.Line(line);
}

void PackedItems(BasicProgram& program, const std::string& head, const std::vector<std::string>& items) {
  std::string line;
  for (const std::string& item : items) {
    if (!line.empty() && line.size() + 2 + item.size() > kPackedLineLength) {
      program.Line(line);
      line.clear();
    }
    line += (line.empty() ? head : ", ") + item;
  }
  if (!line.empty()) program.Line(line);
}

std::string OpenRecords(const std::string& file) {
  return RequireFile(file) + ": OPEN \"R\", #1, " + file + ", " + Str(kRecordBytes) + ": FIELD #1, " +
         Str(kRecordBytes) + " AS R$: GET #1";
}

std::string CarriedElement() { return "CVI(C$ + LEFT$(R$, 1))"; }

void ReadRecordsIntoArray(BasicProgram& program, const std::string& array, const std::string& file,
                          const std::string& count) {
  const std::string a = array + "%";
  // The whole elements of R$ from `at` on: Q% from 0 to E% - 1 into a%(start + Q%).
  const auto wholeElements = [&](const std::string& start, int at) {
    return "FOR Q% = 0 TO E% - 1: " + a + "(" + start + "Q%) = CVI(MID$(R$, 2 * Q% + " + Str(at) + ", 2)): NEXT Q%";
  };
  program.Line(OpenRecords(file));
  program.Line((count == "N%" ? "" : "N% = " + count + ": ") + "E% = " + Str(kFirstRecordElements) +
               ": IF N% < E% THEN E% = N%");
  program.Line(wholeElements("", kFirstElementAt));
  program.Line("K% = E%: C$ = RIGHT$(R$, 1)");
  program.Line("WHILE K% < N%");
  program.Line("GET #1: " + a + "(K%) = " + CarriedElement() + ": K% = K% + 1");
  program.Line("E% = " + Str(kLaterRecordElements) + ": IF N% - K% < E% THEN E% = N% - K%");
  program.Line(wholeElements("K% + ", kLaterElementsAt));
  program.Line("K% = K% + E%: C$ = RIGHT$(R$, 1)");
  program.Line("WEND");
  program.Line("CLOSE #1");
}

void LoadArray(BasicProgram& program, const std::string& array, const std::string& file, uint64_t elements,
               const std::string& fileVariable) {
  const std::string name = fileVariable + " = " + Quoted(file);
  if (program.dialect().fill == ArrayFill::Records) {
    program.Line(name);
    ReadRecordsIntoArray(program, array, fileVariable, Str((long long)elements));
    return;
  }
  std::vector<std::string> statements = {name};
  for (std::string& s : BloadStatements(program.dialect(), fileVariable, array + "%(0)")) statements.push_back(s);
  program.Line(JoinStatements(statements));
}
