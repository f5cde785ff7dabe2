// An image file of any graphics screen as qvl png, info and basic read it, and the colour file
// of SCREEN 1 and 13 beside it. Which screen's layout a file holds: --screen when given, else the
// screen of the colour file beside it (NAME.PAL), else what the bytes allow (formats/screen_arrays.h:
// planar and packed differ; one packed screen from another only when one alone fits).
#pragma once

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/memory_image.h"
#include "formats/screen_arrays.h"
#include "formats/screen_colours.h"

// --screen N for the commands that read image files: N one of ScreenNumbersText(). False, with
// the reason, for another value.
bool ParseScreenNumber(std::string_view value, int& screen, std::string& reason);

// The colour file of SCREEN 1 or 13 that `given` names, else NAME.PAL beside `imageFile` when
// that is one (a 16-colour palette file there is left to FindPalette). `file` says which file
// was read. False, with the reason, for a named file that cannot be read or is no colour file.
bool FindScreenColours(const std::string& imageFile, const std::string& given, std::optional<ScreenColours>& colours,
                       std::string& file, std::string& reason);

struct ScreenImage {
  MemoryImage file;
  const ScreenLayout* layout = nullptr;
  IndexedImage picture;
  std::optional<ScreenColours> colours;  // SCREEN 1 and 13
  std::string coloursFile;
};

// Whether `data` (a memory image's data) is read by a screen the converter does not write: a
// packed array, or one --screen or a colour file says is for SCREEN 1, 2, 7, 8 or 13. `screen` is
// --screen's number, 0 when not given. False leaves the file to the SCREEN 9 and 12 readers.
// When it is, ReadScreenImage reads it.
bool ReadByToolboxScreens(std::span<const uint8_t> data, int screen, const std::optional<ScreenColours>& colours);

// The picture of an image file for `screen` (0: as the colour file or the bytes tell). False, with
// the reason in one line, when it is no image file, no screen's layout fits it, or several do.
bool ReadScreenImage(std::span<const uint8_t> bytes, int screen, std::optional<ScreenColours> colours,
                     ScreenImage& image, std::string& reason);

// qvl info's report on an array that ReadByToolboxScreens takes: text lines and JSON members.
struct ScreenImageReport {
  std::vector<std::string> lines;
  std::vector<std::string> json;
};
// False, with the reason, for a file that is no such array. An array whose screen neither
// --screen nor a colour file says, and whose bytes fit several, is reported as each of them.
bool DescribeScreenImage(std::span<const uint8_t> bytes, int screen, const std::optional<ScreenColours>& colours,
                         const std::string& coloursFile, ScreenImageReport& report, std::string& reason);
