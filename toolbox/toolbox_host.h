// What the toolbox's commands need from the machine they run on. host/ fills it in (only host/
// knows libpng, SDL, processes and terminals); a command reaches the outside world through these
// and the C++ standard library's files, never through a library of its own choosing (the picture
// decoders and the resampler apart).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "formats/rgb.h"

// How a program the toolbox ran ended.
struct ToolboxRun {
  bool started = false;  // false: it could not be started (`error` says why)
  int exitCode = -1;     // -1 when it did not exit normally
  int signal = 0;        // the signal that ended it (not the one it got at its deadline), or 0
  bool timedOut = false;
  std::string out, err;  // what it wrote to standard output and standard error, each cut to its
                         // first and last few KiB
  std::string error;
};

struct ToolboxHost {
  // `pixels` (width x height colour indexes, row by row) as the bytes of an 8-bit indexed PNG
  // file with a palette of `paletteSize` entries. False, with the reason, when it cannot.
  std::function<bool(int width, int height, const uint8_t* pixels, const Rgb* palette, int paletteSize,
                     std::vector<uint8_t>& png, std::string& error)>
      encodeIndexedPng;
  // Runs argv[0] with the arguments argv[1...], standard input empty, both outputs captured;
  // killed after timeoutSeconds, with everything it started.
  std::function<ToolboxRun(const std::vector<std::string>& argv, int timeoutSeconds)> runProgram;
  // The converter program (quorvel) that `qvl make` runs; empty when there is none.
  std::string converterPath;
  // Whether standard error is a terminal (progress is shown only there).
  bool errIsTerminal = false;
};
