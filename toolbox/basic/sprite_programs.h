// BASIC programs for sprites, sheets and full screens: a sprite drawn through its mask over a
// striped background, every tile of a sheet, a screen from its strips or its planes. Each
// program ends waiting for a key with K$ = INPUT$(1), sets the picture's own palette when given
// one (and puts the default back at the end), and names a missing file (loaders.h).
//
// On SCREEN 9 a dialect that loads through the hidden page (Dialect::loadsThroughPage) gets its
// pictures from the image files' plane files (page_files.h), which WriteSpriteBasic hands back to
// be written beside them: a sprite and its mask into arrays of their own, every tile of a sheet
// into an array of its own (T0%, T1%, ...; masks U0%, ...), so that drawing a tile is one PUT;
// strips of the screen's width straight into the page shown. A sheet whose tiles do not all fit
// on the page, or whose arrays of their own would not fit the array memory, is read in records
// into one array, the one form left there. Elsewhere a dialect whose PUT takes no element copies
// each tile out of the sheet's array into an array of its own once, at load.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/screen_palette.h"
#include "formats/sheet.h"
#include "toolbox/basic/dialects.h"
#include "toolbox/basic/page_files.h"

// An image file a program loads: its DOS name and what it holds.
struct LoadedArray {
  std::string dosName;
  uint32_t width = 0, height = 0;
  uint64_t bytes = 0;  // the header's length
};

// The background the sprite and sheet programs draw: vertical stripes 3 pixels wide, the stripe
// from x to x + 2 (x a multiple of 3) in colour (x / 3) mod 16.
constexpr int kStripeWidth = 3;
constexpr uint8_t StripeColour(int x) { return uint8_t(x / kStripeWidth % 16); }

// The screens the programs set are those of kBasicScreens that the dialect has.
// Each function returns false, with the reason, when the dialect or screen cannot show it.

// The sprite's mask PUT with AND and then the sprite with OR at (x, y), over the stripes.
bool SpriteProgram(BasicDialect dialect, const LoadedArray& sprite, const LoadedArray& mask, int x, int y,
                   int screen, std::string& program, std::string& reason, const ScreenPalette* palette = nullptr);

// Every tile of a sheet, in rows from (left, top) with a gap of 3 pixels, a new page (after a key)
// when the screen is full; with `masks` (the same layout), drawn through them over the stripes.
// How the sheet program gets its tiles: each into an array of its own through the hidden page,
// or copied once out of the sheet's array; from the sheet's array by element where PUT takes
// one; or copied out before each PUT, where the arrays of their own would not fit the dialect's
// array memory (a copy of one tile does).
// Where arrays of their own do not fit but the tiles (and masks) fit on the hidden page together,
// they stay there and each is taken with GET before its PUT.
enum class TileForm { ThroughPage, CopiedOnce, ByElement, KeptOnPage, CopiedEachTime };
bool SheetProgram(BasicDialect dialect, const LoadedArray& sheet, const SheetLayout& layout, const LoadedArray* masks,
                  int left, int top, int screen, std::string& program, std::string& reason,
                  const ScreenPalette* palette = nullptr, TileForm* form = nullptr);

// The strips one below the other from the top of the screen, PUT with PSET at x 0.
bool StripsProgram(BasicDialect dialect, std::span<const LoadedArray> strips, int screen, std::string& program,
                   std::string& reason, const ScreenPalette* palette = nullptr);

// The four plane files BLOADed into segment A000h, plane p with the Sequencer's map mask 2^p.
bool PlanesProgram(BasicDialect dialect, std::span<const std::string> planeFiles, int screen, std::string& program,
                   std::string& reason, const ScreenPalette* palette = nullptr);

// What `qvl basic` hands on: the files named (their DOS names and their bytes), the file of
// --sprite when given, --at when given, --screen.
struct SpriteBasicFile {
  std::string name;
  std::vector<uint8_t> bytes;
};
struct SpriteBasicRequest {
  BasicDialect dialect = BasicDialect::QBasic;
  std::vector<SpriteBasicFile> files;
  const SpriteBasicFile* masks = nullptr;  // --sprite
  bool at = false;
  int x = 0, y = 0;
  int screen = 9;
  bool screenGiven = false;  // else a full screen's strips or planes choose it by their lines
  std::optional<ScreenPalette> palette;  // the pictures' own, for `screen`; none: the default
};
enum class SpriteBasic {
  NotMine,  // one image file of one picture and no --sprite: qvl basic's own loader
  Written,
  Failed,   // `reason` says why, in one line
};
// The program for a sprite and its mask (--sprite), a sheet (one file of several arrays of one
// size; with --sprite, their masks), a full screen's strips (several image files of 640 columns)
// or its planes (four files of segment A000h).
// `beside` receives the files the program opens besides those named (the plane files of the hidden
// page's load), to be written in the folder of the image files.
SpriteBasic WriteSpriteBasic(const SpriteBasicRequest& request, std::string& program, std::string& reason,
                             std::vector<BesideFile>* beside = nullptr);
