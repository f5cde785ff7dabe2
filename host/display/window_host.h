// The host with a window (SDL2): the emulated graphics screen shown with the colours of the
// palette and DAC on a 4:3 area (640x480 1:1, 640x350 stretched), scaled by whole multiples
// when the window is larger; the window's keys as PC keys; the timer in real time (18.2 ticks
// a second). The window is shown only while a graphics mode is set; the text screen is the
// console. Frames are presented where the program waits, at most 60 times a second.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "host/display/screen.h"
#include "services/pc/platform.h"

struct SDL_Window;
struct SDL_Surface;
union SDL_Event;

struct WindowHost : Host {
  // Scripted keys (--keys): pressed one per wait, each after the program has waited
  // `keyDelayMs` for it; the window's own keys work alongside.
  std::vector<KeyEvent> script;
  size_t nextKey = 0;
  int keyDelayMs = 0;
  Snapshots snapshots;

  ~WindowHost() override;
  void AwaitInput(WaitKind kind, bool hasDeadline, uint32_t untilTick) override;
  uint32_t TimerTicks() override;
  void WaitBegins() override;
  void DisplayModeChanging(uint8_t fromMode, uint8_t toMode) override;
  void Bell() override;
  void TextScreenWrite(std::string_view bytes) override;
  void TextScreenClear() override;
  void GraphicsTextEcho(std::string_view bytes) override;
  bool ConsoleRedirected() override;

  // Internal state, set up by OpenWindowHost.
  SDL_Window* window = nullptr;
  SDL_Surface* picture = nullptr;  // the scaled 4:3 picture, over `pixels`
  std::vector<uint32_t> pixels;
  int pictureScale = 0;
  int surfaceWidth = 0, surfaceHeight = 0;  // the window surface last drawn
  int pollsThisWait = 0;
  bool shown = false;
  bool mustPresent = true;
  bool lastDownWasCombination = false;  // the key went down with Ctrl or Alt: its text is not typed
  uint8_t pendingScanCode = 0;          // the scan code of the key whose text comes next
  uint64_t presentedFingerprint = 0;
  std::chrono::steady_clock::time_point start, lastPresent, waitStart;
  std::unique_ptr<ShownScreen> screen = std::make_unique_for_overwrite<ShownScreen>();
  uint32_t audioDevice = 0;
  bool audioTried = false;

  bool HandleEvent(const SDL_Event& event, WaitKind kind);  // true: a key was delivered
  void Present(bool force);
  void PresentIfDue();
  std::chrono::steady_clock::time_point TickTime(uint64_t tick) const;
};

// Loads SDL, opens its video (fails without a display: also when the only video driver SDL can
// open is its offscreen or dummy one, which nobody sees) and the hidden window, sized to show
// the screen at `scale` (1, 2, ...). Null, with the reason, when no window can be opened.
std::unique_ptr<WindowHost> OpenWindowHost(int scale, std::string& error);

// The window's title.
constexpr const char* kWindowTitle = "QUORVEL";
