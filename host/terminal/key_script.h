// Key scripts: the text given with --keys and --type-ahead, turned into PC key events.
// Characters type themselves; {Name} names a key without a character of its own; {{ is a brace.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "services/pc/platform.h"

// Fills `keys` from the script text. False, with a message naming the fault, for an unknown
// {Name}, a { that is never closed, or a character the PC character set cannot show.
bool ParseKeyScript(std::string_view text, std::vector<KeyEvent>& keys, std::string& error);

// The names a script can use, for the usage text.
std::string KeyNamesText();
