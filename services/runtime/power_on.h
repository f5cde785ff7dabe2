// Power on: the emulated PC started as the given machine and the program's run-time in its
// start state.
#pragma once

#include "services/pc/machine.h"

void PowerOn(const MachineProfile& machine);
