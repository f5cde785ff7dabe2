// The example game `qvl basic --example` writes: a background and two masked sprites that move
// on SCREEN 9 without flicker. The screen has two pages; each frame is drawn on the page that is
// not shown (the background under each sprite restored from what was saved there two frames
// before, then saved again under the sprite's new place, the sprite PUT through its mask) and
// then shown, so the page on view is never drawn on. The arrow keys steer the first sprite, Esc
// ends the program.
#pragma once

#include <string>
#include <vector>

#include "toolbox/basic/dialects.h"
#include "toolbox/basic/sprite_programs.h"

// The page SCREEN 9 draws on is chosen by SCREEN 9, , active, visible (page_files.h has where
// each page's display memory begins).
inline constexpr int kGamePages = 2;

struct GameSprite {
  LoadedArray picture, mask;
};

struct ExampleGameRequest {
  BasicDialect dialect = BasicDialect::QBasic;
  // The background: the four plane files of a full screen (qvl screen --planes), BLOADed into
  // each page, or one picture PUT at (x, y) on a black screen.
  std::vector<std::string> planeFiles;
  LoadedArray picture;
  int x = 0, y = 0;
  // One or two sprites; of one, two copies move.
  std::vector<GameSprite> sprites;
};

// False, with the reason, when the dialect lacks SCREEN 9, a sprite and its mask differ in size,
// a sprite is larger than the screen, or the arrays take more than the dialect holds.
// The DOS names of the files loaded through the hidden page go to `throughPage` (their plane
// files are to be written beside them).
bool ExampleGameProgram(const ExampleGameRequest& request, std::string& program, std::string& reason,
                        std::vector<std::string>* throughPage = nullptr);
