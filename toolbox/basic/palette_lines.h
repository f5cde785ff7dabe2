// The lines that give a program the picture's own palette: set once the screen is on and
// before the first PUT, so the picture appears in its colours; the default put back at the
// end (PALETTE without arguments), so the screen the program leaves shows its usual colours.
#pragma once

#include "formats/screen_palette.h"
#include "toolbox/basic/program.h"

// DIM of the dialect's PALETTE USING array, its 16 values (PaletteStatementValue), PALETTE USING.
void AddPaletteLines(BasicProgram& program, const ScreenPalette& palette);

// PALETTE USING of the array AddPaletteLines fills: again after a SCREEN statement, which puts
// the default palette back even when it only chooses a page.
std::string PaletteUsing(const Dialect& dialect);

// The statement that puts the default palette back.
inline constexpr const char* kDefaultPaletteStatement = "PALETTE";
