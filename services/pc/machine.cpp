// The PCs the program can run on: one table of adapters and displays with what each answers to
// the display combination and EGA information services, its CRT controller port and port 3BAh.
// Left out: the CGA's, MCGA's and monochrome adapters' own display memory and modes. The
// answers follow the IBM EGA, VGA and PS/2 BIOS references for each kind of machine.
#include "services/pc/machine.h"

namespace {

// The text mode is the console on every machine; its font is the adapter's (8x14 where no VGA).
constexpr const VideoMode* kVgaModes[] = {&kText400, &kGraphics640x350, &kGraphics640x480};
constexpr const VideoMode* kEgaModes[] = {&kText350, &kGraphics640x350};
constexpr const VideoMode* kVgaMonoModes[] = {&kText400};
constexpr const VideoMode* kTextOnlyModes[] = {&kText350};

constexpr MachineProfile kMachines[] = {
    {.name = "vga",
     .description = "VGA with a colour display",
     .hasEgaVga = true, .family = AdapterFamily::Vga,
     .displayCombination = true, .activeDisplayCode = 0x08,
     .egaInformation = true, .egaMono = 0, .egaSwitches = 0x09,
     .crtPortLow = 0xD4, .herculesStatus = false,
     .modes = kVgaModes},
    {.name = "ega",
     .description = "EGA with a colour display, switch settings 9",
     .hasEgaVga = true, .family = AdapterFamily::Ega,
     .displayCombination = false, .activeDisplayCode = 0x00,
     .egaInformation = true, .egaMono = 0, .egaSwitches = 0x09,
     .crtPortLow = 0xD4, .herculesStatus = false,
     .modes = kEgaModes},
    {.name = "vga-mono",
     .description = "VGA with a monochrome display",
     .hasEgaVga = true, .family = AdapterFamily::Vga,
     .displayCombination = true, .activeDisplayCode = 0x07,
     .egaInformation = true, .egaMono = 1, .egaSwitches = 0x0B,
     .crtPortLow = 0xB4, .herculesStatus = false,
     .modes = kVgaMonoModes},
    {.name = "ega-mono",
     .description = "EGA with a monochrome display, switch settings 11",
     .hasEgaVga = true, .family = AdapterFamily::Ega,
     .displayCombination = false, .activeDisplayCode = 0x00,
     .egaInformation = true, .egaMono = 1, .egaSwitches = 0x0B,
     .crtPortLow = 0xB4, .herculesStatus = false,
     .modes = kTextOnlyModes},
    {.name = "cga",
     .description = "CGA with a colour display",
     .hasEgaVga = false, .family = AdapterFamily::Vga,
     .displayCombination = false, .activeDisplayCode = 0x00,
     .egaInformation = false, .egaMono = 0, .egaSwitches = 0,
     .crtPortLow = 0xD4, .herculesStatus = false,
     .modes = kTextOnlyModes},
    {.name = "mcga",
     .description = "MCGA with a colour display",
     .hasEgaVga = false, .family = AdapterFamily::Vga,
     .displayCombination = true, .activeDisplayCode = 0x0C,
     .egaInformation = false, .egaMono = 0, .egaSwitches = 0,
     .crtPortLow = 0xD4, .herculesStatus = false,
     .modes = kTextOnlyModes},
    {.name = "mda",
     .description = "IBM monochrome display adapter",
     .hasEgaVga = false, .family = AdapterFamily::Vga,
     .displayCombination = false, .activeDisplayCode = 0x00,
     .egaInformation = false, .egaMono = 0, .egaSwitches = 0,
     .crtPortLow = 0xB4, .herculesStatus = false,
     .modes = kTextOnlyModes},
    {.name = "hercules",
     .description = "Hercules monochrome graphics card",
     .hasEgaVga = false, .family = AdapterFamily::Vga,
     .displayCombination = false, .activeDisplayCode = 0x00,
     .egaInformation = false, .egaMono = 0, .egaSwitches = 0,
     .crtPortLow = 0xB4, .herculesStatus = true,
     .modes = kTextOnlyModes},
    {.name = nullptr},  // the end of the table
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

void SetCurrentMachine(const MachineProfile& machine) { gMachine = machine; }
