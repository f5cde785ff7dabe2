#include "toolbox/basic/example_game.h"

#include <algorithm>

#include "formats/basic_screens.h"
#include "toolbox/basic/game_loads.h"
#include "toolbox/basic/loaders.h"
#include "toolbox/basic/page_files.h"
#include "toolbox/basic/program.h"

namespace {

constexpr int kSprites = 2;
// Where the sprites start (from the top-left and the bottom-right corner) and how far they move
// a frame, in pixels.
constexpr int kStartX = 40, kStartY = 30;
constexpr int kStepX[kSprites] = {4, -3}, kStepY[kSprites] = {3, -2};
// The frame time: one tick of the PC's clock (18.2 a second), the finest TIMER counts on DOS.
constexpr const char* kFrameTime = "1 / 18";
constexpr int kEscape = 27, kUp = 72, kDown = 80, kLeft = 75, kRight = 77;

std::string Str(long long n) { return std::to_string(n); }
uint64_t Elements(const LoadedArray& a) { return (a.bytes + 1) / 2; }

std::string Hex(unsigned n) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  do text.insert(text.begin(), digits[n % 16]), n /= 16;
  while (n);
  return "&H" + text;
}

// The arrays of sprite s (1 or 2): its picture, its mask and what it covers on page p.
struct SpriteNames {
  std::string picture, mask;
  std::string under[kGamePages];
};

std::string At(int s) { return "(X%(" + Str(s) + "), Y%(" + Str(s) + "))"; }
std::string Saved(int s, int p) { return "(OX%(" + Str(s) + ", " + Str(p) + "), OY%(" + Str(s) + ", " + Str(p) + "))"; }

// The background under sprite s at its place, into its array of page p.
std::string SaveUnder(int s, int p, const LoadedArray& sprite, const SpriteNames& names) {
  const std::string x = Str(s), y = Str(s);
  return "GET " + At(s) + "-(X%(" + x + ") + " + Str(sprite.width - 1) + ", Y%(" + y + ") + " +
         Str(sprite.height - 1) + "), " + names.under[p];
}

// The SCREEN statement that draws on `active` while `visible` shows.
std::string Pages(int active, int visible) {
  return "SCREEN " + Str(kPageScreen) + ", , " + Str(active) + ", " + Str(visible);
}

void AddBackground(BasicProgram& program, const ExampleGameRequest& r, int page) {
  if (!r.planeFiles.empty()) {
    // PC-BASIC's BLOAD writes into the segment the file records (A000h, qvl screen's planes) at
    // the offset given, whatever DEF SEG says: the second page is that segment's offset 8000h.
    program.Line("DEF SEG = &HA000");
    const std::string offset = Hex(page ? unsigned(kHiddenPageSegment - kVisiblePageSegment) << 4 : 0u);
    for (int p = 0; p < 4; ++p)
      program.Line("OUT &H3C4, 2: OUT &H3C5, " + Str(1 << p) + ": BLOAD " + Quoted(r.planeFiles[size_t(p)]) + ", " +
                   offset);
    program.Line("OUT &H3C4, 2: OUT &H3C5, 15: DEF SEG");
  } else {
    program.Line("PUT (" + Str(r.x) + ", " + Str(r.y) + "), B%, PSET");
  }
}

}  // namespace

