// qvl sprite, qvl sheet and qvl screen: a sprite with its mask, many tiles in one file, and a
// full screen in strips or planes.
#pragma once

#include <string_view>

#include "toolbox/commands/command.h"

extern const std::string_view kSpriteSummary, kSpriteUsage;
extern const std::string_view kSheetSummary, kSheetUsage;
extern const std::string_view kScreenSummary, kScreenUsage;

int RunSpriteCommand(const QvlCall& call);
int RunSheetCommand(const QvlCall& call);
int RunScreenCommand(const QvlCall& call);
