// qvl info's report on one image file, which recognisers of layouts (say, a sheet) add to.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "formats/image_file.h"

// What a recogniser adds to the report of one file: text lines (indented like the others) and
// JSON members for the file's object (e.g. "\"sheet\": {...}", without a trailing comma).
struct InfoExtra {
  std::vector<std::string> lines;
  std::vector<std::string> jsonMembers;
};
// Looks at an image file whose Length holds more than its first picture (say, a sheet of
// pictures back to back); true when it knows the layout and has filled `extra`. The
// recognisers are asked in order and the first that knows the file reports on it.
using InfoRecogniser = bool (*)(const ImageFile& image, InfoExtra& extra);
std::span<const InfoRecogniser> InfoRecognisers();

// The DIM bound the converter's information box shows: indices 0 to Length div 2 hold the file.
inline unsigned ConverterDimBound(unsigned length) { return length / 2; }

// A JSON string literal of `text`: its UTF-8 as it is, " and \ escaped, the controls (C0, DEL and
// C1) as \u00XX, and each byte that is not part of well-formed UTF-8 as \uFFFD.
std::string JsonString(std::string_view text);
