// What the toolbox's commands read on their command line and show on the terminal: names made
// safe for a terminal, numbers and sizes in options.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formats/terminal_text.h"

// A file name or message from anywhere as it reaches the terminal, written as every program
// writes such text (controls as \x1b-style escapes, well-formed UTF-8 kept).
inline std::string Printable(std::string_view text) { return TerminalText(text); }

// A decimal number within [low, high], the whole of `text`.
std::optional<long> ParseNumber(std::string_view text, long low, long high);
// WxH (or WXH), each side 1 to 65535.
bool ParseSize(std::string_view text, uint32_t& width, uint32_t& height);
