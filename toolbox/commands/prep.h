// `qvl prep IN OUT.BMP [options]`: any picture to the 4-bit bitmap the converter takes.
#pragma once

#include <string_view>

#include "toolbox/commands/command.h"

extern const std::string_view kPrepSummary;
extern const std::string_view kPrepUsage;
int RunPrepCommand(const QvlCall& call);
