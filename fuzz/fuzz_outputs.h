// Checks of what the toolbox writes, shared by the targets of its file commands and its BASIC
// programs: each returns false when the text or file is not of its kind. And a qvl command run
// with its outputs kept.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// What one command wrote and its exit status.
struct QvlResult {
  int status = -1;
  std::string out, err;
};

// qvl with these words (the command first), its two outputs in memory, PNG files written as the
// program writes them and no converter. The status is one of the three qvl exits with, and
// what went to standard error is terminal text (IsTerminalText), or the input is a finding.
QvlResult RunQvl(const std::vector<std::string>& words);

// One JSON value and nothing after it but white space; every string well-formed UTF-8 with no
// raw control character.
bool IsJson(std::string_view text);

// A BASIC program: lines of printable ASCII each ended by CR LF; with `lineNumbers`, every line
// starts with its number and a space, the numbers ascending.
bool IsBasicProgram(std::string_view text, bool lineNumbers);

// Text for a terminal: no control byte (ESC, CR, backspace, ...) but the line end, and no DEL.
bool IsTerminalText(std::string_view text);

// A PNG file's signature, then an IHDR first and an IEND last; its width and height.
bool PngSize(std::span<const uint8_t> png, uint32_t& width, uint32_t& height);

}  // namespace fuzz
