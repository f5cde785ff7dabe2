// quorvel-replay: performs a conformance operation list on the emulated adapter and video BIOS.
#include "replay/replay.h"

int main(int argc, char** argv) { return ReplayCommand(argc, argv); }
