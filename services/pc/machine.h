// The PCs the program can find itself on: each kind of adapter and display answers the
// display combination and EGA information services, sets the CRT controller port, behaves at
// port 3BAh and shows the video modes such a machine does, from one table.
#pragma once

#include <span>
#include <string_view>

#include "services/pc/adapter.h"
#include "services/pc/video_modes.h"

struct MachineProfile {
  const char* name = nullptr;                 // the --adapter name: vga, ega, vga-mono, ...
  const char* description = nullptr;
  bool hasEgaVga = false;                     // an EGA or VGA adapter: planar memory and registers exist
  AdapterFamily family = AdapterFamily::Vga;  // which of the two (when hasEgaVga)
  bool displayCombination = false;            // INT 10h AX=1A00h supported (AL = 1Ah)
  uint8_t activeDisplayCode = 0;              // its BL
  bool egaInformation = false;                // INT 10h AH=12h BL=10h answered
  uint8_t egaMono = 0;                        // its BH: 0 colour, 1 monochrome
  uint8_t egaSwitches = 0;                    // its CL: the switch settings
  uint8_t crtPortLow = 0;                     // byte 0040:0063h: D4h or B4h
  bool herculesStatus = false;                // bit 7 of port 3BAh toggles
  std::span<const VideoMode* const> modes = {};  // the modes it can set and show, the text mode among them
};

// The machine's record of mode `number` (bit 7 aside); null when it cannot show the mode.
inline const VideoMode* FindMode(const MachineProfile& machine, uint8_t number) {
  return FindMode(machine.modes, number);
}

const MachineProfile* FindMachine(std::string_view name);
// Every machine of the table, for --help and for tests; ends with a null name.
const MachineProfile* Machines();

// The machine the program runs on; `vga` until the PC's power-on names another.
const MachineProfile& CurrentMachine();

// Only the PC's power-on (start_machine.h) sets it.
void SetCurrentMachine(const MachineProfile& machine);
