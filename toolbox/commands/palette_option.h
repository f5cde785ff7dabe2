// --palette default|own|FILE and --free-background, as qvl prep, sprite, sheet and screen take
// them, and the palette file the commands that write image files leave beside them.
#pragma once

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "formats/screen_palette.h"
#include "toolbox/palette_search.h"

struct PaletteOption {
  PaletteChoice choice;
  std::string file;  // for --palette FILE
};

// ParsePaletteOption (toolbox/commands/picture_commands.h) reads the options.
extern const std::string_view kPaletteOptionsHelp;

// Reads the palette file --palette names, if it names one. False, with the reason, when it
// cannot be read or is not a palette file.
bool ReadPaletteOption(PaletteOption& option, std::string& reason);

// Writes the palette, when there is one, as the palette file beside `imageFile` (NAME.PAL for
// NAME.QVL or NAME.PL0) and names it on `out`; without one, takes away the colours an earlier
// file of the name left there (RemoveStaleColours). False, with the reason, when it cannot.
bool WritePaletteBeside(const std::string& imageFile, const std::optional<ScreenPalette>& palette, bool force,
                        std::FILE* out, std::string& reason);

// png, info and basic take the colours of a NAME.PAL they find beside NAME.QVL, so one that an
// earlier file of that name left (a SCREEN 1 or 13 colour file, a SCREEN 9 or 12 palette) would
// give a file of the default colours another palette, or another screen. Only files of those two
// kinds go; anything else of that name is the user's. `file` names the one that could not go.
bool RemoveStaleColours(const std::string& imageFile, std::string& file, std::string& reason);

// The palette an image file is shown in: that of `given` (--palette FILE) when one is named,
// else that of NAME.PAL (or NAME.pal) beside NAME.QVL when there is one. `file` says which file
// it came from, empty for none (the default palette). False, with the reason, for a palette file
// that cannot be read or is not one.
bool FindPalette(const std::string& imageFile, const std::string& given, std::optional<ScreenPalette>& palette,
                 std::string& file, std::string& reason);
