// The page's hosts of the converter. The live one draws the emulated screen on the page's canvas,
// takes the keys typed on the page and keeps the PC's timer by the browser's clock; every wait
// gives the browser its turn (emscripten's ASYNCIFY unwinds the program's stack and winds it back
// when the wait is over), so the page goes on while the program waits. The scripted one is the
// headless driver's: keys from a script, virtual time, for the toolbox's runs of the converter.
#pragma once

#include <cstdint>
#include <deque>
#include <string_view>

#include "host/display/headless_host.h"
#include "services/pc/platform.h"

struct LiveHost : Host {
  std::deque<KeyEvent> keys;  // typed on the page, not yet given to the PC
  bool stopAsked = false;     // the page wants the run over: the next wait ends it
  double startMs = 0;         // the browser's clock when the PC was switched on

  void AwaitInput(WaitKind kind, bool hasDeadline, uint32_t untilTick) override;
  uint32_t TimerTicks() override;
  void WaitBegins() override;
  void DisplayModeChanging(uint8_t, uint8_t) override { Present(); }
  void Bell() override {}
  void TextScreenWrite(std::string_view bytes) override;
  void TextScreenClear() override;
  // Both go to the page's transcript below the canvas, as the native hosts echo them on the terminal.
  void GraphicsTextEcho(std::string_view bytes) override;
  void GraphicsTextLineEnd() override;
  bool ConsoleRedirected() override { return false; }

  // A new run: no keys, no stop asked, the clock from now on, the canvas drawn anew.
  void Begin();
  // Draws the shown screen on the canvas (when it changed since the last time).
  void Present();

 private:
  uint64_t shownPrint_ = 0;
  double lastTurnMs_ = 0;
  bool waitBegan_ = false;  // since the last wait began, no AwaitInput has looked for a key
  int idleWaits_ = 0;       // the waits without a time limit that found no key typed
};

// The exit code of a live run the page stopped.
constexpr int kStoppedByThePageExitCode = 4;
