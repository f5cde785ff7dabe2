// The program's screen statements: the mode switch with the program's palette, the clear and
// the flood fill, all made of video BIOS calls and adapter port and memory operations.
#pragma once

#include <cstdint>

#include "services/pc/errors.h"
#include "services/pc/video_bios.h"

// The mode switch the program makes: BIOS set mode (memory cleared, font height and font
// vector set), the palette and DAC of the mode set explicitly, the text cursor at row 1,
// column 1 and the text colour 15. Error 5 when the adapter or display cannot show the mode.
// Mode 03h returns to the text screen (the host's console), which the mode set clears.
ErrorCode SetDisplayMode(uint8_t mode);

// Every pixel colour 0 in a graphics mode, the console cleared on the text screen; the text
// cursor to row 1, column 1.
void ClearScreen();

// Paint every pixel reachable from (x, y) by horizontal and vertical steps without crossing
// the border colour; nothing when (x, y) has the border colour.
void FloodFill(int16_t x, int16_t y, uint8_t paint, uint8_t border);
