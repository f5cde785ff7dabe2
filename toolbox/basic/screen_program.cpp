#include "toolbox/basic/screen_program.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "formats/screen_arrays.h"
#include "formats/screen_memory.h"

#include "toolbox/basic/loaders.h"
#include "toolbox/basic/program.h"

namespace {

std::string Number(long v) { return std::to_string(v); }

constexpr int kValuesALine = 24;  // eight colours of DATA a line keep it well inside 255 characters

bool OwnDac(int screen, const std::optional<ScreenColours>& colours) {
  return screen == 13 && colours && colours->dac != DefaultDacLevels();
}

// SCREEN 1's COLOR and SCREEN 13's own 256 colours, which the DATA lines at the end hold.
void SetColours(BasicProgram& program, int screen, const std::optional<ScreenColours>& colours, const char* what) {
  if (screen == 1 && colours) {
    program.Remark(std::string("The background and the CGA palette the ") + what + " was made for.");
    program.Line("COLOR " + Number(colours->cga.background) + ", " + Number(colours->cga.palette));
  }
  if (OwnDac(screen, colours)) {
    program.Remark(std::string("The ") + what + "'s own 256 colours: red, green and blue 0 to 63 each.");
    program.Line("RESTORE " + BasicProgram::Target("Colours") +
                 ": FOR I% = 0 TO 255: READ R%, G%, B%: PALETTE I%, R% + 256& * G% + 65536 * B%: NEXT I%");
  }
}

void AddColourData(BasicProgram& program, int screen, const std::optional<ScreenColours>& colours) {
  if (!OwnDac(screen, colours)) return;
  program.Label("Colours", 1000);
  for (size_t first = 0; first < 256 * 3; first += kValuesALine) {
    std::string data = "DATA ";
    for (size_t v = first; v < first + kValuesALine; ++v)
      data += (v == first ? "" : ",") + Number(colours->dac[v / 3][v % 3]);
    program.Line(data);
  }
}

// The stripes 3 pixels wide that a sprite or a sheet is drawn over: the stripe at x in attribute
// (x \ 3) MOD the screen's colours, 16 at most.
std::string StripesLine(const ScreenLayout& layout) {
  return "FOR X% = 0 TO " + Number(layout.screen.width - 1) + " STEP 3: LINE (X%, 0)-(X% + 2, " +
         Number(layout.screen.height - 1) + "), (X% \\ 3) MOD " + Number(std::min(layout.colours, 16)) +
         ", BF: NEXT X%";
}

}  // namespace

void SetScreenColours(BasicProgram& program, int screen, const std::optional<ScreenColours>& colours,
                      const char* what) {
  SetColours(program, screen, colours, what);
}

void AddScreenColourData(BasicProgram& program, int screen, const std::optional<ScreenColours>& colours) {
  AddColourData(program, screen, colours);
}

std::string PackedPictureProgram(const PackedPictureRequest& r) {
  const Dialect& d = DialectOf(r.dialect);
  BasicProgram program(d);
  const uint64_t elements = (uint64_t(r.length) + 1) / 2;
  program.Remark(r.dosName + ": " + Number(r.width) + " x " + Number(r.height) + " pixels of SCREEN " +
                 Number(r.screen) + ", " + Number(r.length) + " array bytes, put at (" + Number(r.x) + ", " +
                 Number(r.y) + ").");
  program.Remark("For " + std::string(d.family) + ". A key ends the program.");
  std::vector<std::string> declarations;
  if (d.dynamicArrays && r.length > kStripBytes) declarations.push_back("'$DYNAMIC");
  declarations.push_back("DIM A%(" + Number(long(elements) - 1) + ")");
  program.Statements(declarations);
  program.Line("X = " + Number(r.x) + ": Y = " + Number(r.y));
  program.Line("SCREEN " + Number(r.screen));
  SetColours(program, r.screen, r.colours, "picture");
  LoadArray(program, "A", r.dosName, elements);
  program.Line(std::string("PUT (X, Y), ") + (d.putTakesElement ? "A%(0)" : "A%") + ", PSET");
  program.Statements({"K$ = INPUT$(1)", "SCREEN 0: WIDTH 80", "END"});
  AddColourData(program, r.screen, r.colours);
  return program.Text();
}

