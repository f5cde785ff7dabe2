// The program that shows one image file of a packed screen (SCREEN 1, 2 or 13: qvl prep --screen N)
// and waits for a key. The array is one picture of at most 64,004 bytes (a full SCREEN 13), which
// every dialect that has the screen holds whole: BLOADed where the dialect's BLOAD fills an array,
// else read in records (loaders.h). SCREEN 1 sets its CGA palette and background with COLOR;
// SCREEN 13 with colours of the picture's own sets the 256 with PALETTE from DATA lines, and the
// end of the program (SCREEN 0) puts the default ones back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "formats/screen_colours.h"
#include "toolbox/basic/dialects.h"

struct PackedPictureRequest {
  BasicDialect dialect = BasicDialect::QBasic;
  std::string dosName;
  int screen = 13;  // 1, 2 or 13, a screen the dialect has
  uint32_t width = 0, height = 0;
  uint32_t length = 0;  // the header's Length
  int x = 0, y = 0;
  std::optional<ScreenColours> colours;  // SCREEN 1 and 13; none: the screen's defaults
};

// The whole program, lines ended by CR LF.
std::string PackedPictureProgram(const PackedPictureRequest& request);

// A sprite of one of these screens or of SCREEN 7 or 8 (qvl sprite --screen N) drawn through its
// mask over vertical stripes 3 pixels wide, the stripe at x in attribute (x \ 3) MOD the screen's
// colours (16 at most): PUT mask, AND then PUT sprite, OR. Both arrays are held whole; the screen's
// colours are set as for its picture.
struct ScreenSpriteRequest {
  BasicDialect dialect = BasicDialect::QBasic;
  int screen = 7;  // 1, 2, 7, 8 or 13, a screen the dialect has
  std::string sprite, mask;  // DOS names
  uint32_t width = 0, height = 0;
  uint32_t length = 0;  // the header's Length of each
  int x = 0, y = 0;
  std::optional<ScreenColours> colours;
};
std::string ScreenSpriteProgram(const ScreenSpriteRequest& request);
