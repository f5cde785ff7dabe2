#include "toolbox/basic/sprite_programs.h"

#include <algorithm>
#include <vector>

#include "formats/image_file.h"
#include "formats/memory_image.h"

namespace {

constexpr int kTileGap = 3;
// PC-BASIC's array memory: arrays of 59,204 bytes in all were measured to work, 59,844 not.
constexpr uint64_t kPcBasicArrayBytes = 59204;
constexpr std::string_view kWaitForKey = "K$ = INPUT$(1)";
constexpr std::string_view kSubroutineMark = "@SUB@";

int ScreenLines(int screen) { return screen == 12 ? 480 : 350; }

// Program lines: numbered 10, 20, ... for the dialects that need numbers; the lines of a
// subroutine follow the main part, and "@SUB@" in the main part becomes its first number.
class Listing {
 public:
  explicit Listing(BasicDialect dialect) : numbered_(dialect != BasicDialect::QBasic) {}
  void Add(std::string line) { main_.push_back(std::move(line)); }
  void AddToSubroutine(std::string line) { subroutine_.push_back(std::move(line)); }
  std::string Text() const {
    std::string out;
    const std::string first = std::to_string(10 * (main_.size() + 1));
    int n = 0;
    auto emit = [&](std::string line) {
      for (size_t at; (at = line.find(kSubroutineMark)) != std::string::npos;)
        line.replace(at, kSubroutineMark.size(), numbered_ ? first : "ReadFile");
      out += numbered_ ? std::to_string(n += 10) + " " + line : line;
      out += "\r\n";
    };
    for (const std::string& line : main_) emit(line);
    if (!subroutine_.empty() && !numbered_) out += "ReadFile:\r\n";
    for (const std::string& line : subroutine_) emit(line);
    return out;
  }

 private:
  bool numbered_;
  std::vector<std::string> main_, subroutine_;
};

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }
std::string Str(uint64_t n) { return std::to_string(n); }

uint64_t Elements(const LoadedArray& a) { return (a.bytes + 1) / 2; }

// PC-BASIC cannot BLOAD into an array: the file is read in 128-byte records (its longest by
// default). The data start at byte 8, so elements 0 to 59 come from the first record, and after
// it each record gives the high byte of the element begun at the end of the one before and 63
// whole elements. `file` is a string expression, `count` the number of elements.
void AddRecordReader(std::vector<std::string>& out, const std::string& array, const std::string& file,
                     const std::string& count) {
  const std::string a = array + "%";
  out.push_back("OPEN \"R\", #1, " + file + ", 128: FIELD #1, 128 AS R$: GET #1");
  out.push_back((count == "N%" ? "" : "N% = " + count + ": ") + "E% = 60: IF N% < E% THEN E% = N%");
  out.push_back("FOR Q% = 0 TO E% - 1: " + a + "(Q%) = CVI(MID$(R$, 2 * Q% + 8, 2)): NEXT Q%");
  out.push_back("K% = E%: C$ = RIGHT$(R$, 1)");
  out.push_back("WHILE K% < N%");
  out.push_back("GET #1: " + a + "(K%) = CVI(C$ + LEFT$(R$, 1)): K% = K% + 1");
  out.push_back("E% = 63: IF N% - K% < E% THEN E% = N% - K%");
  out.push_back("FOR Q% = 0 TO E% - 1: " + a + "(K% + Q%) = CVI(MID$(R$, 2 * Q% + 2, 2)): NEXT Q%");
  out.push_back("K% = K% + E%: C$ = RIGHT$(R$, 1)");
  out.push_back("WEND");
  out.push_back("CLOSE #1");
}

// The lines that load a whole file into array%(), DIMmed before.
void AddLoad(BasicDialect dialect, Listing& listing, const std::string& array, const LoadedArray& file) {
  const std::string first = array + "%(0)";
  switch (dialect) {
    case BasicDialect::QBasic:
      listing.Add("DEF SEG = VARSEG(" + first + "): BLOAD " + Quoted(file.dosName) + ", VARPTR(" + first +
                  "): DEF SEG");
      return;
    case BasicDialect::GwBasic:
      listing.Add("DEF SEG: BLOAD " + Quoted(file.dosName) + ", VARPTR(" + first + ")");
      return;
    case BasicDialect::PcBasic: {
      std::vector<std::string> lines;
      AddRecordReader(lines, array, Quoted(file.dosName), Str(Elements(file)));
      for (std::string& line : lines) listing.Add(std::move(line));
      return;
    }
  }
}

// QBasic: integers by default, and arrays outside the 64 KB data segment ('$DYNAMIC), so that
// one may take up to 64 KB.
void AddIntegerArrays(BasicDialect dialect, Listing& listing) {
  if (dialect != BasicDialect::QBasic) return;
  listing.Add("DEFINT A-Z");
  listing.Add("'$DYNAMIC");
}

