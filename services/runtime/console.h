// Console and keyboard services of the program: the command-line text, text on the screen at
// a cursor in a colour, the line input, the keyboard poll, the timed pause, the bell and the
// decimal text of a number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "services/runtime/source_location.h"

// The command line the program was started with (the text after the program's name).
void SetCommandLine(std::string text);
// Leading blanks removed, a to z upper-cased, everything else as typed.
std::string CommandTail();

// The text cursor is the BIOS cursor (row and column from 1 here); the colour is gTextColour.
void SetTextPosition(int16_t row, int16_t column,  // error 5 outside the screen
                     SourceLocation where = SourceLocation::current());
void SetTextColour(int16_t colour,  // error 5 outside 0 to 15
                   SourceLocation where = SourceLocation::current());
int16_t TextColour();
// A string longer than the room left on the row (and not starting in column 1) starts a new
// row first; a string longer than 32767 bytes is error 5. Printing scrolls the text window
// (rows 1 to 29 or 1 to 24 of a graphics screen; the bottom row lies outside it).
void PrintText(std::string_view text, SourceLocation where = SourceLocation::current());
void PrintLine(std::string_view text, SourceLocation where = SourceLocation::current());
// The cursor to column 1 of the next row; on the last row of the text window the window
// scrolls up one row instead.
void StartNewRow();
// The prompt, then one string field of a line typed by the user (at most 255 characters).
// Ctrl+Break ends the program (exit code 0) as soon as the input waits for a key.
std::string InputField(std::string_view prompt, SourceLocation where = SourceLocation::current());
// "" when no key waits; one byte for a key with a character; 0 and the scan code otherwise.
// Returns at once; an empty poll tells the host that the program waits.
std::string PollKey();
// Ended by any key going down during it (the key stays in the buffer) or after the ticks.
void Pause(int32_t seconds);
int32_t PauseTicks(int32_t seconds);  // 18 x seconds + seconds / 5 rounded; 0: no time limit
void Beep();
std::string NumberText(int32_t value);

// Ends the echo's last line when text was echoed from the graphics screen since the last line
// end: the program is about to end or to leave the graphics screen.
void FinishEcho();

// The console's text colour (0 to 15): the mode switch to a graphics mode sets it to 15.
extern uint8_t gTextColour;

// Back to the start state (cursor row 1 column 1, colour 7, no command line).
void ResetConsole();
