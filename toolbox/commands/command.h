// One shape for every qvl command: its name, a line for `qvl --help`, the text of `qvl NAME --help`
// and the function that runs it; and the two ways a command reports failing, so that bad usage and
// a file that could not be done read alike whatever the command.
#pragma once

#include <cstdio>
#include <span>
#include <string_view>

#include "toolbox/toolbox_host.h"

// The exit status of qvl and of each command.
constexpr int kExitOk = 0;
constexpr int kExitFileFailed = 1;  // a file could not be read, made or written
constexpr int kExitBadUsage = 2;

struct Command;

// What a command is given: its own arguments (without "qvl" and its name), the host's services,
// the streams it reports on, and the command itself (its name and usage for the reports).
struct CommandCall {
  std::span<const std::string_view> args;
  const ToolboxHost& host;
  std::FILE* out;
  std::FILE* err;
  const Command& command;
};

struct Command {
  std::string_view name;
  std::string_view summary;  // one line for `qvl --help`
  // The text of `qvl NAME --help`. It opens with the usage line; a line after it that starts
  // with blanks and then '[' carries on the same usage line.
  std::string_view usage;
  int (*run)(const CommandCall& call);
};

// The usage line of a command's help, its lines joined into one.
std::string UsageLine(std::string_view usage);

// Bad usage, in two lines: "qvl NAME: PROBLEM", then the usage line with where the help is.
// Returns kExitBadUsage.
int BadUsage(const CommandCall& call, std::string_view problem);

// A file that could not be done: "qvl NAME: FILE: REASON" (without FILE when it is empty).
// Returns kExitFileFailed.
int FileFailed(const CommandCall& call, std::string_view file, std::string_view reason);
