// Text at a character cell with the adapter's graphics font (vector 43h, height at 0040:0085h):
// opaque cells, or only the glyph pixels. A string that does not fit wraps to the next row.
#pragma once

#include <cstdint>
#include <string_view>

// Colour word: high byte background, low byte foreground.
void DrawTextOpaque(int16_t row, int16_t column, std::string_view text, uint16_t colours);
// Colour word: low byte the colour; the high byte is ignored.
void DrawTextClear(int16_t row, int16_t column, std::string_view text, uint16_t colour);
