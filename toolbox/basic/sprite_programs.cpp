#include "toolbox/basic/sprite_programs.h"

#include <algorithm>
#include <vector>

#include "formats/basic_screens.h"
#include "formats/image_file.h"
#include "formats/memory_image.h"
#include "toolbox/basic/loaders.h"
#include "toolbox/basic/palette_lines.h"
#include "toolbox/basic/program.h"

namespace {

constexpr int kTileGap = 3;
constexpr std::string_view kWaitForKey = "K$ = INPUT$(1)";

// A screen the programs do not set has been refused before its lines matter.
int ScreenLines(int screen) {
  const BasicScreen* s = ScreenNumbered(screen);
  return s ? s->height : kBasicScreens[0].height;
}

std::string Str(uint64_t n) { return std::to_string(n); }

uint64_t Elements(const LoadedArray& a) { return (a.bytes + 1) / 2; }

// Integers by default, and arrays outside the data segment ('$DYNAMIC), so that one may take up
// to 64 KB, where the dialect can.
void AddIntegerArrays(BasicProgram& program) {
  if (program.dialect().dynamicArrays) program.Statements({"DEFINT A-Z", "'$DYNAMIC"});
}

bool FitsArrayMemory(const Dialect& d, uint64_t arrayBytes, std::string& reason) {
  if (d.arrayMemory == 0 || arrayBytes <= d.arrayMemory) return true;
  reason = "the program's arrays take " + std::to_string(arrayBytes) + " bytes, " + std::string(d.title) + " holds " +
           std::string(d.arrayMemoryNote);
  return false;
}

bool CheckScreen(const Dialect& d, int screen, std::string& reason) {
  const BasicScreen* s = ScreenNumbered(screen);
  if (!s) {
    reason = "the programs set";
    for (const BasicScreen& known : kBasicScreens)
      reason += std::string(&known == kBasicScreens ? " " : " or ") + "SCREEN " + std::to_string(known.number);
    return false;
  }
  if (!d.HasScreen(screen)) {
    reason = NoSuchScreen(*s);
    return false;
  }
  return true;
}

bool Fits(const LoadedArray& a, int x, int y, int screen, std::string& reason) {
  if (x < 0 || y < 0 || x + int64_t(a.width) > 640 || y + int64_t(a.height) > ScreenLines(screen)) {
    reason = a.dosName + " (" + Str(a.width) + " x " + Str(a.height) + ") at " + Str(uint64_t(std::max(x, 0))) +
             "," + Str(uint64_t(std::max(y, 0))) + " does not fit SCREEN " + Str(uint64_t(screen)) +
             " (640x" + Str(uint64_t(ScreenLines(screen))) + "); PUT would fail";
    return false;
  }
  return true;
}

void AddStripes(BasicProgram& program, int screen) {
  program.Line("FOR X% = 0 TO 639 STEP " + Str(kStripeWidth) + ": LINE (X%, 0)-(X% + " + Str(kStripeWidth - 1) +
              ", " + Str(uint64_t(ScreenLines(screen) - 1)) + "), (X% \\ " + Str(kStripeWidth) +
              ") MOD 16, BF: NEXT X%");
}

// The first lines: what the program shows, the dialect's note, the trap of a missing file.
void AddOpening(BasicProgram& program, const std::string& heading) {
  program.Remark(heading);
  if (!program.dialect().note.empty()) program.Remark(std::string(program.dialect().note));
  TrapMissingFiles(program);
}

void AddEnd(BasicProgram& program, const ScreenPalette* palette) {
  program.Line(std::string(kWaitForKey));
  if (palette) program.Line(kDefaultPaletteStatement);
  program.Line("SCREEN 0: WIDTH 80: END");
  AddMissingFileHandler(program);
}

// Besides its elements, a DIMmed array takes its name and bounds (about 9 bytes measured in
// PC-BASIC); the program's own text shares the same memory.
constexpr uint64_t kArrayOverheadBytes = 12;

bool ThroughPage(const Dialect& d, int screen) { return d.loadsThroughPage && screen == kPageScreen; }

bool StripsGoStraight(std::span<const LoadedArray> strips) {
  return std::all_of(strips.begin(), strips.end(), [](const LoadedArray& s) { return s.width == kPageWidth; });
}

std::vector<std::string> PictureArrays(const std::string& prefix, uint32_t count) {
  std::vector<std::string> names;
  for (uint32_t k = 0; k < count; ++k) names.push_back(PictureArray(prefix, k));
  return names;
}

}  // namespace

