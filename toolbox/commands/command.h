// The qvl toolbox: one command with subcommands that take any picture to a running BASIC
// program. Exit status 0 on success, 1 when a file could not be done, 2 for bad usage.
#pragma once

#include <cstdio>
#include <span>
#include <string_view>

#include "toolbox/toolbox_host.h"

constexpr int kQvlOk = 0;
constexpr int kQvlFileFailed = 1;
constexpr int kQvlBadUsage = 2;

// What a subcommand is given: its own arguments (without "qvl" and its name), the host's
// services and the streams it reports on.
struct QvlCall {
  std::span<const std::string_view> args;
  const ToolboxHost& host;
  std::FILE* out;
  std::FILE* err;
};

struct QvlCommand {
  std::string_view name;
  std::string_view summary;  // one line for `qvl --help`
  std::string_view usage;    // the text of `qvl NAME --help`
  int (*run)(const QvlCall& call);
};

// The subcommands, in the order `qvl --help` lists them.
std::span<const QvlCommand> QvlCommands();

// Runs `qvl ARGS...` (args excludes the program name).
int RunQvl(std::span<const std::string_view> args, const ToolboxHost& host, std::FILE* out, std::FILE* err);
