// The display memory of a full screen of SCREEN 1, 2, 7, 8 or 13 (qvl screen --screen N,
// formats/screen_memory.h) as qvl basic, png and info read it: which screen a file is the memory
// of (its segment and length; SCREEN 1 and 2 share one, told apart by --screen or the colour file
// NAME.PAL that a SCREEN 1 screen has beside it), its picture, and the program that loads it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/screen_arrays.h"
#include "formats/screen_colours.h"
#include "toolbox/basic/dialects.h"
#include "toolbox/basic/page_files.h"
#include "toolbox/commands/command.h"

// The screens the toolbox writes whose memory a file (a memory image) can be; empty: none of them.
std::vector<const ScreenLayout*> ToolboxScreensOfMemory(std::span<const uint8_t> file);

struct ScreenMemoryRead {
  const ScreenLayout* layout = nullptr;
  std::vector<std::string> files;  // as read: one, or the four planes in order
  IndexedImage screen;             // the screen's attributes
  std::optional<ScreenColours> colours;
  std::string coloursFile;
};

// The files of one screen's memory: the one file, or the four planes (with `siblings`, a plane
// named alone brings NAME.PL0 to NAME.PL3 beside it), for `screen` (0: as the bytes or the colour
// file say), with the colour file `givenColours` or the one beside. False, with the reason in one
// line and the file it is about.
bool ReadScreenMemory(std::vector<std::string> files, int screen, const std::string& givenColours, bool siblings,
                      ScreenMemoryRead& out, std::string& file, std::string& reason);

// What qvl info says of one such file: the screen it is the memory of, or each it can be.
std::vector<std::string> DescribeScreenMemory(const std::string& file, std::span<const uint8_t> bytes, int screen,
                                              const std::optional<ScreenColours>& colours,
                                              std::vector<std::string>& json);

// The display memory of an array that covers a whole screen of SCREEN 1, 2, 7 or 8, as the files
// qvl screen --screen N writes (NAME.SCR, or NAME.PL0 to NAME.PL3, beside `dosName`): what a
// program BLOADs where the dialect's BLOAD cannot fill the array (PC-BASIC; GW-BASIC above 32,767
// bytes), instead of reading the array in records. Empty for a smaller picture or another screen.
std::vector<BesideFile> FullScreenMemoryOf(const ScreenLayout& layout, const IndexedImage& picture,
                                           const std::string& dosName);

// The files a program opens beside its image files (the plane files of the hidden page's load, a
// full screen's memory), written into `folder`; the program's remarks name them. False, reported,
// when one cannot be.
bool WriteBesideFiles(const CommandCall& call, const std::filesystem::path& folder, const std::vector<BesideFile>& files);

// qvl basic of the files: the program on standard output. Its exit status.
int WriteScreenMemoryBasic(const CommandCall& call, const std::vector<std::string>& files, int screen,
                           const std::string& givenColours, BasicDialect dialect);
