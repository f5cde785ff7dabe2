// quorvel-replay: performs a conformance operation list on the emulated adapter and video BIOS.
#include <cstdio>
#include <new>

#include "host/console_io.h"
#include "replay/replay.h"

int main(int argc, char** argv) {
  if (!ReopenClosedStandardStreams()) {
    std::fputs("quorvel-replay: a standard stream is closed and /dev/null cannot be opened in its place\n", stderr);
    return 1;
  }
  try {
    return ReplayCommand(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("quorvel-replay: out of memory\n", stderr);
    return 1;
  }
}
