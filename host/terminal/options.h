// The program's command line: options (--name words) before the bitmap's name, `--` ending
// them; the words after the options, joined by single blanks, are the DOS command line.
#pragma once

#include <string>

struct Options {
  std::string adapter = "vga";
  bool headless = false;
  std::string snapFolder;   // empty: no screenshots
  std::string keys;         // the key script pressed while the program waits
  std::string typeAhead;    // keys put into the keyboard buffer before the start
  std::string driveFolder;  // empty: the current folder
  int scale = 1;            // the window's first size, in multiples of 640x480
  int keyDelayMs = 0;       // in a window: how long each scripted key waits
  bool help = false;
  bool version = false;
  std::string commandLine;
};

// False, with the reason, for an unknown option, a missing value or a bad number.
bool ParseOptions(int argc, const char* const* argv, Options& options, std::string& error);

// The usage text listing every option; `adapters` and `keyNames` are the lists to show.
std::string UsageText(const std::string& adapters, const std::string& keyNames);
