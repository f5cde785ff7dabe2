// Runs another program with its standard input empty and both outputs captured, for the
// toolbox's commands that drive the converter. The program runs in a process group of its own,
// which is killed when the program ends or its time is up.
#pragma once

#include <string>
#include <vector>

#include "toolbox/toolbox_host.h"

ToolboxRun RunChildProcess(const std::vector<std::string>& argv, int timeoutSeconds);
