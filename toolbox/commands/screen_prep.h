// qvl prep --screen 1|2|7|8|13: the image file of a screen the converter does not write, made by
// the toolbox itself (toolbox/screen_picture.h), and the colour file of SCREEN 1 and 13 beside it.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolbox/commands/command.h"
#include "toolbox/commands/picture_commands.h"
#include "toolbox/screen_picture.h"

// SCREEN 1's own choices, read by prep as its own options.
struct CgaChoice {
  int palette = -1;     // --cga-palette 0|1
  int background = -1;  // --background N
};
OptionParse ParseCgaOption(std::string_view arg, std::span<const std::string_view> args, size_t& i, CgaChoice& cga,
                           std::string& error);
extern const std::string_view kScreenPrepHelp;

// Why the colour options cannot go with SCREEN `screen` (a palette file, --palette own but on
// SCREEN 13, SCREEN 1's choices elsewhere), or nothing when they can.
std::optional<std::string> RefusedColourOptions(int screen, const PaletteOption& palette, const CgaChoice& cga);

// The options of MakeScreenPicture from the command's: prep's, SCREEN 1's choices, and whether
// --palette own asked for the picture's own colours.
ScreenPictureOptions ScreenPictureOptionsOf(const CommonOptions& options, int screen, const CgaChoice& cga);

// Reads files[0], writes files[1] (.QVL unless forced) and NAME.PAL for SCREEN 1 and 13.
int RunScreenPrep(const CommandCall& call, const CommonOptions& options, const CgaChoice& cga,
                  const std::vector<std::string>& files, bool force);

// The number of a --screen among `args` that the toolbox writes itself (1, 2, 7, 8 or 13), taken
// out of them; 0 when there is none (a --screen 9 or 12 stays for prep's shared options).
int TakeToolboxScreen(std::vector<std::string_view>& args);

// NAME.PAL beside the image file for SCREEN 1 and 13 (said on `out`); for the other screens a
// colour or palette file an earlier picture of the name left there removed. False, with the file
// and the reason, when that fails.
bool WriteScreenColoursBeside(const std::string& imageFile, const ScreenPicture& made, bool force, FILE* out,
                              std::string& file, std::string& reason);
