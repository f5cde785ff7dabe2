#include "toolbox/basic/animation_program.h"

#include <algorithm>

#include "formats/basic_screens.h"
#include "formats/screen_arrays.h"
#include "toolbox/basic/game_loads.h"
#include "toolbox/basic/loaders.h"
#include "toolbox/basic/page_files.h"
#include "toolbox/basic/palette_lines.h"
#include "toolbox/basic/program.h"
#include "toolbox/basic/screen_program.h"

namespace {

std::string Str(long long n) { return std::to_string(n); }
uint64_t Elements(const LoadedArray& a) { return (a.bytes + 1) / 2; }

// Targets an ON ... GOSUB line holds: each "NNNNN, " in a line of at most 255 characters.
constexpr uint32_t kTargetsALine = 30;
// Delays a DATA line holds.
constexpr size_t kDelaysALine = 16;

std::string FrameArray(uint32_t k) { return "F" + Str(k) + "%"; }

}  // namespace

bool AnimationProgram(const AnimationRequest& r, std::string& text, std::string& reason,
                      std::vector<std::string>* throughPage) {
  const Dialect& d = DialectOf(r.dialect);
  const ScreenLayout* layout = ScreenLayoutNumbered(r.screen);
  if (!layout) {
    reason = "no SCREEN " + Str(r.screen);
    return false;
  }
  const BasicScreen* screen = &layout->screen;
  if (!d.HasScreen(r.screen)) {
    const BasicScreen* converters = ScreenNumbered(r.screen);
    reason = converters ? NoSuchScreen(*converters)
                        : std::string(d.title) + " has no SCREEN " + Str(r.screen) + ": use --dialect qbasic";
    return false;
  }
  const SheetLayout& l = r.layout;
  if (r.delays.size() != l.pictures) {
    reason = Str(int64_t(r.delays.size())) + " delays for " + Str(l.pictures) + " frames";
    return false;
  }
  if (r.x < 0 || r.y < 0 || r.x + int64_t(l.width) > screen->width || r.y + int64_t(l.height) > screen->height) {
    reason = "frames of " + Str(l.width) + " x " + Str(l.height) + " at " + Str(r.x) + "," + Str(r.y) +
             " do not fit SCREEN " + Str(r.screen) + " (" + Str(screen->width) + "x" + Str(screen->height) + ")";
    return false;
  }
  // A dialect whose PUT takes a whole array shows each frame from an array of its own: taken from
  // the hidden page with GET, or copied out of the sheet once before the loop (the sheet's array
  // then erased).
  const bool own = !d.putTakesElement;
  const bool page = r.screen == kPageScreen && LoadsThroughPage(d, r.sheet, l.pictures);
  const uint64_t peak = 2 * Elements(r.sheet) * (own && !page ? 2 : 1);
  if (d.arrayMemory != 0 && peak > d.arrayMemory) {
    reason = "the program's arrays take " + Str(int64_t(peak)) + " bytes while the frames are copied out, " +
             std::string(d.title) + " holds " + std::string(d.arrayMemoryNote) + " (give fewer frames)";
    return false;
  }
  const auto target = BasicProgram::Target;
  BasicProgram program(d);
  program.Remark(r.sheet.dosName + " as an animation: " + Str(l.pictures) + " frames of " + Str(l.width) + " x " +
                 Str(l.height) + " at (" + Str(r.x) + ", " + Str(r.y) + ") on SCREEN " + Str(r.screen) + ",");
  program.Remark("each shown for its delay (hundredths of a second, in the DATA lines), in a loop. A key ends it.");
  if (d.dynamicArrays) program.Statements({"DEFINT A-Z", "'$DYNAMIC"});
  if (page) {
    std::vector<std::string> frames, dims;
    for (uint32_t k = 0; k < l.pictures; ++k) {
      frames.push_back(FrameArray(k));
      dims.push_back(FrameArray(k) + "(" + Str(l.elements - 1) + ")");
    }
    program.Line("DIM D!(" + Str(l.pictures - 1) + ")");
    PackedItems(program, "DIM ", dims);
    program.Line("SCREEN " + Str(kPageScreen));
    LoadPicturesThroughPage(program, r.sheet, frames, kFileVariable, throughPage);
  } else {
    program.Line("DIM A%(" + Str(int64_t(Elements(r.sheet)) - 1) + "), D!(" + Str(l.pictures - 1) + ")");
    LoadArray(program, "A", r.sheet.dosName, Elements(r.sheet));
  }
  if (own && !page) {
    program.Remark("each frame into an array of its own: PUT takes a whole array");
    for (uint32_t k = 0; k < l.pictures; ++k)
      program.Line("DIM " + FrameArray(k) + "(" + Str(l.elements - 1) + "): FOR Q% = 0 TO " + Str(l.elements - 1) +
                   ": " + FrameArray(k) + "(Q%) = A%(" + Str(int64_t(k) * l.elements) + " + Q%): NEXT Q%");
    program.Line("ERASE A%");
  }
  program.Line("FOR K% = 0 TO " + Str(l.pictures - 1) + ": READ D!(K%): D!(K%) = D!(K%) / 100: NEXT K%");
  program.Line("SCREEN " + Str(r.screen) + ": CLS");
  if (r.palette) AddPaletteLines(program, *r.palette);
  SetScreenColours(program, r.screen, r.colours, "animation");
  program.Line("X% = " + Str(r.x) + ": Y% = " + Str(r.y) + ": K% = 0: K$ = \"\"");
  program.Label("Frame");
  if (own) {
    for (uint32_t first = 0; first < l.pictures; first += kTargetsALine) {
      // ON takes 0 to 255 (0 and those past its list go on to the next statement), so each line
      // is asked only of its own frames.
      const uint32_t last = std::min(l.pictures, first + kTargetsALine) - 1;
      std::string on = "IF K% >= " + Str(first) + " AND K% <= " + Str(last) + " THEN ON K% " +
                       (first ? "- " + Str(first - 1) : std::string("+ 1")) + " GOSUB ";
      for (uint32_t k = first; k <= last; ++k)
        on += (k > first ? ", " : "") + target("Put" + Str(k));
      program.Line(on);
    }
    program.Line("T0! = TIMER");
  } else {
    program.Line("PUT (X%, Y%), A%(K% * " + Str(l.elements) + "), PSET: T0! = TIMER");
  }
  program.Remark("the frame's delay, or a key (TIMER starts again at midnight)");
  program.Line("WHILE TIMER - T0! < D!(K%) AND TIMER >= T0! AND K$ = \"\": K$ = INKEY$: WEND");
  program.Line("K% = (K% + 1) MOD " + Str(l.pictures) + ": IF K$ = \"\" THEN " + target("Frame"));
  if (r.palette) program.Line(kDefaultPaletteStatement);
  program.Line("SCREEN 0: WIDTH 80: END");
  if (own)
    for (uint32_t k = 0; k < l.pictures; ++k) {
      program.Label("Put" + Str(k));
      program.Line("PUT (X%, Y%), " + FrameArray(k) + ", PSET: RETURN");
    }
  for (size_t first = 0; first < r.delays.size(); first += kDelaysALine) {
    std::string data = "DATA ";
    for (size_t k = first; k < std::min(r.delays.size(), first + kDelaysALine); ++k)
      data += (k > first ? ", " : "") + Str(r.delays[k]);
    program.Line(data);
  }
  // After the delays, which the first READ takes: the colours are read from their label on.
  AddScreenColourData(program, r.screen, r.colours);
  text = program.Text();
  return true;
}