bool FitsPcBasic(BasicDialect dialect, uint64_t arrayBytes, std::string& reason) {
  if (dialect != BasicDialect::PcBasic || arrayBytes <= kPcBasicArrayBytes) return true;
  reason = "the program's arrays take " + std::to_string(arrayBytes) +
           " bytes, PC-BASIC holds about 60,000 (59,204 measured to work)";
  return false;
}

bool CheckScreen(BasicDialect dialect, int screen, std::string& reason) {
  if (screen != 9 && screen != 12) {
    reason = "the programs set SCREEN 9 or SCREEN 12";
    return false;
  }
  if (screen == 12 && dialect != BasicDialect::QBasic) {
    reason = "GW-BASIC and PC-BASIC have no SCREEN 12 (640x480): use SCREEN 9 or the qbasic dialect";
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

void AddStripes(Listing& listing, int screen) {
  listing.Add("FOR X% = 0 TO 639 STEP " + Str(kStripeWidth) + ": LINE (X%, 0)-(X% + " + Str(kStripeWidth - 1) +
              ", " + Str(uint64_t(ScreenLines(screen) - 1)) + "), (X% \\ " + Str(kStripeWidth) +
              ") MOD 16, BF: NEXT X%");
}

void AddEnd(Listing& listing) {
  listing.Add(std::string(kWaitForKey));
  listing.Add("SCREEN 0: WIDTH 80: END");
}

}  // namespace

bool SpriteProgram(BasicDialect dialect, const LoadedArray& sprite, const LoadedArray& mask, int x, int y,
                   int screen, std::string& program, std::string& reason) {
  if (!CheckScreen(dialect, screen, reason) || !Fits(sprite, x, y, screen, reason)) return false;
  if (mask.width != sprite.width || mask.height != sprite.height) {
    reason = "the mask " + mask.dosName + " is " + Str(mask.width) + " x " + Str(mask.height) + ", the sprite " +
             sprite.dosName + " " + Str(sprite.width) + " x " + Str(sprite.height);
    return false;
  }
  if (!FitsPcBasic(dialect, 2 * (Elements(sprite) + Elements(mask)), reason)) return false;
  Listing listing(dialect);
  listing.Add("REM " + sprite.dosName + " drawn through its mask " + mask.dosName + " over stripes");
  AddIntegerArrays(dialect, listing);
  listing.Add("DIM S%(" + Str(Elements(sprite) - 1) + "), M%(" + Str(Elements(mask) - 1) + ")");
  AddLoad(dialect, listing, "S", sprite);
  AddLoad(dialect, listing, "M", mask);
  listing.Add("SCREEN " + Str(uint64_t(screen)) + ": CLS");
  AddStripes(listing, screen);
  const std::string at = "(" + Str(uint64_t(x)) + ", " + Str(uint64_t(y)) + ")";
  listing.Add("PUT " + at + ", M%, AND: PUT " + at + ", S%, OR");
  AddEnd(listing);
  program = listing.Text();
  return true;
}

bool SheetProgram(BasicDialect dialect, const LoadedArray& sheet, const SheetLayout& layout, const LoadedArray* masks,
                  int left, int top, int screen, std::string& program, std::string& reason) {
  if (!CheckScreen(dialect, screen, reason)) return false;
  LoadedArray tile{sheet.dosName + "'s tile", layout.width, layout.height, 2ull * layout.elements};
  if (!Fits(tile, left, top, screen, reason)) return false;
  const int lines = ScreenLines(screen);
  const uint32_t across = std::max(1u, uint32_t((640 - left + kTileGap) / int(layout.width + kTileGap)));
  const uint32_t down = std::max(1u, uint32_t((lines - top + kTileGap) / int(layout.height + kTileGap)));
  const uint32_t perPage = across * down;
  const std::string n = Str(layout.elements);
  const bool whole = dialect != BasicDialect::QBasic;  // PUT takes a whole array: copy the tile out

  const uint64_t tileBytes = 2ull * layout.elements * (masks ? 2 : 1);
  if (!FitsPcBasic(dialect, 2 * (Elements(sheet) + (masks ? Elements(*masks) : 0)) + tileBytes, reason)) return false;
  Listing listing(dialect);
  listing.Add("REM every tile of " + sheet.dosName + (masks ? ", through its masks " + masks->dosName : "") +
              ": " + Str(layout.pictures) + " tiles of " + Str(layout.width) + " x " + Str(layout.height) + ", " +
              n + " elements each");
  AddIntegerArrays(dialect, listing);
  std::string dims = "DIM A%(" + Str(Elements(sheet) - 1) + ")";
  if (masks) dims += ", B%(" + Str(Elements(*masks) - 1) + ")";
  if (whole) dims += ", T%(" + Str(layout.elements - 1) + ")" + (masks ? ", U%(" + Str(layout.elements - 1) + ")" : "");
  listing.Add(dims);
  AddLoad(dialect, listing, "A", sheet);
  if (masks) AddLoad(dialect, listing, "B", *masks);
  listing.Add("SCREEN " + Str(uint64_t(screen)));
  for (uint32_t first = 0; first < layout.pictures; first += perPage) {
    if (first > 0) listing.Add(std::string(kWaitForKey));
    listing.Add("CLS");
    if (masks) AddStripes(listing, screen);
    const uint32_t last = std::min(layout.pictures, first + perPage) - 1;
    listing.Add("FOR K% = " + Str(first) + " TO " + Str(last));
    listing.Add((first ? "P% = K% - " + Str(first) : std::string("P% = K%")) + ": X% = " + Str(uint64_t(left)) + " + (P% MOD " + Str(across) + ") * " +
                Str(layout.width + kTileGap) + ": Y% = " + Str(uint64_t(top)) + " + (P% \\ " + Str(across) + ") * " +
                Str(layout.height + kTileGap));
    if (whole) {
      std::string copy = "FOR Q% = 0 TO " + Str(layout.elements - 1) + ": T%(Q%) = A%(K% * " + n + " + Q%)";
      if (masks) copy += ": U%(Q%) = B%(K% * " + n + " + Q%)";
      listing.Add(copy + ": NEXT Q%");
      listing.Add(masks ? "PUT (X%, Y%), U%, AND: PUT (X%, Y%), T%, OR" : "PUT (X%, Y%), T%, PSET");
    } else {
      listing.Add(masks ? "PUT (X%, Y%), B%(K% * " + n + "), AND: PUT (X%, Y%), A%(K% * " + n + "), OR"
                        : "PUT (X%, Y%), A%(K% * " + n + "), PSET");
    }
    listing.Add("NEXT K%");
  }
  AddEnd(listing);
  program = listing.Text();
  return true;
}

bool StripsProgram(BasicDialect dialect, std::span<const LoadedArray> strips, int screen, std::string& program,
                   std::string& reason) {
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
  Listing listing(dialect);
  listing.Add("REM a full screen from " + Str(strips.size()) + " strips, " + strips.front().dosName + " at the top");
  AddIntegerArrays(dialect, listing);
  listing.Add("DIM A%(" + Str(largest - 1) + ")");
  listing.Add("SCREEN " + Str(uint64_t(screen)) + ": CLS");
  y = 0;
  for (const LoadedArray& s : strips) {
    const std::string put = "PUT (0, " + Str(uint64_t(y)) + "), A%, PSET";
    if (dialect == BasicDialect::PcBasic) {
      listing.Add("F$ = " + Quoted(s.dosName) + ": N% = " + Str(Elements(s)) + ": GOSUB " +
                  std::string(kSubroutineMark) + ": " + put);
    } else {
      AddLoad(dialect, listing, "A", s);
      listing.Add(put);
    }
    y += int(s.height);
  }
  AddEnd(listing);
  if (dialect == BasicDialect::PcBasic) {
    std::vector<std::string> lines;
    AddRecordReader(lines, "A", "F$", "N%");
    lines.push_back("RETURN");
    for (std::string& line : lines) listing.AddToSubroutine(std::move(line));
  }
  program = listing.Text();
  return true;
}

bool PlanesProgram(BasicDialect dialect, std::span<const std::string> planeFiles, int screen, std::string& program,
                   std::string& reason) {
  if (!CheckScreen(dialect, screen, reason)) return false;
  if (planeFiles.size() != 4) {
    reason = "a screen has four planes, " + Str(planeFiles.size()) + " files were given";
    return false;
  }
  Listing listing(dialect);
  listing.Add("REM a full screen from its four planes, each BLOADed into display memory with the map mask set");
  listing.Add("SCREEN " + Str(uint64_t(screen)) + ": CLS");
  listing.Add("DEF SEG = &HA000");
  for (int p = 0; p < 4; ++p)
    listing.Add("OUT &H3C4, 2: OUT &H3C5, " + Str(1u << p) + ": BLOAD " + Quoted(planeFiles[size_t(p)]) + ", 0");
  listing.Add("OUT &H3C4, 2: OUT &H3C5, 15: DEF SEG");
  AddEnd(listing);
  program = listing.Text();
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
  // A full screen of 350 or 480 lines names its own screen unless --screen says otherwise.
  const auto screenOfLines = [&](uint64_t lines) {
    if (!request.screenGiven && (lines == 350 || lines == 480)) screen = lines == 350 ? 9 : 12;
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
