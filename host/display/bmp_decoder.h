// Windows and OS/2 bitmaps of every kind SDL's loader reads (RLE among them), for the toolbox.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "toolbox/toolbox_host.h"

bool DecodeBmpWithSdl(std::span<const uint8_t> file, ToolboxRgbaImage& image, std::string& error);
