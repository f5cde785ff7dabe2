// Which adapter and display the machine has: the Hercules status test, then the display
// combination and EGA information services and the CRT controller port in the BIOS data area.
#include "draw/detect_display.h"

#include "services/pc/adapter.h"
#include "services/pc/memory.h"
#include "services/pc/video_bios.h"

namespace {

uint16_t gKeptFlags = 0;

constexpr uint8_t kMonoCrtPortLow = 0xB4;
constexpr uint8_t kDisplayCombinationSupported = 0x1A;
constexpr uint8_t kEgaInformation = 0x10;
constexpr int kHerculesReads = 32768;

bool MonoCrtPort() { return PeekByte(kBiosDataSegment, kBiosCrtPort) == kMonoCrtPortLow; }

Registers DisplayCombination() {
  Registers r{.ax = 0x1A00};
  VideoBiosInt10(r);
  return r;
}

}  // namespace

uint16_t DetectDisplay() {
  if (gKeptFlags != 0) return gKeptFlags;

  // A Hercules card's vertical sync shows in bit 7 of the monochrome status port.
  const uint8_t first = InPortByte(kMonoStatusPort) & 0x80;
  if (MonoStatusBit7Changes(first, kHerculesReads)) gKeptFlags |= kFlagHercules;

  Registers r = DisplayCombination();
  if (r.al() == kDisplayCombinationSupported) {
    if (r.bl() == 0x07) {
      gKeptFlags |= MonoCrtPort() ? kFlagVgaMono : kFlagVgaMonoColourPort;
      return gKeptFlags;
    }
    if (r.bl() == 0x08) {
      gKeptFlags |= MonoCrtPort() ? kFlagVgaMono : kFlagVgaColour;
      return gKeptFlags;
    }
  }

  r = {.ax = 0x1200, .bx = kEgaInformation};
  VideoBiosInt10(r);
  if (r.bl() != kEgaInformation) {
    const bool switches67 = (r.cl() & 6) == 6;
    if (!switches67) {
      gKeptFlags |= r.bh() == 0 ? kFlagEgaColour : kFlagEgaMono;
      return gKeptFlags;
    }
    if (r.bh() == 0) {
      gKeptFlags |= kFlagEgaColourSwitches;
      return gKeptFlags;
    }
  }

  if (MonoCrtPort()) return gKeptFlags;

  r = DisplayCombination();
  if (r.al() == 0)
    gKeptFlags |= kFlagCga;
  else
    gKeptFlags |= r.bl() == 0x0B ? kFlagMcgaMono : kFlagMcgaColour;
  return gKeptFlags;
}

void ResetDisplayDetection() { gKeptFlags = 0; }