bool ExampleGameProgram(const ExampleGameRequest& r, std::string& text, std::string& reason,
                        std::vector<std::string>* throughPage) {
  const Dialect& d = DialectOf(r.dialect);
  const BasicScreen& screen = BasicScreenNumbered(kPageScreen);
  if (!d.HasScreen(kPageScreen)) {
    reason = NoSuchScreen(screen);
    return false;
  }
  if (r.sprites.empty() || r.sprites.size() > size_t(kSprites)) {
    reason = "the example moves one or two sprites, each with its mask";
    return false;
  }
  if (r.planeFiles.empty() == r.picture.dosName.empty() || (!r.planeFiles.empty() && r.planeFiles.size() != 4)) {
    reason = "the background is a picture or the four planes of a full screen";
    return false;
  }
  for (const GameSprite& s : r.sprites) {
    if (s.mask.width != s.picture.width || s.mask.height != s.picture.height) {
      reason = "the mask " + s.mask.dosName + " is " + Str(s.mask.width) + " x " + Str(s.mask.height) +
               ", the sprite " + s.picture.dosName + " " + Str(s.picture.width) + " x " + Str(s.picture.height);
      return false;
    }
    if (s.picture.width > uint32_t(screen.width) || s.picture.height > uint32_t(screen.height)) {
      reason = s.picture.dosName + " (" + Str(s.picture.width) + " x " + Str(s.picture.height) +
               ") is larger than SCREEN 9";
      return false;
    }
  }
  if (r.planeFiles.empty() && (r.x < 0 || r.y < 0 || r.x + int64_t(r.picture.width) > screen.width ||
                               r.y + int64_t(r.picture.height) > screen.height)) {
    reason = r.picture.dosName + " at " + Str(r.x) + "," + Str(r.y) + " does not fit SCREEN 9 (640x350)";
    return false;
  }
  // The sprite each of the two moving ones shows.
  const GameSprite* shown[kSprites] = {&r.sprites[0], &r.sprites.back()};
  uint64_t arrayBytes = r.planeFiles.empty() ? 2 * Elements(r.picture) : 0;
  for (const GameSprite& s : r.sprites) arrayBytes += 2 * (Elements(s.picture) + Elements(s.mask));
  for (const GameSprite* s : shown) arrayBytes += 2 * kGamePages * Elements(s->picture);
  if (d.arrayMemory != 0 && arrayBytes > d.arrayMemory) {
    reason = "the program's arrays take " + Str(int64_t(arrayBytes)) + " bytes, " + std::string(d.title) + " holds " +
             std::string(d.arrayMemoryNote);
    return false;
  }

  SpriteNames names[kSprites];
  for (int s = 0; s < kSprites; ++s) {
    const int own = s == 1 && r.sprites.size() == 2 ? 2 : 1;
    names[s].picture = "S" + Str(own) + "%";
    names[s].mask = "M" + Str(own) + "%";
    for (int p = 0; p < kGamePages; ++p) names[s].under[p] = "U" + Str(s + 1) + Str(p) + "%";
  }
  const auto target = BasicProgram::Target;
  BasicProgram program(d);
  const std::string background =
      r.planeFiles.empty() ? r.picture.dosName : r.planeFiles.front() + " to " + r.planeFiles.back();
  std::string sprites = r.sprites[0].picture.dosName;
  if (r.sprites.size() == 2) sprites += " and " + r.sprites[1].picture.dosName;
  program.Remark("A game's loop on SCREEN 9: " + background + " behind " + sprites + ", through their masks.");
  program.Remark("Two pages: each frame is drawn on the page not shown, then shown; the background under");
  program.Remark("a sprite is saved before it is drawn and put back before it moves. Arrow keys, Esc ends.");
  if (d.dynamicArrays) program.Statements({"DEFINT A-Z", "'$DYNAMIC"});
  std::string dims;
  for (size_t k = 0; k < r.sprites.size(); ++k)
    dims += std::string(k ? ", " : "DIM ") + "S" + Str(int(k + 1)) + "%(" +
            Str(int64_t(Elements(r.sprites[k].picture)) - 1) +
            "), M" + Str(int(k + 1)) + "%(" + Str(int64_t(Elements(r.sprites[k].mask)) - 1) + ")";
  if (r.planeFiles.empty()) dims += ", B%(" + Str(int64_t(Elements(r.picture)) - 1) + ")";
  program.Line(dims);
  std::string under = "DIM ";
  for (int s = 0; s < kSprites; ++s)
    for (int p = 0; p < kGamePages; ++p)
      under += std::string(s || p ? ", " : "") + names[s].under[p] + "(" +
               Str(int64_t(Elements(shown[s]->picture)) - 1) + ")";
  program.Line(under);
  program.Line("DIM X%(2), Y%(2), DX%(2), DY%(2), XM%(2), YM%(2), OX%(2, 1), OY%(2, 1)");
  // Loading through the hidden page takes the screen set, and comes before the background is put
  // on that page.
  program.Line("SCREEN " + Str(kPageScreen));
  const auto load = [&](const std::string& array, const LoadedArray& file) {
    if (LoadsThroughPage(d, file, 1))
      LoadPicturesThroughPage(program, file, {array + "%"}, kFileVariable, throughPage);
    else
      LoadArray(program, array, file.dosName, Elements(file));
  };
  for (size_t k = 0; k < r.sprites.size(); ++k) {
    load("S" + Str(int(k + 1)), r.sprites[k].picture);
    load("M" + Str(int(k + 1)), r.sprites[k].mask);
  }
  if (r.planeFiles.empty()) load("B", r.picture);
  program.Remark("the background on both pages");
  for (int page = 0; page < kGamePages; ++page) {
    program.Line(Pages(page, 0) + ": CLS");
    AddBackground(program, r, page);
  }
  for (int s = 0; s < kSprites; ++s) {
    const LoadedArray& a = shown[s]->picture;
    const int xm = screen.width - int(a.width), ym = screen.height - int(a.height);
    const int x = s == 0 ? std::min(kStartX, xm) : std::max(0, xm - kStartX);
    const int y = s == 0 ? std::min(kStartY, ym) : std::max(0, ym - kStartY);
    const std::string n = Str(s + 1);
    program.Line("X%(" + n + ") = " + Str(x) + ": Y%(" + n + ") = " + Str(y) + ": DX%(" + n + ") = " +
                 Str(kStepX[s]) + ": DY%(" + n + ") = " + Str(kStepY[s]) + ": XM%(" + n + ") = " + Str(xm) +
                 ": YM%(" + n + ") = " + Str(ym));
  }
  program.Remark("what each page shows under the sprites' first places");
  for (int page = kGamePages - 1; page >= 0; --page) {
    std::vector<std::string> saves = {Pages(page, 0)};
    for (int s = 0; s < kSprites; ++s) {
      saves.push_back(SaveUnder(s + 1, page, shown[s]->picture, names[s]));
      saves.push_back("OX%(" + Str(s + 1) + ", " + Str(page) + ") = X%(" + Str(s + 1) + ")");
      saves.push_back("OY%(" + Str(s + 1) + ", " + Str(page) + ") = Y%(" + Str(s + 1) + ")");
    }
    program.Line(JoinStatements(saves));
  }
  program.Line(Pages(1, 0) + ": FT! = " + kFrameTime + ": T0! = TIMER: E% = 0");
  // One pass draws page 1 and then page 0, each with the arrays of its own page.
  for (int page = 1; page >= 0; --page) {
    if (page == 1) program.Label("Frame");
    program.Remark("page " + Str(page) + " is drawn while page " + Str(1 - page) + " shows");
    program.Line("GOSUB " + target("Move"));
    program.Line("PUT " + Saved(2, page) + ", " + names[1].under[page] + ", PSET: PUT " + Saved(1, page) + ", " +
                 names[0].under[page] + ", PSET");
    for (int s = 0; s < kSprites; ++s) {
      const std::string n = Str(s + 1);
      program.Line(SaveUnder(s + 1, page, shown[s]->picture, names[s]) + ": PUT " + At(s + 1) + ", " + names[s].mask +
                   ", AND: PUT " + At(s + 1) + ", " + names[s].picture + ", OR: OX%(" + n + ", " + Str(page) +
                   ") = X%(" + n + "): OY%(" + n + ", " + Str(page) + ") = Y%(" + n + ")");
    }
    program.Line(Pages(1 - page, page));
    program.Line("GOSUB " + target("Pace"));
    program.Line(page == 1 ? "IF E% THEN " + target("Done") : "IF E% = 0 THEN " + target("Frame"));
  }
  program.Label("Done");
  program.Line(Pages(0, 0) + ": SCREEN 0: WIDTH 80: END");
  program.Label("Move");
  program.Remark("each sprite a step on, turning back at the screen's edges");
  program.Line("FOR I% = 1 TO 2: X%(I%) = X%(I%) + DX%(I%): Y%(I%) = Y%(I%) + DY%(I%)");
  program.Line("IF X%(I%) < 0 THEN X%(I%) = 0: DX%(I%) = -DX%(I%)");
  program.Line("IF X%(I%) > XM%(I%) THEN X%(I%) = XM%(I%): DX%(I%) = -DX%(I%)");
  program.Line("IF Y%(I%) < 0 THEN Y%(I%) = 0: DY%(I%) = -DY%(I%)");
  program.Line("IF Y%(I%) > YM%(I%) THEN Y%(I%) = YM%(I%): DY%(I%) = -DY%(I%)");
  program.Line("NEXT I%: RETURN");
  program.Label("Pace");
  program.Remark("the keys, then the rest of the frame's time (TIMER starts again at midnight)");
  program.Line("K$ = INKEY$: IF K$ = CHR$(" + Str(kEscape) + ") THEN E% = 1");
  program.Line("IF LEN(K$) = 2 THEN C% = ASC(RIGHT$(K$, 1)) ELSE C% = 0");
  program.Line("IF C% = " + Str(kUp) + " THEN DY%(1) = -ABS(DY%(1))");
  program.Line("IF C% = " + Str(kDown) + " THEN DY%(1) = ABS(DY%(1))");
  program.Line("IF C% = " + Str(kLeft) + " THEN DX%(1) = -ABS(DX%(1))");
  program.Line("IF C% = " + Str(kRight) + " THEN DX%(1) = ABS(DX%(1))");
  program.Line("WHILE TIMER - T0! < FT! AND TIMER >= T0!: WEND");
  program.Line("T0! = TIMER: RETURN");
  text = program.Text();
  return true;
}
