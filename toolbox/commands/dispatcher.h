// The qvl toolbox: one program whose commands take any picture to a running BASIC program.
#pragma once

#include <cstdio>
#include <span>
#include <string_view>

#include "toolbox/commands/command.h"

// The commands, in the order `qvl --help` lists them.
std::span<const Command* const> Commands();

// Runs `qvl ARGS...` (args excludes the program name) and returns its exit status.
int RunQvl(std::span<const std::string_view> args, const ToolboxHost& host, std::FILE* out, std::FILE* err);
