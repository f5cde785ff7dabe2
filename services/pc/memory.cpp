#include "services/pc/memory.h"

uint8_t gMemory[kMemorySize];
