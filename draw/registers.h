// The two register writes every primitive makes: a 16-bit OUT to an index port, which sets the
// register named by the low byte to the high byte.
#pragma once

#include <cstdint>

#include "services/adapter.h"

[[gnu::always_inline]] inline void SetGraphicsRegister(uint8_t index, uint8_t value) {
  OutPortWord(kGcIndexPort, uint16_t(value << 8 | index));
}

[[gnu::always_inline]] inline void SetSequencerRegister(uint8_t index, uint8_t value) {
  OutPortWord(kSeqIndexPort, uint16_t(value << 8 | index));
}

// Write modes and functions as the mode and data rotate registers hold them.
constexpr uint8_t kModeWrite0 = 0x00;
constexpr uint8_t kModeWrite2 = 0x02;
constexpr uint8_t kFunctionReplace = 0x00;
constexpr uint8_t kAllPlanes = 0x0F;
constexpr uint8_t kAllBits = 0xFF;
