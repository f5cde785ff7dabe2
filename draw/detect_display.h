// Which display adapter and display the machine has, as a word of flags, from the video BIOS,
// the BIOS data area and the monochrome status port.
#pragma once

#include <cstdint>

constexpr uint16_t kFlagHercules = 0x0001;
constexpr uint16_t kFlagCga = 0x0002;
constexpr uint16_t kFlagEgaMono = 0x0004;
constexpr uint16_t kFlagEgaColour = 0x0008;
constexpr uint16_t kFlagVgaMono = 0x0010;
constexpr uint16_t kFlagVgaColour = 0x0020;
constexpr uint16_t kFlagMcgaMono = 0x0040;
constexpr uint16_t kFlagMcgaColour = 0x0080;
constexpr uint16_t kFlagEgaColourSwitches = 0x0100;
constexpr uint16_t kFlagVgaMonoColourPort = 0x0200;

uint16_t DetectDisplay();
// Forget the kept answer (a new run).
void ResetDisplayDetection();
