#include "services/runtime/power_on.h"

#include "services/pc/start_machine.h"
#include "services/runtime/console.h"

void PowerOn(const MachineProfile& machine) {
  StartMachine(machine);
  ResetConsole();
}