bool SpriteProgram(BasicDialect id, const LoadedArray& sprite, const LoadedArray& mask, int x, int y,
                   int screen, std::string& program, std::string& reason, const ScreenPalette* palette) {
  const Dialect& dialect = DialectOf(id);
  if (!CheckScreen(dialect, screen, reason) || !Fits(sprite, x, y, screen, reason)) return false;
  if (mask.width != sprite.width || mask.height != sprite.height) {
    reason = "the mask " + mask.dosName + " is " + Str(mask.width) + " x " + Str(mask.height) + ", the sprite " +
             sprite.dosName + " " + Str(sprite.width) + " x " + Str(sprite.height);
    return false;
  }
  const bool page = ThroughPage(dialect, screen);
  const uint64_t spriteElements = page ? GetPutArrayElements(sprite.width, sprite.height) : Elements(sprite);
  const uint64_t maskElements = page ? GetPutArrayElements(mask.width, mask.height) : Elements(mask);
  if (!FitsArrayMemory(dialect, 2 * (spriteElements + maskElements), reason)) return false;
  BasicProgram basic(dialect);
  AddOpening(basic, sprite.dosName + " drawn through its mask " + mask.dosName + " over stripes");
  AddIntegerArrays(basic);
  basic.Line("DIM S%(" + Str(spriteElements - 1) + "), M%(" + Str(maskElements - 1) + ")");
  if (page) {
    PageLayout layout;
    LayOutOnPage(sprite.width, sprite.height, 1, layout);
    basic.Line("SCREEN " + Str(uint64_t(screen)) + ": CLS");
    LoadThroughPage(basic, sprite.dosName, layout, {"S%"});
    LoadThroughPage(basic, mask.dosName, layout, {"M%"});
  } else {
    LoadArray(basic, "S", sprite.dosName, Elements(sprite));
    LoadArray(basic, "M", mask.dosName, Elements(mask));
    basic.Line("SCREEN " + Str(uint64_t(screen)) + ": CLS");
  }
  AddStripes(basic, screen);
  if (palette) AddPaletteLines(basic, *palette);
  const std::string at = "(" + Str(uint64_t(x)) + ", " + Str(uint64_t(y)) + ")";
  basic.Line("PUT " + at + ", M%, AND: PUT " + at + ", S%, OR");
  AddEnd(basic, palette);
  program = basic.Text();
  return true;
}

