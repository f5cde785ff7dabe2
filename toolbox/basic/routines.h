// Loader routines to merge into a program of one's own: the lines that load one image file (a
// picture, a sprite and its mask, or a sheet of tiles with or without their masks), so that a
// program takes a background, sprites and tiles from several files, one routine each, without
// any of them being edited.
//
// QBasic: a SUB that takes the arrays to fill (CALL LoadNAME(NAME())), placed after the program's
// own lines. GW-BASIC and PC-BASIC: a block of lines from a first line number the program leaves
// free (MERGE adds it), entered once with GOSUB; every variable it uses begins with the prefix,
// so blocks of several files and the program's own variables never meet. A sheet's tiles each go
// into an array of its own (PREFIX0%, PREFIX1%, ...: GET from the hidden page where the dialect
// loads through it, else copied out of the sheet once), and its block has a second entry that
// PUTs tile PREFIXK% at (PREFIXX%, PREFIXY%).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "formats/sheet.h"
#include "toolbox/basic/dialects.h"
#include "toolbox/basic/sprite_programs.h"

struct RoutineRequest {
  BasicDialect dialect = BasicDialect::QBasic;
  std::string prefix;          // the arrays' and variables' first letters (QBasic: the SUB's name)
  int firstLine = 0, lastLine = 0;  // the block's line numbers, where the dialect has them
  LoadedArray picture;              // a picture, a sprite or a sheet
  std::optional<LoadedArray> mask;  // its mask, or the sheet's masks
  std::optional<SheetLayout> layout;  // a sheet's tiles
  // The screen the program draws on: the pictures come through the hidden page only on SCREEN 9
  // (the arrays of SCREEN 1, 2, 7, 8 and 13 are loaded as they are).
  int screen = 9;
};

// Whether `prefix` can begin the routine's names: 1 to 6 letters and digits, a letter first, not
// FN (which names functions). The reason otherwise.
bool RoutinePrefixOk(const std::string& prefix, std::string& reason);

// The prefix a file's DOS name suggests: its letters and digits before the dot, at most six, with
// a letter first.
std::string RoutinePrefixOf(const std::string& dosName);

// The routine's lines (CR LF). False, with the reason, when the lines do not fit between the first
// and the last line number, the prefix cannot be used, a mask differs in size, or the arrays take
// more than the dialect holds.
// The DOS names of the files loaded through the hidden page go to `throughPage` (their plane
// files are to be written beside them).
bool RoutineProgram(const RoutineRequest& request, std::string& text, std::string& reason,
                    std::vector<std::string>* throughPage = nullptr);