std::string ScreenSpriteProgram(const ScreenSpriteRequest& r) {
  const Dialect& d = DialectOf(r.dialect);
  const ScreenLayout& layout = *ScreenLayoutNumbered(r.screen);
  BasicProgram program(d);
  const uint64_t elements = (uint64_t(r.length) + 1) / 2;
  program.Remark(r.sprite + " drawn through its mask " + r.mask + " over stripes: " + Number(r.width) + " x " +
                 Number(r.height) + " pixels of SCREEN " + Number(r.screen) + ", put at (" + Number(r.x) + ", " +
                 Number(r.y) + ").");
  PageLayout page;
  const bool throughPage = ScreenSpritePageLayout(r, page);
  if (throughPage) {
    program.Remark("For " + std::string(d.family) + ", whose BLOAD cannot fill an array: the planes of each,");
    program.Remark(PagePlaneFileName(r.sprite, 0) + " to " + PagePlaneFileName(r.sprite, 3) + " and " +
                   PagePlaneFileName(r.mask, 0) + " to " + PagePlaneFileName(r.mask, 3) + " (qvl basic writes them");
    program.Remark("beside the image files), are BLOADed into the hidden page (page 1) and taken with GET.");
    program.Remark("A key ends the program.");
  } else {
    program.Remark("For " + std::string(d.family) + ". A key ends the program.");
  }
  TrapMissingFiles(program);
  std::vector<std::string> declarations;
  if (d.dynamicArrays && r.length > kStripBytes) declarations.push_back("'$DYNAMIC");
  declarations.push_back("DIM S%(" + Number(long(elements) - 1) + "), M%(" + Number(long(elements) - 1) + ")");
  program.Statements(declarations);
  if (throughPage) {
    program.Line("SCREEN " + Number(r.screen));
    LoadThroughPage(program, r.sprite, page, {"S%"});
    LoadThroughPage(program, r.mask, page, {"M%"});
    program.Line("CLS");
  } else {
    LoadArray(program, "S", r.sprite, elements);
    LoadArray(program, "M", r.mask, elements);
    program.Line("SCREEN " + Number(r.screen) + ": CLS");
  }
  SetColours(program, r.screen, r.colours, "sprite");
  program.Line(StripesLine(layout));
  const std::string at = "(" + Number(r.x) + ", " + Number(r.y) + ")";
  const std::string s = d.putTakesElement ? "S%(0)" : "S%", m = d.putTakesElement ? "M%(0)" : "M%";
  program.Line("PUT " + at + ", " + m + ", AND: PUT " + at + ", " + s + ", OR");
  program.Statements({"K$ = INPUT$(1)", "SCREEN 0: WIDTH 80", "END"});
  AddColourData(program, r.screen, r.colours);
  AddMissingFileHandler(program);
  return program.Text();
}

bool ScreenSpritePageLayout(const ScreenSpriteRequest& r, PageLayout& layout) {
  const HiddenPage* page = HiddenPageOf(r.screen);
  return DialectOf(r.dialect).loadsThroughPage && page && r.screen != kPageScreen &&
         LayOutOnPage(r.width, r.height, 1, layout, *page);
}

namespace {

constexpr int kTileGap = 3;
// Besides its elements, a DIMmed array takes its name and bounds (about 9 bytes measured in
// PC-BASIC); the program's own text shares the same memory.
constexpr uint64_t kArrayOverheadBytes = 12;

std::string Str(uint64_t n) { return std::to_string(n); }

bool SheetProgramOf(TileForm form, const ScreenSheetProgramRequest& r, std::string& program, std::string& reason) {
  const Dialect& d = DialectOf(r.dialect);
  const ScreenLayout& layout = *ScreenLayoutNumbered(r.screen);
  const SheetLayout& tiles = r.layout;
  const bool masks = !r.masks.empty();
  const uint32_t across = uint32_t((layout.screen.width - r.left + kTileGap) / int(tiles.width + kTileGap));
  const uint32_t down = uint32_t((layout.screen.height - r.top + kTileGap) / int(tiles.height + kTileGap));
  const uint32_t perPage = across * down;
  const bool copy = form == TileForm::CopiedOnce, eachTime = form == TileForm::CopiedEachTime;
  const uint64_t sheetElements = (r.sheetBytes + 1) / 2, masksElements = (r.masksBytes + 1) / 2;
  const std::string n = Str(tiles.elements);
  BasicProgram basic(d);
  basic.Remark("Every tile of " + r.sheet + (masks ? ", through its masks " + r.masks : std::string()) + ": " +
               Str(tiles.pictures) + " tiles of " + Str(tiles.width) + " x " + Str(tiles.height) + " pixels of SCREEN " +
               Str(uint64_t(r.screen)) + ", " + n + " elements each.");
  basic.Remark("For " + std::string(d.family) + ". A key shows the next screen of tiles and ends the program.");
  if (copy)
    basic.Remark("Each tile is copied once into an array of its own: T0% to " + PictureArray("T", tiles.pictures - 1) +
                 (masks ? ", its mask U0% to " + PictureArray("U", tiles.pictures - 1) : std::string()) + ".");
  if (eachTime) basic.Remark("Arrays of their own for the tiles would not fit the array memory: each tile is copied");
  if (eachTime) basic.Remark("out before its PUT.");
  TrapMissingFiles(basic);
  const uint64_t arrayBytes = 2 * (sheetElements + (masks ? masksElements : 0));
  if (d.dynamicArrays && arrayBytes > kStripBytes) basic.Line("'$DYNAMIC");
  std::vector<std::string> dims = {"A%(" + Str(sheetElements - 1) + ")"};
  if (masks) dims.push_back("B%(" + Str(masksElements - 1) + ")");
  const SheetTiles drawn{tiles.pictures, tiles.elements, tiles.width, tiles.height, masks,
                         uint32_t(r.left), uint32_t(r.top), across, uint32_t(kTileGap)};
  const HeldTiles held = copy ? HeldTiles::OwnArrays : eachTime ? HeldTiles::CopiedEachTime : HeldTiles::ByElement;
  AddTileArrays(dims, drawn, held);
  PackedItems(basic, "DIM ", dims);
  LoadArray(basic, "A", r.sheet, sheetElements);
  if (masks) LoadArray(basic, "B", r.masks, masksElements);
  if (copy) CopyTilesOut(basic, drawn);
  basic.Line("SCREEN " + Number(r.screen));
  SetColours(basic, r.screen, r.colours, "sheet");
  for (uint32_t first = 0; first < tiles.pictures; first += perPage) {
    if (first > 0) basic.Line("K$ = INPUT$(1)");
    basic.Line("CLS");
    if (masks) basic.Line(StripesLine(layout));
    const uint32_t last = std::min(tiles.pictures, first + perPage) - 1;
    DrawTiles(basic, drawn, held, first, last);
  }
  basic.Statements({"K$ = INPUT$(1)", "SCREEN 0: WIDTH 80", "END"});
  AddColourData(basic, r.screen, r.colours);
  AddMissingFileHandler(basic);
  program = basic.Text();
  const uint64_t copyBytes = copy ? (2ull * tiles.elements + kArrayOverheadBytes) * tiles.pictures * (masks ? 2 : 1)
                             : eachTime ? 2ull * tiles.elements * (masks ? 2 : 1)
                                        : 0;
  // The program's text shares the arrays' memory where it is counted.
  const uint64_t used = arrayBytes + copyBytes + (copy ? program.size() : 0);
  if (d.arrayMemory != 0 && used > d.arrayMemory) {
    reason = "the program's arrays take " + Str(used) + " bytes, " + std::string(d.title) + " holds " +
             std::string(d.arrayMemoryNote);
    return false;
  }
  return true;
}

}  // namespace