namespace {

bool SheetProgramOf(TileForm form, const Dialect& dialect, const LoadedArray& sheet, const SheetLayout& layout,
                    const LoadedArray* masks, int left, int top, int screen, std::string& program,
                    std::string& reason, const ScreenPalette* palette);

// The tiles on the hidden page (the masks below them). With `batch` of 2 or more, `batch` tiles
// (and their masks) are taken with GET into arrays of their own, T0% and U0% on, on one visit to
// the hidden page, then all PUT: a change of the active page costs far more than a GET or a PUT
// (it resets the palette). With `batch` 1, one tile at a time into T% (and U%) in a loop: two
// small arrays and a short program, whatever the sheet's size.
bool KeptOnPageProgram(const Dialect& dialect, const LoadedArray& sheet, const SheetLayout& layout,
                       const PageLayout& onPage, const LoadedArray* masks, int left, int top, int screen,
                       uint32_t batch, std::string& program, std::string& reason, const ScreenPalette* palette) {
  reason.clear();
  const int lines = ScreenLines(screen);
  const uint32_t across = std::max(1u, uint32_t((640 - left + kTileGap) / int(layout.width + kTileGap)));
  const uint32_t down = std::max(1u, uint32_t((lines - top + kTileGap) / int(layout.height + kTileGap)));
  const uint32_t perPage = across * down;
  const uint32_t pageAcross = kPageWidth / layout.width;
  const uint64_t elements = GetPutArrayElements(layout.width, layout.height);
  const bool batched = batch >= 2;
  BasicProgram basic(dialect);
  AddOpening(basic, "every tile of " + sheet.dosName + (masks ? ", through its masks " + masks->dosName : "") + ": " +
                        Str(layout.pictures) + " tiles of " + Str(layout.width) + " x " + Str(layout.height));
  basic.Remark("Arrays of their own for the tiles would not fit the array memory: they stay on the hidden page,");
  if (batched)
    basic.Remark((masks ? std::string("their masks below them, ") : std::string()) + Str(batch) +
                 " at a time taken with GET into " + PictureArray("T", 0) + " to " + PictureArray("T", batch - 1) +
                 (masks ? " and " + PictureArray("U", 0) + " to " + PictureArray("U", batch - 1) : std::string()) +
                 ", then PUT.");
  else
    basic.Remark(masks ? "their masks below them, each taken with GET before its PUT."
                       : "each taken with GET before its PUT.");
  AddIntegerArrays(basic);
  const std::string bound = "(" + Str(elements - 1) + ")";
  if (batched) {
    std::vector<std::string> dims;
    for (uint32_t j = 0; j < batch; ++j) {
      dims.push_back(PictureArray("T", j) + bound);
      if (masks) dims.push_back(PictureArray("U", j) + bound);
    }
    PackedItems(basic, "DIM ", dims);
  } else {
    basic.Line("DIM T%" + bound + (masks ? ", U%" + bound : ""));
  }
  basic.Line("SCREEN " + Str(uint64_t(screen)));
  LoadPlaneFiles(basic, sheet.dosName, kHiddenPageSegment, 0);
  if (masks) LoadPlaneFiles(basic, masks->dosName, kHiddenPageSegment, onPage.lines * kPageLineBytes);
  if (palette) AddPaletteLines(basic, *palette);
  const std::string w1 = Str(layout.width - 1), h1 = Str(layout.height - 1);
  const std::string backToPage0 = ActivePage(0) + (palette ? ": " + PaletteUsing(dialect) : "");
  for (uint32_t first = 0; first < layout.pictures; first += perPage) {
    if (first > 0) basic.Line(std::string(kWaitForKey));
    basic.Line("CLS");
    if (masks) AddStripes(basic, screen);
    const uint32_t last = std::min(layout.pictures, first + perPage) - 1;
    if (batched) {
      for (uint32_t from = first; from <= last; from += batch) {
        const uint32_t to = std::min(last, from + batch - 1);
        std::vector<std::string> statements = {ActivePage(1)};
        const auto get = [&](uint64_t gx, uint64_t gy, const std::string& array) {
          statements.push_back("GET (" + Str(gx) + ", " + Str(gy) + ")-(" + Str(gx + layout.width - 1) + ", " +
                               Str(gy + layout.height - 1) + "), " + array);
        };
        for (uint32_t k = from; k <= to; ++k) {
          const uint64_t gx = uint64_t(k % pageAcross) * layout.width, gy = uint64_t(k / pageAcross) * layout.height;
          get(gx, gy, PictureArray("T", k - from));
          if (masks) get(gx, gy + onPage.lines, PictureArray("U", k - from));
        }
        statements.push_back(backToPage0);
        for (uint32_t k = from; k <= to; ++k) {
          const uint32_t p = k - first;
          const std::string at = "(" + Str(uint64_t(left) + p % across * (layout.width + kTileGap)) + ", " +
                                 Str(uint64_t(top) + p / across * (layout.height + kTileGap)) + ")";
          const std::string t = PictureArray("T", k - from);
          statements.push_back(masks ? "PUT " + at + ", " + PictureArray("U", k - from) + ", AND: PUT " + at + ", " +
                                           t + ", OR"
                                     : "PUT " + at + ", " + t + ", PSET");
        }
        PackedLines(basic, statements);
      }
      continue;
    }
    basic.Line("FOR K% = " + Str(first) + " TO " + Str(last));
    basic.Line((first ? "P% = K% - " + Str(first) : std::string("P% = K%")) + ": X% = " + Str(uint64_t(left)) +
               " + (P% MOD " + Str(across) + ") * " + Str(layout.width + kTileGap) + ": Y% = " +
               Str(uint64_t(top)) + " + (P% \\ " + Str(across) + ") * " + Str(layout.height + kTileGap));
    basic.Line("GX% = (K% MOD " + Str(pageAcross) + ") * " + Str(layout.width) + ": GY% = (K% \\ " +
               Str(pageAcross) + ") * " + Str(layout.height));
    std::string take = ActivePage(1) + ": GET (GX%, GY%)-(GX% + " + w1 + ", GY% + " + h1 + "), T%";
    if (masks)
      take += ": GET (GX%, GY% + " + Str(onPage.lines) + ")-(GX% + " + w1 + ", GY% + " + Str(onPage.lines) + " + " +
              h1 + "), U%";
    basic.Line(take + ": " + backToPage0);
    basic.Line(masks ? "PUT (X%, Y%), U%, AND: PUT (X%, Y%), T%, OR" : "PUT (X%, Y%), T%, PSET");
    basic.Line("NEXT K%");
  }
  AddEnd(basic, palette);
  program = basic.Text();
  const uint64_t arrayBytes =
      batched ? (2 * elements + kArrayOverheadBytes) * batch * (masks ? 2 : 1) : 2 * elements * (masks ? 2 : 1);
  return FitsArrayMemory(dialect, arrayBytes + program.size(), reason);
}

// The tiles kept on the hidden page in the largest batch whose arrays and program fit the array
// memory (one visit to the page for a screen's tiles at most), else one at a time.
bool KeptOnPageProgram(const Dialect& dialect, const LoadedArray& sheet, const SheetLayout& layout,
                       const PageLayout& onPage, const LoadedArray* masks, int left, int top, int screen,
                       std::string& program, std::string& reason, const ScreenPalette* palette) {
  const int lines = ScreenLines(screen);
  const uint32_t across = std::max(1u, uint32_t((640 - left + kTileGap) / int(layout.width + kTileGap)));
  const uint32_t down = std::max(1u, uint32_t((lines - top + kTileGap) / int(layout.height + kTileGap)));
  // A few programs tried, each of the sheet's length: the largest batch that fits, halving.
  uint32_t fits = 1, tooMany = std::min(layout.pictures, across * down) + 1;
  while (tooMany - fits > 1) {
    const uint32_t batch = fits + (tooMany - fits) / 2;
    if (KeptOnPageProgram(dialect, sheet, layout, onPage, masks, left, top, screen, batch, program, reason, palette))
      fits = batch;
    else
      tooMany = batch;
  }
  return KeptOnPageProgram(dialect, sheet, layout, onPage, masks, left, top, screen, fits, program, reason, palette);
}

}  // namespace

