#include "toolbox/basic/screen_program.h"

#include <algorithm>
#include <vector>

#include "formats/screen_arrays.h"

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

}  // namespace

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
  program.Remark("For " + std::string(d.family) + ". A key ends the program.");
  TrapMissingFiles(program);
  std::vector<std::string> declarations;
  if (d.dynamicArrays && r.length > kStripBytes) declarations.push_back("'$DYNAMIC");
  declarations.push_back("DIM S%(" + Number(long(elements) - 1) + "), M%(" + Number(long(elements) - 1) + ")");
  program.Statements(declarations);
  LoadArray(program, "S", r.sprite, elements);
  LoadArray(program, "M", r.mask, elements);
  program.Line("SCREEN " + Number(r.screen) + ": CLS");
  SetColours(program, r.screen, r.colours, "sprite");
  program.Line("FOR X% = 0 TO " + Number(layout.screen.width - 1) + " STEP 3: LINE (X%, 0)-(X% + 2, " +
               Number(layout.screen.height - 1) + "), (X% \\ 3) MOD " + Number(std::min(layout.colours, 16)) +
               ", BF: NEXT X%");
  const std::string at = "(" + Number(r.x) + ", " + Number(r.y) + ")";
  const std::string s = d.putTakesElement ? "S%(0)" : "S%", m = d.putTakesElement ? "M%(0)" : "M%";
  program.Line("PUT " + at + ", " + m + ", AND: PUT " + at + ", " + s + ", OR");
  program.Statements({"K$ = INPUT$(1)", "SCREEN 0: WIDTH 80", "END"});
  AddColourData(program, r.screen, r.colours);
  AddMissingFileHandler(program);
  return program.Text();
}