bool ScreenSheetProgram(const ScreenSheetProgramRequest& r, std::string& program, std::string& reason,
                        TileForm* form) {
  program.clear();
  const Dialect& d = DialectOf(r.dialect);
  const ScreenLayout* layout = ScreenLayoutNumbered(r.screen);
  if (!layout || !d.HasScreen(r.screen)) {
    reason = std::string(d.title) + " has no SCREEN " + std::to_string(r.screen) + ": use --dialect qbasic";
    return false;
  }
  if (r.left < 0 || r.top < 0 || r.left + int64_t(r.layout.width) > layout->screen.width ||
      r.top + int64_t(r.layout.height) > layout->screen.height) {
    reason = "a tile of " + Str(r.layout.width) + " x " + Str(r.layout.height) + " at (" + Number(r.left) + ", " +
             Number(r.top) + ") would reach past the edge of SCREEN " + Number(r.screen) + " (" +
             Number(layout->screen.width) + "x" + Number(layout->screen.height) + ")";
    return false;
  }
  TileForm chosen = d.putTakesElement ? TileForm::ByElement : TileForm::CopiedOnce;
  bool ok = SheetProgramOf(chosen, r, program, reason);
  if (!ok && chosen == TileForm::CopiedOnce) {
    chosen = TileForm::CopiedEachTime;
    ok = SheetProgramOf(chosen, r, program, reason);
  }
  if (!ok) program.clear();
  if (form) *form = chosen;
  return ok;
}

std::string ScreenMemoryProgram(const ScreenMemoryRequest& r) {
  const Dialect& d = DialectOf(r.dialect);
  const ScreenLayout& layout = *ScreenLayoutNumbered(r.screen);
  BasicProgram program(d);
  const uint16_t segment = ScreenMemorySegment(layout);
  char hex[8];
  std::snprintf(hex, sizeof hex, "%04Xh", unsigned(segment));
  program.Remark("A full SCREEN " + Number(r.screen) + " screen from its display memory: " +
                 (r.files.size() == 1 ? r.files[0] : r.files.front() + " to " + r.files.back() + ", a plane each,") +
                 " BLOADed at " + hex + ".");
  program.Remark("For " + std::string(d.family) + ". A key ends the program.");
  TrapMissingFiles(program);
  program.Line("SCREEN " + Number(r.screen));
  SetColours(program, r.screen, r.colours, "screen");
  std::snprintf(hex, sizeof hex, "%X", unsigned(segment));
  program.Line("DEF SEG = &H" + std::string(hex));
  const auto mapMask = [](int planes) { return "OUT &H3C4, 2: OUT &H3C5, " + Number(planes); };
  for (size_t p = 0; p < r.files.size(); ++p)
    program.Line(std::string(kFileVariable) + " = " + Quoted(r.files[p]) + ": " +
                 (r.files.size() > 1 ? mapMask(1 << p) + ": " : "") + "BLOAD " + kFileVariable + ", 0");
  program.Line(r.files.size() > 1 ? mapMask(15) + ": DEF SEG" : "DEF SEG");
  program.Statements({"K$ = INPUT$(1)", "SCREEN 0: WIDTH 80", "END"});
  AddColourData(program, r.screen, r.colours);
  AddMissingFileHandler(program);
  return program.Text();
}
