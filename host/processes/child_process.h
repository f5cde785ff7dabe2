// Runs another program with its standard input empty and both outputs captured, for the
// toolbox's commands that drive the converter.
#pragma once

#include <string>
#include <vector>

#include "toolbox/toolbox_host.h"

ToolboxRun RunChildProcess(const std::vector<std::string>& argv, int timeoutSeconds);
