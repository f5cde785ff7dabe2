// The console the program was started from, as both hosts use it: the text screen is standard
// output, and a redirected standard input or output means nobody can answer a prompt.
#pragma once

#include <string_view>

// Descriptors 0, 1 and 2 closed when the program was started are opened on /dev/null, so that
// no file the program opens later takes the place of a standard stream (and receives what is
// written there). False when /dev/null cannot be opened.
bool ReopenClosedStandardStreams();

// The text screen's characters (code page 437) written as UTF-8; its own line ends and
// backspaces move the cursor, every other control character is shown as an escape.
void WriteTextScreen(std::string_view bytes);
// Clears the terminal; nothing when standard output is not a terminal.
void ClearTextScreen();
bool StandardStreamsRedirected();

struct KeyEvent;
// A key typed on the terminal (standard input, when it is a terminal), waiting at most
// `timeoutMs` milliseconds; the terminal is put in character mode for the wait only. False
// when no key came or standard input is not a terminal.
bool ReadTerminalKey(int timeoutMs, KeyEvent& key);
