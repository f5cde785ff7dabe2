// qvl basic's programs for sprites, sheets and full screens (see basic/sprite_programs.h): the files
// read, their DOS names checked, the program written to standard output.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "toolbox/basic/dialects.h"
#include "toolbox/commands/command.h"

struct SpriteBasicOptions {
  std::vector<std::string> files;
  std::optional<std::string> masks;  // --sprite
  BasicDialect dialect = BasicDialect::QBasic;
  int screen = 12;
  bool screenGiven = false;
  std::optional<int> x, y;           // --at
};

// The exit status when the files are a sprite and its mask, a sheet, strips or planes; nothing
// when they are one picture for qvl basic's own loader.
std::optional<int> RunSpriteBasic(const CommandCall& call, const SpriteBasicOptions& options);