bool SheetProgram(BasicDialect id, const LoadedArray& sheet, const SheetLayout& layout, const LoadedArray* masks,
                  int left, int top, int screen, std::string& program, std::string& reason,
                  const ScreenPalette* palette, TileForm* form) {
  const Dialect& dialect = DialectOf(id);
  PageLayout onPage;
  TileForm chosen = dialect.putTakesElement ? TileForm::ByElement : TileForm::CopiedOnce;
  if (ThroughPage(dialect, screen) && LayOutOnPage(layout.width, layout.height, layout.pictures, onPage))
    chosen = TileForm::ThroughPage;
  bool ok = SheetProgramOf(chosen, dialect, sheet, layout, masks, left, top, screen, program, reason, palette);
  if (!ok && chosen != TileForm::ByElement && !reason.empty() && dialect.arrayMemory &&
      reason.find(std::string(dialect.arrayMemoryNote)) != std::string::npos) {
    const bool together = chosen == TileForm::ThroughPage && onPage.lines * (masks ? 2u : 1u) <= kPageLines;
    chosen = together ? TileForm::KeptOnPage : TileForm::CopiedEachTime;
    ok = together ? KeptOnPageProgram(dialect, sheet, layout, onPage, masks, left, top, screen, program, reason,
                                      palette)
                  : SheetProgramOf(chosen, dialect, sheet, layout, masks, left, top, screen, program, reason, palette);
  }
  if (!ok) program.clear();
  if (form) *form = chosen;
  return ok;
}

