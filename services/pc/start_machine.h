// The PC's power-on, over every part of the emulated PC.
#pragma once

#include "services/pc/machine.h"

// The PC's power-on: every record of the emulated PC as at the start (the adapter with its
// counters, memory cleared, the BIOS data area and vectors set, the text mode 03h, the keyboard
// empty, no file open and drive C: the current folder). The program's PowerOn (power_on.h)
// adds the run-time's records; the replay tool, which has no run-time, calls this alone.
void StartMachine(const MachineProfile& machine);
