#include "toolbox/basic/palette_lines.h"

#include <string>
#include <vector>

namespace {

std::string PaletteArray(const Dialect& dialect) { return "PL" + std::string(dialect.paletteArray); }

}  // namespace

std::string PaletteUsing(const Dialect& dialect) { return "PALETTE USING " + PaletteArray(dialect) + "(0)"; }

void AddPaletteLines(BasicProgram& program, const ScreenPalette& palette) {
  const std::string array = PaletteArray(program.dialect());
  program.Remark(palette.screen == 12
                     ? "The picture's own palette: colours 0 to 15 as red + 256 * green + 65536 * blue (0 to 63 each)."
                     : "The picture's own palette: colours 0 to 15 as the EGA's colours 0 to 63.");
  program.Line("DIM " + array + "(15)");
  // Eight values a line keep a line well inside 255 characters.
  for (int first = 0; first < 16; first += 8) {
    std::vector<std::string> values;
    for (int n = first; n < first + 8; ++n)
      values.push_back(array + "(" + std::to_string(n) + ") = " + std::to_string(PaletteStatementValue(palette, n)));
    program.Line(JoinStatements(values));
  }
  program.Line(PaletteUsing(program.dialect()));
}