namespace {

bool SheetProgramOf(TileForm form, const Dialect& dialect, const LoadedArray& sheet, const SheetLayout& layout,
                    const LoadedArray* masks, int left, int top, int screen, std::string& program,
                    std::string& reason, const ScreenPalette* palette) {
  reason.clear();
  if (!CheckScreen(dialect, screen, reason)) return false;
  LoadedArray tile{sheet.dosName + "'s tile", layout.width, layout.height, 2ull * layout.elements};
  if (!Fits(tile, left, top, screen, reason)) return false;
  const int lines = ScreenLines(screen);
  const uint32_t across = std::max(1u, uint32_t((640 - left + kTileGap) / int(layout.width + kTileGap)));
  const uint32_t down = std::max(1u, uint32_t((lines - top + kTileGap) / int(layout.height + kTileGap)));
  const uint32_t perPage = across * down;
  const std::string n = Str(layout.elements);
  const bool page = form == TileForm::ThroughPage;
  // Where PUT takes no element, every tile gets an array of its own once at load: through the
  // hidden page, or copied out of the sheet's array, which is then erased.
  const bool copy = form == TileForm::CopiedOnce;
  const bool own = page || copy;
  const bool eachTime = form == TileForm::CopiedEachTime;
  const std::string heading = "every tile of " + sheet.dosName +
                              (masks ? ", through its masks " + masks->dosName : "") +
                              ": " + Str(layout.pictures) + " tiles of " + Str(layout.width) + " x " +
                              Str(layout.height) + ", " + n + " elements each";

  const SheetTiles drawn{layout.pictures, layout.elements, layout.width, layout.height, masks != nullptr,
                         uint32_t(left), uint32_t(top), across, uint32_t(kTileGap)};
  BasicProgram basic(dialect);
  uint64_t arrayBytes = 0;
  if (page) {
    const uint64_t tileBytes = 2 * GetPutArrayElements(layout.width, layout.height) + kArrayOverheadBytes;
    arrayBytes = tileBytes * layout.pictures * (masks ? 2 : 1);
    AddOpening(basic, heading);
    basic.Remark("Each tile comes through the hidden page into an array of its own: T0% to " +
                 PictureArray("T", layout.pictures - 1) +
                 (masks ? ", its mask U0% to " + PictureArray("U", layout.pictures - 1) : std::string()) + ".");
    AddIntegerArrays(basic);
    std::vector<std::string> dims;
    const std::string bound = "(" + Str(GetPutArrayElements(layout.width, layout.height) - 1) + ")";
    for (uint32_t k = 0; k < layout.pictures; ++k) {
      dims.push_back(PictureArray("T", k) + bound);
      if (masks) dims.push_back(PictureArray("U", k) + bound);
    }
    PackedItems(basic, "DIM ", dims);
    PageLayout onPage;
    LayOutOnPage(layout.width, layout.height, layout.pictures, onPage);
    basic.Line("SCREEN " + Str(uint64_t(screen)));
    LoadThroughPage(basic, sheet.dosName, onPage, PictureArrays("T", layout.pictures));
    if (masks) LoadThroughPage(basic, masks->dosName, onPage, PictureArrays("U", layout.pictures));
  } else {
    const uint64_t copyBytes =
        copy ? (2ull * layout.elements + kArrayOverheadBytes) * layout.pictures * (masks ? 2 : 1)
             : eachTime ? 2ull * layout.elements * (masks ? 2 : 1) : 0;
    arrayBytes = 2 * (Elements(sheet) + (masks ? Elements(*masks) : 0)) + copyBytes;
    AddOpening(basic, heading);
    if (eachTime)
      basic.Remark("Arrays of their own for the tiles would not fit the array memory: each tile is copied out");
    if (eachTime) basic.Remark("before its PUT.");
    if (ThroughPage(dialect, screen) && dialect.fill == ArrayFill::Records)
      basic.Remark("The tiles do not come through the hidden page: the file is read in records.");
    if (copy)
      basic.Remark("Each tile is copied once into an array of its own: T0% to " +
                   PictureArray("T", layout.pictures - 1) +
                   (masks ? ", its mask U0% to " + PictureArray("U", layout.pictures - 1) : std::string()) + ".");
    AddIntegerArrays(basic);
    std::vector<std::string> dims = {"A%(" + Str(Elements(sheet) - 1) + ")"};
    if (masks) dims.push_back("B%(" + Str(Elements(*masks) - 1) + ")");
    AddTileArrays(dims, drawn, copy ? HeldTiles::OwnArrays : eachTime ? HeldTiles::CopiedEachTime : HeldTiles::ByElement);
    PackedItems(basic, "DIM ", dims);
    LoadArray(basic, "A", sheet.dosName, Elements(sheet));
    if (masks) LoadArray(basic, "B", masks->dosName, Elements(*masks));
    if (copy) CopyTilesOut(basic, drawn);
    basic.Line("SCREEN " + Str(uint64_t(screen)));
  }
  if (palette) AddPaletteLines(basic, *palette);
  for (uint32_t first = 0; first < layout.pictures; first += perPage) {
    if (first > 0) basic.Line(std::string(kWaitForKey));
    basic.Line("CLS");
    if (masks) AddStripes(basic, screen);
    const uint32_t last = std::min(layout.pictures, first + perPage) - 1;
    DrawTiles(basic, drawn, own ? HeldTiles::OwnArrays : eachTime ? HeldTiles::CopiedEachTime : HeldTiles::ByElement,
              first, last);
  }
  AddEnd(basic, palette);
  program = basic.Text();
  // The program's text shares the arrays' memory where it is counted.
  if (!FitsArrayMemory(dialect, arrayBytes + (own ? program.size() : 0), reason)) return false;
  return true;
}

}  // namespace

