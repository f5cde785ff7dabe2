// The PCs the program can run on: one table of adapters and displays with what each answers to
// the display combination and EGA information services, its CRT controller port and port 3BAh.
// Left out: the CGA's, MCGA's and monochrome adapters' own display memory and modes. The
// answers follow the IBM EGA, VGA and PS/2 BIOS references for each kind of machine.
#include "services/pc/machine.h"

#include <cstring>

#include "services/pc/files.h"
#include "services/pc/keyboard.h"
#include "services/pc/memory.h"
#include "services/pc/video_bios.h"

namespace {

// name, description, EGA/VGA, family, 1A00h, code, 12h/10h, BH, CL, CRT, Hercules, 12h, 10h
constexpr MachineProfile kMachines[] = {
    {"vga", "VGA with a colour display", true, AdapterFamily::Vga, true, 0x08, true, 0, 0x09, 0xD4, false, true, true},
    {"ega", "EGA with a colour display, switch settings 9", true, AdapterFamily::Ega, false, 0x00, true, 0, 0x09, 0xD4, false, false, true},
    {"vga-mono", "VGA with a monochrome display", true, AdapterFamily::Vga, true, 0x07, true, 1, 0x0B, 0xB4, false, false, false},
    {"ega-mono", "EGA with a monochrome display, switch settings 11", true, AdapterFamily::Ega, false, 0x00, true, 1, 0x0B, 0xB4, false, false, false},
    {"cga", "CGA with a colour display", false, AdapterFamily::Vga, false, 0x00, false, 0, 0, 0xD4, false, false, false},
    {"mcga", "MCGA with a colour display", false, AdapterFamily::Vga, true, 0x0C, false, 0, 0, 0xD4, false, false, false},
    {"mda", "IBM monochrome display adapter", false, AdapterFamily::Vga, false, 0x00, false, 0, 0, 0xB4, false, false, false},
    {"hercules", "Hercules monochrome graphics card", false, AdapterFamily::Vga, false, 0x00, false, 0, 0, 0xB4, true, false, false},
    {nullptr, nullptr, false, AdapterFamily::Vga, false, 0, false, 0, 0, 0, false, false, false},
};

// A copy: a caller's profile (a test's own machine) need not outlive the run.
MachineProfile gMachine = kMachines[0];

}  // namespace

const MachineProfile* FindMachine(std::string_view name) {
  for (const MachineProfile* m = kMachines; m->name; ++m)
    if (name == m->name) return m;
  return nullptr;
}

const MachineProfile* Machines() { return kMachines; }

const MachineProfile& CurrentMachine() { return gMachine; }

void StartMachine(const MachineProfile& machine) {
  gMachine = machine;
  ResetAdapter(machine.family);
  gAdapter.herculesStatusToggles = machine.herculesStatus;
  std::memset(gMemory, 0, kMemorySize);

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
