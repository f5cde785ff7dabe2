// The qvl subcommands' entry points and help texts, listed in QvlCommands().
#pragma once

#include "toolbox/commands/command.h"

int RunMake(const QvlCall& call);
int RunInfo(const QvlCall& call);
int RunPng(const QvlCall& call);
int RunBasic(const QvlCall& call);

extern const char kMakeUsage[];
extern const char kInfoUsage[];
extern const char kPngUsage[];
extern const char kBasicUsage[];
