// qvl info's report on a sheet: pictures of one size back to back in one image file.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "formats/image_file.h"
#include "formats/screen_arrays.h"
#include "toolbox/commands/info.h"

// True, with the sheet's size and its table of pictures, when the file is a sheet.
bool RecogniseSheet(const ImageFile& image, InfoExtra& extra);

// The same for a sheet of SCREEN 1, 2, 7, 8 or 13 (`data` a memory image's data, read on that
// screen's layout): its lines and JSON members added.
bool RecogniseScreenSheet(const ScreenLayout& screen, std::span<const uint8_t> data, std::vector<std::string>& lines,
                          std::vector<std::string>& json);
