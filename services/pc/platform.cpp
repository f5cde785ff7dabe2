#include "services/pc/platform.h"

#include "services/pc/errors.h"

namespace {
QuietHost gQuietHost;
}

Host* gHost = &gQuietHost;

void QuietHost::AwaitInput(WaitKind, bool hasDeadline, uint32_t untilTick) {
  if (!hasDeadline) throw ProgramEnd{3};
  if (int32_t(untilTick - ticks) > 0) ticks = untilTick;
}