bool StripsProgram(BasicDialect id, std::span<const LoadedArray> strips, int screen, std::string& program,
                   std::string& reason, const ScreenPalette* palette) {
  const Dialect& dialect = DialectOf(id);
  if (!CheckScreen(dialect, screen, reason)) return false;
  if (strips.empty()) {
    reason = "no strips";
    return false;
  }
  uint64_t largest = 0;
  int y = 0;
  for (const LoadedArray& s : strips) {
    if (!Fits(s, 0, y, screen, reason)) return false;
    y += int(s.height);
    largest = std::max(largest, GetPutArrayElements(s.width, s.height));
  }
  const bool page = ThroughPage(dialect, screen);
  // Strips as wide as the page go straight into the page shown, line for line.
  const bool straight = page && StripsGoStraight(strips);
  // One reading routine for all the strips where they are read in records.
  const bool readsRecords = !page && dialect.fill == ArrayFill::Records;
  BasicProgram basic(dialect);
  AddOpening(basic, "a full screen from " + Str(strips.size()) + " strips, " + strips.front().dosName + " at the top");
  AddIntegerArrays(basic);
  if (!straight) basic.Line("DIM A%(" + Str(largest - 1) + ")");
  basic.Line("SCREEN " + Str(uint64_t(screen)) + ": CLS");
  y = 0;
  for (const LoadedArray& s : strips) {
    const std::string put = "PUT (0, " + Str(uint64_t(y)) + "), A%, PSET";
    if (straight) {
      LoadPlaneFiles(basic, s.dosName, kVisiblePageSegment, uint32_t(y) * kPageLineBytes);
    } else if (page) {
      PageLayout layout;
      LayOutOnPage(s.width, s.height, 1, layout);
      LoadThroughPage(basic, s.dosName, layout, {"A%"});
      basic.Line(put);
    } else if (readsRecords) {
      basic.Line("F$ = " + Quoted(s.dosName) + ": N% = " + Str(Elements(s)) + ": GOSUB " +
                 BasicProgram::Target("ReadFile") + ": " + put);
    } else {
      LoadArray(basic, "A", s.dosName, Elements(s));
      basic.Line(put);
    }
    y += int(s.height);
  }
  if (palette) AddPaletteLines(basic, *palette);
  basic.Line(std::string(kWaitForKey));
  if (palette) basic.Line(kDefaultPaletteStatement);
  basic.Line("SCREEN 0: WIDTH 80: END");
  if (readsRecords) {
    basic.Label("ReadFile");
    ReadRecordsIntoArray(basic, "A", "F$", "N%");
    basic.Line("RETURN");
  }
  AddMissingFileHandler(basic);
  program = basic.Text();
  return true;
}

