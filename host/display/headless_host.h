// The host without a window: the screen lives in memory only, time is virtual and the keys
// come from a script. A timed wait with no key to come takes its ticks at once, so runs are
// fast and repeatable; an unlimited wait after the script's last key ends the run (exit 3).
#pragma once

#include <cstddef>
#include <vector>

#include "host/display/screen.h"
#include "services/pc/platform.h"

struct HeadlessHost : Host {
  std::vector<KeyEvent> script;  // pressed one per wait, in order
  size_t nextKey = 0;
  uint32_t ticks = 0;
  Snapshots snapshots;

  void AwaitInput(WaitKind kind, bool hasDeadline, uint32_t untilTick) override;
  uint32_t TimerTicks() override { return ticks; }
  void WaitBegins() override;
  void DisplayModeChanging(uint8_t fromMode, uint8_t toMode) override;
  void Bell() override {}
  void TextScreenWrite(std::string_view bytes) override;
  void TextScreenClear() override;
  void GraphicsTextEcho(std::string_view bytes) override;
  void GraphicsTextLineEnd() override;
  bool ConsoleRedirected() override;
};

// Said on standard error when the script is used up while the program waits with no time limit.
constexpr const char* kKeyScriptEndedMessage =
    "quorvel: the key script ended while the program waited for a key\n";
constexpr int kKeyScriptEndedExitCode = 3;
