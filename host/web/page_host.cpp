#include "host/web/page_host.h"

#include <emscripten.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "formats/terminal_text.h"
#include "host/display/screen.h"
#include "services/pc/errors.h"
#include "services/pc/keyboard.h"

namespace {

// The PC's timer: 1,193,182 Hz divided by 65536, about 18.2 ticks a second.
constexpr double kTicksPerMs = 1193182.0 / 65536.0 / 1000.0;
// The longest the program keeps the browser waiting while it computes between keyboard polls,
// and the longest turn the browser gets in a wait before the program looks at its keys again.
constexpr double kLongestRunMs = 16;
constexpr double kTurnMs = 10;

// The page's canvas takes the screen as RGBA rows, as many rows as the mode shows: the page
// stretches 640x350 to 4:3 itself. A text screen draws nothing (0 rows).
EM_JS(void, quorvel_page_present, (const uint8_t* rgba, int width, int height), {
  if (Module.presentScreen) Module.presentScreen(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});
// The program waits for a key with nothing typed: the screen the page shows is the one a headless
// run's last screenshot shows when its key script ends there.
EM_JS(void, quorvel_page_idle, (int waits), {
  if (Module.idle) Module.idle(waits);
});
EM_JS(void, quorvel_page_text, (const char* utf8, int clear), {
  if (Module.textScreen) Module.textScreen(UTF8ToString(utf8), clear);
});

uint64_t Fingerprint(const ShownScreen& screen) {
  uint64_t h = 1469598103934665603ull ^ uint64_t(screen.height);
  const size_t n = size_t(screen.width) * size_t(screen.height);
  for (size_t i = 0; i < n; ++i) h = (h ^ screen.pixels[i]) * 1099511628211ull;
  for (int c = 0; c < screen.colours; ++c)
    h = (h ^ (uint32_t(screen.rgb[c][0]) << 16 | uint32_t(screen.rgb[c][1]) << 8 | screen.rgb[c][2])) *
        1099511628211ull;
  return h;
}

}  // namespace

void LiveHost::AwaitInput(WaitKind kind, bool hasDeadline, uint32_t untilTick) {
  if (stopAsked) throw ProgramEnd{kStoppedByThePageExitCode};
  const bool takesKeys = !(kind == WaitKind::AnyKey && hasDeadline);
  if (takesKeys && !keys.empty()) {
    waitBegan_ = false;
    KeyboardEvent(keys.front());
    keys.pop_front();
    return;
  }
  if (waitBegan_ && takesKeys && !hasDeadline) {
    waitBegan_ = false;
    quorvel_page_idle(++idleWaits_);
  }
  const double now = emscripten_get_now();
  // A poll between two steps of work returns at once, unless the browser has waited too long.
  if (kind == WaitKind::KeyPoll && now - lastTurnMs_ < kLongestRunMs) return;
  Present();
  double turn = kTurnMs;
  if (hasDeadline) turn = std::clamp((int32_t(untilTick - TimerTicks())) / kTicksPerMs, 0.0, kTurnMs);
  emscripten_sleep(unsigned(turn));
  lastTurnMs_ = emscripten_get_now();
  if (stopAsked) throw ProgramEnd{kStoppedByThePageExitCode};
}

void LiveHost::Begin() {
  keys.clear();
  stopAsked = false;
  startMs = emscripten_get_now();
  shownPrint_ = 0;
  lastTurnMs_ = startMs;
  waitBegan_ = false;
  idleWaits_ = 0;
}

void LiveHost::WaitBegins() {
  waitBegan_ = true;
  Present();
}

uint32_t LiveHost::TimerTicks() { return uint32_t((emscripten_get_now() - startMs) * kTicksPerMs); }

void LiveHost::TextScreenWrite(std::string_view bytes) { quorvel_page_text(TerminalTextFromPc(bytes).c_str(), 0); }

void LiveHost::GraphicsTextEcho(std::string_view bytes) {
  quorvel_page_text(TerminalTextFromPc(bytes).c_str(), 0);
}

void LiveHost::GraphicsTextLineEnd() { quorvel_page_text("\n", 0); }

void LiveHost::TextScreenClear() { quorvel_page_text("", 1); }

void LiveHost::Present() {
  static const std::unique_ptr<ShownScreen> screen = std::make_unique_for_overwrite<ShownScreen>();
  static std::vector<uint8_t> rgba;
  ReadShownScreen(*screen);
  const uint64_t print = Fingerprint(*screen);
  if (print == shownPrint_) return;
  shownPrint_ = print;
  const size_t n = size_t(screen->width) * size_t(screen->height);
  rgba.resize(n * 4);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* c = screen->rgb[screen->pixels[i] % kMaxModeColours];
    rgba[i * 4] = c[0], rgba[i * 4 + 1] = c[1], rgba[i * 4 + 2] = c[2], rgba[i * 4 + 3] = 255;
  }
  quorvel_page_present(rgba.data(), screen->width, screen->height);
}
