// The PC's character set (code page 437) and the host's text (UTF-8): which character shows which
// Unicode code point, and UTF-8 read and written one code point at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The code page 437 character that shows a Unicode code point, if any.
std::optional<uint8_t> Cp437FromUnicode(char32_t codePoint);
// The Unicode code point a PC character shows.
char32_t UnicodeFromCp437(uint8_t character);
// A code point written as UTF-8 at the end of `out`.
void AppendUtf8(std::string& out, char32_t c);

// Decodes the UTF-8 sequence starting at text[pos]: its length in bytes, and the code point;
// 0 when the bytes there are not well-formed UTF-8.
size_t DecodeUtf8(std::string_view text, size_t pos, char32_t& codePoint);
