// How the game programs (the example, the animation's player, the loader routines) fill their
// arrays: through SCREEN 9's hidden page where the dialect loads so (page_files.h: the plane
// files beside the image file, then one GET a picture, at the interpreter's own speed), else the
// dialect's BLOAD or records (loaders.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolbox/basic/program.h"
#include "toolbox/basic/sprite_programs.h"

// Whether `file`'s `count` pictures load through the hidden page (the dialect loads so and they
// fit on one page).
bool LoadsThroughPage(const Dialect& dialect, const LoadedArray& file, uint32_t count);

// The lines that put the pictures of `file` through the hidden page into `arrays` (one a
// picture, DIMmed before), the file's names in `fileVariable`; `file`'s DOS name is added to
// `throughPage`, whose plane files the command writes beside it. Only where LoadsThroughPage.
void LoadPicturesThroughPage(BasicProgram& program, const LoadedArray& file, const std::vector<std::string>& arrays,
                             const std::string& fileVariable, std::vector<std::string>* throughPage);
