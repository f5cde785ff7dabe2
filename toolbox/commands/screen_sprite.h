// qvl sprite --screen 1|2|7|8|13 and the program qvl basic writes for such a sprite: the picture
// and its mask in the screen's own array layout, made without the converter.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolbox/basic/dialects.h"
#include "toolbox/commands/command.h"

// Reads args' picture, writes the sprite and the mask (and NAME.PAL of the sprite for SCREEN 1
// and 13). `args` hold no --screen and no --force any more.
int RunScreenSprite(const CommandCall& call, int screen, std::span<const std::string_view> args, bool force);

// The program of `sprite` drawn through `mask`, when they are arrays of a screen the converter
// does not write (--screen's `screen`, or what the array and the colour file say); nothing for
// arrays of SCREEN 9 and 12.
std::optional<int> WriteScreenSpriteBasic(const CommandCall& call, const std::string& sprite, const std::string& mask,
                                          std::optional<int> screen, std::optional<int> atX, std::optional<int> atY,
                                          const std::string& givenColours, BasicDialect dialect);

// The program of a sheet of one of these screens (qvl sheet --screen N), with `masks` (empty:
// none) drawn through its masks, or played as an animation when NAME.ANI (qvl sheet of an
// animation's frames) is beside it; nothing when `sheet` is no sheet of a screen the converter does
// not write (--screen's `screen`, or the colour file's; a packed sheet whose screen neither says
// is refused, as its bytes cannot tell).
std::optional<int> WriteScreenSheetBasic(const CommandCall& call, const std::string& sheet, const std::string& masks,
                                         std::optional<int> screen, std::optional<int> atX, std::optional<int> atY,
                                         const std::string& givenColours, BasicDialect dialect);
