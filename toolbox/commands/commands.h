// The qvl commands, one file each; the dispatcher lists them in this order.
#pragma once

#include "toolbox/commands/command.h"

extern const Command kPrepCommand;
extern const Command kMakeCommand;
extern const Command kInfoCommand;
extern const Command kPngCommand;
extern const Command kBasicCommand;
extern const Command kSpriteCommand;
extern const Command kSheetCommand;
extern const Command kScreenCommand;
extern const Command kBuildCommand;
