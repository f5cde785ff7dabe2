// What qvl basic writes for games: the example game's loop (--example) and the loader routines
// to merge into a program of one's own (--routine), read from the files named.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "toolbox/basic/dialects.h"
#include "toolbox/commands/command.h"

// --example BACKGROUND SPRITE MASK [SPRITE2 MASK2]: BACKGROUND is a picture (put at atX, atY, or
// in the middle when atX < 0) or a full screen's planes (NAME.PL0, the other three beside it, or
// all four named). Its exit status.
int WriteExampleGame(const CommandCall& call, const std::vector<std::string>& files, BasicDialect dialect, int atX,
                     int atY);

// A sheet with its delays beside it (NAME.ANI, which qvl sheet writes for an animation) is played
// as an animation, at (atX, atY) or in the middle when atX < 0. Nothing when `file` has no delays
// beside it; else the exit status.
std::optional<int> WriteAnimationIfAny(const CommandCall& call, const std::string& file, BasicDialect dialect,
                                       int screen, int atX, int atY, const std::string& givenPalette);

// --routine: the loader routine of `file` (with --sprite, of it and its masks); `prefix` empty
// takes the file's name, `lines` empty 1000-1999. Its exit status.
// `screen` (--screen) or the colour file beside `file` says when it is an array of SCREEN 1, 2, 7,
// 8 or 13 (qvl prep, sprite or sheet --screen N), whose bytes the routine loads as they are.
int WriteRoutine(const CommandCall& call, const std::string& file, const std::optional<std::string>& masks,
                 BasicDialect dialect, std::string prefix, const std::string& lines,
                 std::optional<int> screen = std::nullopt);
