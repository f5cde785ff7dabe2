// The program that plays a sheet's tiles as the frames of an animation, in a loop, each shown for
// its delay, until a key is pressed. The delays (hundredths of a second) are DATA lines of the
// program; the frame shown is timed by TIMER from the moment it is PUT.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/screen_colours.h"
#include "formats/screen_palette.h"
#include "formats/sheet.h"
#include "toolbox/basic/dialects.h"
#include "toolbox/basic/sprite_programs.h"

struct AnimationRequest {
  BasicDialect dialect = BasicDialect::QBasic;
  LoadedArray sheet;
  SheetLayout layout;
  std::vector<uint16_t> delays;  // one a tile
  int screen = 9;
  int x = 0, y = 0;  // the frames' top-left corner
  std::optional<ScreenPalette> palette;  // the sheet's own, for `screen`
  // SCREEN 1 and 13 (qvl sheet --screen N of an animation's frames): the colours its file gives,
  // set as for a picture of the screen. The frames of SCREEN 1, 2, 7, 8 and 13 are arrays of that
  // screen's layout.
  std::optional<ScreenColours> colours;
};

// `screen` is any of formats/screen_arrays.h.
// False, with the reason, when the dialect lacks the screen, the frames do not fit it, the delays
// are not one a tile, or the arrays take more than the dialect holds.
// The sheet's DOS name goes to `throughPage` when its frames load through the hidden page (its
// plane files are to be written beside it).
bool AnimationProgram(const AnimationRequest& request, std::string& program, std::string& reason,
                      std::vector<std::string>* throughPage = nullptr);
