#include "toolbox/basic/sprite_programs.h"

#include <algorithm>
#include <vector>

#include "formats/basic_screens.h"
#include "formats/image_file.h"
#include "formats/memory_image.h"
#include "toolbox/basic/loaders.h"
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

void AddEnd(BasicProgram& program) {
  program.Line(std::string(kWaitForKey));
  program.Line("SCREEN 0: WIDTH 80: END");
}

}  // namespace

bool SpriteProgram(BasicDialect id, const LoadedArray& sprite, const LoadedArray& mask, int x, int y,
                   int screen, std::string& program, std::string& reason) {
  const Dialect& dialect = DialectOf(id);
  if (!CheckScreen(dialect, screen, reason) || !Fits(sprite, x, y, screen, reason)) return false;
  if (mask.width != sprite.width || mask.height != sprite.height) {
    reason = "the mask " + mask.dosName + " is " + Str(mask.width) + " x " + Str(mask.height) + ", the sprite " +
             sprite.dosName + " " + Str(sprite.width) + " x " + Str(sprite.height);
    return false;
  }
  if (!FitsArrayMemory(dialect, 2 * (Elements(sprite) + Elements(mask)), reason)) return false;
  BasicProgram basic(dialect);
  basic.Line("REM " + sprite.dosName + " drawn through its mask " + mask.dosName + " over stripes");
  AddIntegerArrays(basic);
  basic.Line("DIM S%(" + Str(Elements(sprite) - 1) + "), M%(" + Str(Elements(mask) - 1) + ")");
  LoadArray(basic, "S", sprite.dosName, Elements(sprite));
  LoadArray(basic, "M", mask.dosName, Elements(mask));
  basic.Line("SCREEN " + Str(uint64_t(screen)) + ": CLS");
  AddStripes(basic, screen);
  const std::string at = "(" + Str(uint64_t(x)) + ", " + Str(uint64_t(y)) + ")";
  basic.Line("PUT " + at + ", M%, AND: PUT " + at + ", S%, OR");
  AddEnd(basic);
  program = basic.Text();
  return true;
}

bool SheetProgram(BasicDialect id, const LoadedArray& sheet, const SheetLayout& layout, const LoadedArray* masks,
                  int left, int top, int screen, std::string& program, std::string& reason) {
  const Dialect& dialect = DialectOf(id);
  if (!CheckScreen(dialect, screen, reason)) return false;
  LoadedArray tile{sheet.dosName + "'s tile", layout.width, layout.height, 2ull * layout.elements};
  if (!Fits(tile, left, top, screen, reason)) return false;
  const int lines = ScreenLines(screen);
  const uint32_t across = std::max(1u, uint32_t((640 - left + kTileGap) / int(layout.width + kTileGap)));
  const uint32_t down = std::max(1u, uint32_t((lines - top + kTileGap) / int(layout.height + kTileGap)));
  const uint32_t perPage = across * down;
  const std::string n = Str(layout.elements);
  const bool whole = !dialect.putTakesElement;  // copy the tile out into an array of its own

  const uint64_t tileBytes = whole ? 2ull * layout.elements * (masks ? 2 : 1) : 0;
  const uint64_t sheetBytes = 2 * (Elements(sheet) + (masks ? Elements(*masks) : 0));
  if (!FitsArrayMemory(dialect, sheetBytes + tileBytes, reason)) return false;
  BasicProgram basic(dialect);
  basic.Line("REM every tile of " + sheet.dosName + (masks ? ", through its masks " + masks->dosName : "") +
            ": " + Str(layout.pictures) + " tiles of " + Str(layout.width) + " x " + Str(layout.height) + ", " +
            n + " elements each");
  AddIntegerArrays(basic);
  std::string dims = "DIM A%(" + Str(Elements(sheet) - 1) + ")";
  if (masks) dims += ", B%(" + Str(Elements(*masks) - 1) + ")";
  if (whole) dims += ", T%(" + Str(layout.elements - 1) + ")" + (masks ? ", U%(" + Str(layout.elements - 1) + ")" : "");
  basic.Line(dims);
  LoadArray(basic, "A", sheet.dosName, Elements(sheet));
  if (masks) LoadArray(basic, "B", masks->dosName, Elements(*masks));
  basic.Line("SCREEN " + Str(uint64_t(screen)));
  for (uint32_t first = 0; first < layout.pictures; first += perPage) {
    if (first > 0) basic.Line(std::string(kWaitForKey));
    basic.Line("CLS");
    if (masks) AddStripes(basic, screen);
    const uint32_t last = std::min(layout.pictures, first + perPage) - 1;
    basic.Line("FOR K% = " + Str(first) + " TO " + Str(last));
    basic.Line((first ? "P% = K% - " + Str(first) : std::string("P% = K%")) + ": X% = " + Str(uint64_t(left)) +
               " + (P% MOD " + Str(across) + ") * " + Str(layout.width + kTileGap) + ": Y% = " +
               Str(uint64_t(top)) + " + (P% \\ " + Str(across) + ") * " + Str(layout.height + kTileGap));
    if (whole) {
      std::string copy = "FOR Q% = 0 TO " + Str(layout.elements - 1) + ": T%(Q%) = A%(K% * " + n + " + Q%)";
      if (masks) copy += ": U%(Q%) = B%(K% * " + n + " + Q%)";
      basic.Line(copy + ": NEXT Q%");
      basic.Line(masks ? "PUT (X%, Y%), U%, AND: PUT (X%, Y%), T%, OR" : "PUT (X%, Y%), T%, PSET");
    } else {
      basic.Line(masks ? "PUT (X%, Y%), B%(K% * " + n + "), AND: PUT (X%, Y%), A%(K% * " + n + "), OR"
                       : "PUT (X%, Y%), A%(K% * " + n + "), PSET");
    }
    basic.Line("NEXT K%");
  }
  AddEnd(basic);
  program = basic.Text();
  return true;
}

