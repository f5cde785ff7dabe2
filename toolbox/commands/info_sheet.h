// qvl info's report on a sheet: pictures of one size back to back in one image file.
#pragma once

#include "formats/image_file.h"
#include "toolbox/commands/info.h"

// True, with the sheet's size and its table of pictures, when the file is a sheet.
bool RecogniseSheet(const ImageFile& image, InfoExtra& extra);
