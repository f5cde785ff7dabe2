// Text for a terminal that came from outside the program: names, option values, paths, and
// what the emulated PC prints. Written as it is, such text could move the cursor, set the
// window's title or start any other control sequence; made harmless here, every control
// character is shown as a visible escape such as \x1b and the rest is left as it reads.
#pragma once

#include <string>
#include <string_view>

// Text of this machine (UTF-8 where it is well formed): the C0 controls (line ends
// included), DEL, the C1 controls encoded in UTF-8 and every byte that is not part of a
// well-formed UTF-8 character become escapes.
std::string TerminalText(std::string_view text);

// Characters of the PC's character set (code page 437), as UTF-8: the C0 controls and DEL
// become escapes, except those in `kept`, which the caller writes as its own line control.
std::string TerminalTextFromPc(std::string_view pcText, std::string_view kept = {});
