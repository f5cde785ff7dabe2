// Checks of what the toolbox writes, shared by the targets of its file commands and its BASIC
// programs: each returns false when the text or file is not of its kind.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace fuzz {

// One JSON value and nothing after it but white space; every string well-formed UTF-8 with no
// raw control character.
bool IsJson(std::string_view text);

// A BASIC program: lines of printable ASCII each ended by CR LF; with `lineNumbers`, every line
// starts with its number and a space, the numbers ascending.
bool IsBasicProgram(std::string_view text, bool lineNumbers);

// A PNG file's signature, then an IHDR of this width and height first and an IEND last.
bool IsPngOfSize(std::span<const uint8_t> png, uint32_t width, uint32_t height);

}  // namespace fuzz
