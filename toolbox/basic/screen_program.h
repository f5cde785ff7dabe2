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
#include <vector>

#include "formats/screen_colours.h"
#include "formats/sheet.h"
#include "toolbox/basic/dialects.h"
#include "toolbox/basic/page_files.h"
#include "toolbox/basic/sprite_programs.h"

class BasicProgram;

// The lines that set a screen's colours for a picture, sprite, sheet or animation (`what`, in the
// remark): SCREEN 1's COLOR background, palette; SCREEN 13's own 256 colours with PALETTE from the
// DATA lines AddScreenColourData adds at the end of the program (nothing for the default ones).
void SetScreenColours(BasicProgram& program, int screen, const std::optional<ScreenColours>& colours,
                      const char* what);
void AddScreenColourData(BasicProgram& program, int screen, const std::optional<ScreenColours>& colours);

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
// Where the dialect loads through the hidden page (PC-BASIC) and the screen has one (SCREEN 7 and
// 8), the sprite's layout there: the program BLOADs the sprite's plane files, then the mask's
// (PageFilesOf, beside the image files: the command writes them), into page 1 and GETs each into
// its array, in place of reading the files in records. False elsewhere.
bool ScreenSpritePageLayout(const ScreenSpriteRequest& request, PageLayout& layout);

// Every tile of a sheet of one of these screens (qvl sheet --screen N), in rows from (left, top)
// with a gap of 3 pixels, a new page (after a key) when the screen is full; with masks (a sheet of
// the same layout) drawn through them over the stripes of ScreenSpriteProgram. The forms of the
// sheets of SCREEN 9 and 12 (sprite_programs.h): where PUT takes an element, each tile PUT from
// the sheet's array by element (ByElement); elsewhere each tile copied once, at load, into an
// array of its own, T0% on (masks U0% on), so that drawing a tile is one PUT (CopiedOnce), or,
// where those arrays would not fit the dialect's array memory, copied out before each PUT
// (CopiedEachTime). The screen's colours are set as for its picture.
struct ScreenSheetProgramRequest {
  BasicDialect dialect = BasicDialect::QBasic;
  int screen = 7;  // 1, 2, 7, 8 or 13
  std::string sheet, masks;  // DOS names; no masks: empty
  SheetLayout layout;
  uint64_t sheetBytes = 0, masksBytes = 0;  // the headers' Length
  int left = 5, top = 5;
  std::optional<ScreenColours> colours;
};
// False, with the reason, when the dialect lacks the screen, a tile at (left, top) would reach
// past the screen's edge, or the arrays take more than the dialect holds.
bool ScreenSheetProgram(const ScreenSheetProgramRequest& request, std::string& program, std::string& reason,
                        TileForm* form = nullptr);

// A full screen of SCREEN 1, 2, 7, 8 or 13 from its display memory (formats/screen_memory.h):
// each file BLOADed at offset 0 of the screen's segment, the planes of SCREEN 7 and 8 each with the
// Sequencer's map mask selecting it (and all four again after them). The screen's colours are
// set before the first BLOAD as for its picture. Every dialect that has the screen BLOADs into
// display memory, PC-BASIC too (into the segment a file records, which is the screen's).
struct ScreenMemoryRequest {
  BasicDialect dialect = BasicDialect::QBasic;
  int screen = 7;                  // 1, 2, 7, 8 or 13, a screen the dialect has
  std::vector<std::string> files;  // DOS names: one, or the four planes in order
  std::optional<ScreenColours> colours;
};
std::string ScreenMemoryProgram(const ScreenMemoryRequest& request);
