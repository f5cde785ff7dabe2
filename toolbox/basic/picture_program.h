// The program that shows one image file and waits for a key. A dialect that BLOADs into an
// array and holds the picture in one (Dialect::LoadsWhole) BLOADs it and PUTs it; a dialect that
// loads through the hidden page (of SCREEN 7, 8 or 9) BLOADs the picture's plane files there
// (page_files.h) and GETs it back in strips of at most kStripBytes, each PUT where it belongs; otherwise the program
// reads the file in records (loaders.h) into an array that holds a strip of rows, and PUTs the
// strips one under the other as they fill. A missing file is reported by name (loaders.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "formats/screen_palette.h"

#include "toolbox/basic/dialects.h"
#include "toolbox/basic/page_files.h"

struct PictureRequest {
  BasicDialect dialect = BasicDialect::QBasic;
  std::string dosName;  // the file's name as the program opens it
  uint32_t width = 0, height = 0;
  uint32_t length = 0;  // the header's Length
  int screen = 12;      // a screen the dialect has
  int x = 0, y = 0;     // where the picture's top-left pixel goes
  std::optional<ScreenPalette> palette;  // the picture's own, for request.screen; none: the default
};

enum class PictureForm { Bload, ThroughPage, Records };
PictureForm PictureFormOf(const PictureRequest& request);
// The picture at the top-left corner of its screen's hidden page (SCREEN 7, 8 or 9), where the
// dialect loads through it; false where the program reads the file otherwise. A picture that fits
// its screen fits the page, which is as large.
bool PicturePageLayout(const PictureRequest& request, PageLayout& layout);

// The whole program, lines ended by CR LF.
std::string PictureProgram(const PictureRequest& request);
