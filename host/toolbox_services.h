// The host's services for the toolbox's commands: the PNG writer and the bitmap decoder.
#pragma once

#include "toolbox/toolbox_host.h"

ToolboxHost HostToolboxServices();