bool PlanesProgram(BasicDialect id, std::span<const std::string> planeFiles, int screen, std::string& program,
                   std::string& reason, const ScreenPalette* palette) {
  const Dialect& dialect = DialectOf(id);
  if (!CheckScreen(dialect, screen, reason)) return false;
  if (planeFiles.size() != 4) {
    reason = "a screen has four planes, " + Str(planeFiles.size()) + " files were given";
    return false;
  }
  BasicProgram basic(dialect);
  AddOpening(basic, "a full screen from its four planes, each BLOADed into display memory with the map mask set");
  basic.Line("SCREEN " + Str(uint64_t(screen)) + ": CLS");
  if (palette) AddPaletteLines(basic, *palette);
  basic.Line("DEF SEG = &HA000");
  for (int p = 0; p < 4; ++p)
    basic.Line("F$ = " + Quoted(planeFiles[size_t(p)]) + ": OUT &H3C4, 2: OUT &H3C5, " + Str(1u << p) +
               ": BLOAD F$, 0");
  basic.Line("OUT &H3C4, 2: OUT &H3C5, 15: DEF SEG");
  AddEnd(basic, palette);
  program = basic.Text();
  return true;
}

namespace {

constexpr uint16_t kDisplaySegment = 0xA000;
constexpr uint32_t kPlaneLineBytes = 80;

bool IsPlaneFile(const SpriteBasicFile& f) {
  MemoryImage image;
  std::string reason;
  return ReadMemoryImage(f.bytes, image, reason) && image.header.segment == kDisplaySegment &&
         image.header.offset == 0 && image.header.length % kPlaneLineBytes == 0;
}

bool ReadArray(const SpriteBasicFile& f, ImageFile& image, LoadedArray& loaded, std::string& reason) {
  if (!ReadImageFile(f.bytes, image, reason)) {
    reason = f.name + ": " + reason;
    return false;
  }
  loaded = {f.name, image.width, image.height, image.file.header.length};
  return true;
}

// The plane files of an image file's pictures laid out on the hidden page, added to `beside`.
bool AddPageFiles(const SpriteBasicFile& f, const ImageFile& image, uint32_t count, uint64_t stride,
                  std::vector<BesideFile>* beside, std::string& reason, uint16_t segment = kHiddenPageSegment) {
  if (!beside) return true;
  const GetPutSize size = GetPutArraySize(image.array());
  PageLayout layout;
  std::vector<IndexedImage> pictures;
  if (!LayOutOnPage(size.width, size.height, count, layout) ||
      !PicturesOfArrays(image.array(), count, stride, pictures, reason)) {
    reason = f.name + ": its pictures do not fit on the hidden page" + (reason.empty() ? "" : ": " + reason);
    return false;
  }
  for (BesideFile& file : PageFilesOf(f.name, layout, pictures, segment)) beside->push_back(std::move(file));
  return true;
}

}  // namespace