bool StripsProgram(BasicDialect id, std::span<const LoadedArray> strips, int screen, std::string& program,
                   std::string& reason) {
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
    largest = std::max(largest, Elements(s));
  }
  // One reading routine for all the strips where they are read in records.
  const bool readsRecords = dialect.fill == ArrayFill::Records;
  BasicProgram basic(dialect);
  basic.Line("REM a full screen from " + Str(strips.size()) + " strips, " + strips.front().dosName + " at the top");
  AddIntegerArrays(basic);
  basic.Line("DIM A%(" + Str(largest - 1) + ")");
  basic.Line("SCREEN " + Str(uint64_t(screen)) + ": CLS");
  y = 0;
  for (const LoadedArray& s : strips) {
    const std::string put = "PUT (0, " + Str(uint64_t(y)) + "), A%, PSET";
    if (readsRecords) {
      basic.Line("F$ = " + Quoted(s.dosName) + ": N% = " + Str(Elements(s)) + ": GOSUB " +
                 BasicProgram::Target("ReadFile") + ": " + put);
    } else {
      LoadArray(basic, "A", s.dosName, Elements(s));
      basic.Line(put);
    }
    y += int(s.height);
  }
  AddEnd(basic);
  if (readsRecords) {
    basic.Label("ReadFile");
    ReadRecordsIntoArray(basic, "A", "F$", "N%");
    basic.Line("RETURN");
  }
  program = basic.Text();
  return true;
}

bool PlanesProgram(BasicDialect id, std::span<const std::string> planeFiles, int screen, std::string& program,
                   std::string& reason) {
  const Dialect& dialect = DialectOf(id);
  if (!CheckScreen(dialect, screen, reason)) return false;
  if (planeFiles.size() != 4) {
    reason = "a screen has four planes, " + Str(planeFiles.size()) + " files were given";
    return false;
  }
  BasicProgram basic(dialect);
  basic.Line("REM a full screen from its four planes, each BLOADed into display memory with the map mask set");
  basic.Line("SCREEN " + Str(uint64_t(screen)) + ": CLS");
  basic.Line("DEF SEG = &HA000");
  for (int p = 0; p < 4; ++p)
    basic.Line("OUT &H3C4, 2: OUT &H3C5, " + Str(1u << p) + ": BLOAD " + Quoted(planeFiles[size_t(p)]) + ", 0");
  basic.Line("OUT &H3C4, 2: OUT &H3C5, 15: DEF SEG");
  AddEnd(basic);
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

}  // namespace

SpriteBasic WriteSpriteBasic(const SpriteBasicRequest& request, std::string& program, std::string& reason) {
  const std::vector<SpriteBasicFile>& files = request.files;
  if (files.empty()) return SpriteBasic::NotMine;
  auto done = [&](bool ok) { return ok ? SpriteBasic::Written : SpriteBasic::Failed; };
  int screen = request.screen;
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
    return done(PlanesProgram(request.dialect, names, screen, program, reason));
  }

  if (files.size() > 1) {
    std::vector<LoadedArray> strips;
    for (const SpriteBasicFile& f : files) {
      ImageFile image;
      LoadedArray loaded;
      if (!ReadArray(f, image, loaded, reason)) return SpriteBasic::Failed;
      strips.push_back(loaded);
    }
    uint64_t lines = 0;
    for (const LoadedArray& strip : strips) lines += strip.height;
    screenOfLines(lines);
    return done(StripsProgram(request.dialect, strips, screen, program, reason));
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
    return done(SheetProgram(request.dialect, loaded, layout, request.masks ? &mask : nullptr,
                             request.at ? request.x : 5, request.at ? request.y : 5, request.screen, program, reason));
  }
  if (!request.masks) return SpriteBasic::NotMine;
  const int x = request.at ? request.x : std::max(0, (640 - int(image.width)) / 2);
  const int y = request.at ? request.y : std::max(0, (ScreenLines(screen) - int(image.height)) / 2);
  return done(SpriteProgram(request.dialect, loaded, mask, x, y, request.screen, program, reason));
}
