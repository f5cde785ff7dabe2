#include "services/pc/start_machine.h"

#include <cstring>

#include "services/pc/adapter.h"
#include "services/pc/files.h"
#include "services/pc/keyboard.h"
#include "services/pc/memory.h"
#include "services/pc/video_bios.h"

void StartMachine(const MachineProfile& machine) {
  SetCurrentMachine(machine);
  ResetAdapter(machine.family);
  gAdapter.herculesStatusToggles = machine.herculesStatus;
  // The memory starts as the process's zero pages, never touched: it is cleared only after a
  // machine has run in it (a second power-on in the same process).
  static bool memoryUsed = false;
  if (memoryUsed) std::memset(gMemory, 0, kMemorySize);
  memoryUsed = true;

  // Equipment word: initial video mode 80x25 colour (bits 4-5 = 10b) or monochrome (11b);
  // 640 KiB of conventional memory; an empty keyboard buffer at 0040:001Eh.
  const bool mono = machine.crtPortLow == 0xB4;
  PokeWord(kBiosDataSegment, kBiosEquipment, uint16_t(mono ? 0x0030 : 0x0020));
  PokeWord(kBiosDataSegment, kBiosMemoryKilobytes, 640);
  ResetKeyboard();
  if (machine.egaInformation) {
    PokeByte(kBiosDataSegment, kBiosEgaMisc, 0x60);  // 256 KiB of display memory, EGA active
    PokeByte(kBiosDataSegment, kBiosEgaSwitches, machine.egaSwitches);
  }
  CloseAllFiles();
  SetDriveFolder(".");

  InstallVideoRom();
  VideoBiosPowerOn();
}