SpriteBasic WriteSpriteBasic(const SpriteBasicRequest& request, std::string& program, std::string& reason,
                             std::vector<BesideFile>* beside) {
  const std::vector<SpriteBasicFile>& files = request.files;
  if (files.empty()) return SpriteBasic::NotMine;
  int screen = request.screen;
  // The palette as the screen chosen shows it; false when it cannot.
  ScreenPalette onScreen;
  const auto paletteFor = [&](int shown) {
    if (!request.palette) return true;
    if (PaletteForScreen(*request.palette, shown, onScreen, reason)) return true;
    reason = "the palette is for SCREEN " + Str(uint64_t(request.palette->screen)) + ": " + reason;
    return false;
  };
  const ScreenPalette* palette = request.palette ? &onScreen : nullptr;
  auto done = [&](bool ok) { return ok ? SpriteBasic::Written : SpriteBasic::Failed; };
  const bool page = ThroughPage(DialectOf(request.dialect), screen) && DialectOf(request.dialect).HasScreen(screen);
  // A full screen's lines name its screen unless --screen says otherwise.
  const auto screenOfLines = [&](uint64_t lines) {
    if (request.screenGiven) return;
    for (const BasicScreen& shown : kBasicScreens)
      if (lines == static_cast<uint64_t>(shown.height)) screen = shown.number;
  };

  if (std::all_of(files.begin(), files.end(), IsPlaneFile)) {
    MemoryImage first;
    ReadMemoryImage(files[0].bytes, first, reason);
    screenOfLines(first.header.length / kPlaneLineBytes);
    const int lines = ScreenLines(screen);
    std::vector<std::string> names;
    for (const SpriteBasicFile& f : files) {
      MemoryImage image;
      ReadMemoryImage(f.bytes, image, reason);
      if (image.header.length != kPlaneLineBytes * uint32_t(lines)) {
        reason = f.name + " holds " + Str(image.header.length / kPlaneLineBytes) +
                 " scan lines of a plane, SCREEN " + Str(uint64_t(screen)) + " has " + Str(uint64_t(lines));
        return SpriteBasic::Failed;
      }
      names.push_back(f.name);
    }
    if (!paletteFor(screen)) return SpriteBasic::Failed;
    return done(PlanesProgram(request.dialect, names, screen, program, reason, palette));
  }

  if (files.size() > 1) {
    std::vector<LoadedArray> strips;
    std::vector<ImageFile> images(files.size());
    for (size_t k = 0; k < files.size(); ++k) {
      LoadedArray loaded;
      if (!ReadArray(files[k], images[k], loaded, reason)) return SpriteBasic::Failed;
      strips.push_back(loaded);
    }
    uint64_t lines = 0;
    for (const LoadedArray& strip : strips) lines += strip.height;
    screenOfLines(lines);
    if (!paletteFor(screen) || !StripsProgram(request.dialect, strips, screen, program, reason, palette))
      return SpriteBasic::Failed;
    if (ThroughPage(DialectOf(request.dialect), screen)) {
      // Strips as wide as the page go straight into the page shown (StripsProgram).
      const uint16_t segment = StripsGoStraight(strips) ? kVisiblePageSegment : kHiddenPageSegment;
      for (size_t k = 0; k < files.size(); ++k)
        if (!AddPageFiles(files[k], images[k], 1, 0, beside, reason, segment)) return SpriteBasic::Failed;
    }
    return SpriteBasic::Written;
  }

  ImageFile image, maskImage;
  LoadedArray loaded, mask;
  if (!ReadImageFile(files[0].bytes, image, reason)) return SpriteBasic::NotMine;
  loaded = {files[0].name, image.width, image.height, image.file.header.length};
  if (request.masks && !ReadArray(*request.masks, maskImage, mask, reason)) return SpriteBasic::Failed;
  SheetLayout layout;
  std::string notSheet;
  if (ReadSheet(image.array(), layout, notSheet)) {
    if (request.masks) {
      SheetLayout maskLayout;
      if (!ReadSheet(maskImage.array(), maskLayout, notSheet) || maskLayout.width != layout.width ||
          maskLayout.height != layout.height || maskLayout.pictures != layout.pictures) {
        reason = mask.dosName + " is not a sheet of " + Str(layout.pictures) + " masks of " + Str(layout.width) +
                 " x " + Str(layout.height);
        return SpriteBasic::Failed;
      }
    }
    TileForm form = TileForm::ByElement;
    if (!paletteFor(request.screen) ||
        !SheetProgram(request.dialect, loaded, layout, request.masks ? &mask : nullptr, request.at ? request.x : 5,
                      request.at ? request.y : 5, request.screen, program, reason, palette, &form))
      return SpriteBasic::Failed;
    if (form == TileForm::ThroughPage || form == TileForm::KeptOnPage) {
      const uint64_t stride = 2ull * layout.elements;
      if (!AddPageFiles(files[0], image, layout.pictures, stride, beside, reason) ||
          (request.masks && !AddPageFiles(*request.masks, maskImage, layout.pictures, stride, beside, reason)))
        return SpriteBasic::Failed;
    }
    return SpriteBasic::Written;
  }
  if (!request.masks) return SpriteBasic::NotMine;
  const int x = request.at ? request.x : std::max(0, (640 - int(image.width)) / 2);
  const int y = request.at ? request.y : std::max(0, (ScreenLines(screen) - int(image.height)) / 2);
  if (!paletteFor(request.screen) ||
      !SpriteProgram(request.dialect, loaded, mask, x, y, request.screen, program, reason, palette))
    return SpriteBasic::Failed;
  if (page && (!AddPageFiles(files[0], image, 1, 0, beside, reason) ||
               !AddPageFiles(*request.masks, maskImage, 1, 0, beside, reason)))
    return SpriteBasic::Failed;
  return SpriteBasic::Written;
}
