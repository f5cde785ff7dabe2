// Console and keyboard services of the program: the command-line text, text on the screen at
// a cursor in a colour, the line input, the keyboard poll, the timed pause, the bell and the
// decimal text of a number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The command line the program was started with (the text after the program's name).
void SetCommandLine(std::string text);
// Leading blanks removed, a to z upper-cased, everything else as typed.
std::string CommandTail();

void SetTextPosition(int16_t row, int16_t column);  // error 5 outside the screen
void SetTextColour(int16_t colour);                 // error 5 above 15
int16_t TextColour();
void PrintText(std::string_view text);
void PrintLine(std::string_view text);
// The prompt, then one string field of a line typed by the user.
std::string InputField(std::string_view prompt);
// "" when no key waits; one byte for a key with a character; 0 and the scan code otherwise.
std::string PollKey();
void Pause(int32_t seconds);
int32_t PauseTicks(int32_t seconds);  // 18 x seconds + seconds / 5 rounded, half down
void Beep();
std::string NumberText(int32_t value);

// Back to the start state (cursor row 1 column 1, colour 7, no command line).
void ResetConsole();
