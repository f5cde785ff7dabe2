// The register values the primitives write; each write is one SetGraphicsRegister or
// SetSequencerRegister, a 16-bit OUT to an index port.
#pragma once

#include <cstdint>

#include "services/pc/adapter.h"

// Write modes and functions as the mode and data rotate registers hold them.
constexpr uint8_t kModeWrite0 = 0x00;
constexpr uint8_t kModeWrite2 = 0x02;
constexpr uint8_t kFunctionReplace = 0x00;
constexpr uint8_t kAllPlanes = 0x0F;
constexpr uint8_t kAllBits = 0xFF;
