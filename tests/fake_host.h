// A scripted host for the service tests: a queue of key events, one delivered per wait that
// finds the buffer empty, virtual timer ticks, and a record of everything the services told it.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "services/pc/adapter.h"
#include "services/pc/errors.h"
#include "services/pc/keyboard.h"
#include "services/pc/platform.h"
#include "services/pc/video_bios.h"

struct FakeHost : Host {
  struct Wait {
    WaitKind kind;
    bool hasDeadline;
    uint32_t untilTick;
    uint32_t tickAtStart;
  };

  static constexpr int kMostEmptyPolls = 100000;
  int emptyPolls = 0;           // polls of an empty keyboard since the last key

  std::deque<KeyEvent> keys;    // delivered one per AwaitInput
  uint32_t ticks = 1000;        // virtual time: a deadline wait with no key jumps to it
  bool redirected = false;
  std::vector<Wait> waits;
  int waitBegins = 0;
  int bells = 0;
  std::string textScreen;       // everything written to the text screen
  int textClears = 0;
  std::string graphicsEcho;     // everything echoed from the graphics screen
  std::string printed;          // both of them, in the order they came
  std::vector<std::pair<uint8_t, uint8_t>> modeChanges;
  std::function<void(WaitKind)> onWait;  // called at the start of every wait
  std::function<void(uint8_t, uint8_t)> onModeChange;  // called before every mode switch

  void AwaitInput(WaitKind kind, bool hasDeadline, uint32_t untilTick) override {
    waits.push_back({kind, hasDeadline, untilTick, ticks});
    if (onWait) onWait(kind);
    // The short moment before the "Hit any key" key is read takes no key of the script.
    bool takesKeys = !(kind == WaitKind::AnyKey && hasDeadline);
    if (takesKeys && !keys.empty()) {
      KeyEvent event = keys.front();
      keys.pop_front();
      KeyboardEvent(event);
      emptyPolls = 0;
      return;
    }
    if (hasDeadline) {
      if (int32_t(untilTick - ticks) > 0) ticks = untilTick;
      return;
    }
    // A poll of an empty keyboard returns at once; a run that only polls once the keys are
    // used up (a command loop) would poll for ever, so it ends as a run with no time limit does.
    if (kind == WaitKind::KeyPoll && ++emptyPolls < kMostEmptyPolls) return;
    throw ProgramEnd{3};  // the script has ended while the program waits with no time limit
  }
  uint32_t TimerTicks() override { return ticks; }
  void WaitBegins() override { ++waitBegins; }
  void DisplayModeChanging(uint8_t from, uint8_t to) override {
    modeChanges.push_back({from, to});
    if (onModeChange) onModeChange(from, to);
  }
  void Bell() override { ++bells; }
  void TextScreenWrite(std::string_view bytes) override {
    textScreen.append(bytes);
    printed.append(bytes);
  }
  void TextScreenClear() override { ++textClears; }
  void GraphicsTextEcho(std::string_view bytes) override {
    graphicsEcho.append(bytes);
    printed.append(bytes);
  }
  bool ConsoleRedirected() override { return redirected; }

  // Key events for typed text: each character a key (Enter is 13 with scan code 1Ch).
  void Type(std::string_view text) {
    for (unsigned char c : text) keys.push_back(KeyEvent{KeyKind::Key, c, 0});
  }
  void Press(KeyKind kind, uint8_t character = 0, uint8_t scanCode = 0) {
    keys.push_back(KeyEvent{kind, character, scanCode});
  }
  int WaitsOf(WaitKind kind) const {
    int n = 0;
    for (const Wait& w : waits) n += w.kind == kind;
    return n;
  }
};

// Installs a FakeHost as gHost for the lifetime of the object and puts the previous one back.
struct ScopedHost {
  FakeHost host;
  Host* previous;
  ScopedHost() : previous(gHost) { gHost = &host; }
  ~ScopedHost() { gHost = previous; }
  ScopedHost(const ScopedHost&) = delete;
  ScopedHost& operator=(const ScopedHost&) = delete;
};

// The exit code a call ends the program with, or -1 when it returns.
template <class F>
int ExitCodeOf(F&& call) {
  try {
    call();
  } catch (const ProgramEnd& end) {
    return end.exitCode;
  }
  return -1;
}

// Whether the text cell (row and column from 1) of the 640x480 mode shows `glyph` of the
// 8x16 font in `colour` on colour 0, read straight from the four planes; a failure names the
// first scan line and plane that differ.
inline testing::AssertionResult CellShows(int row, int column, uint8_t glyph, uint8_t colour) {
  constexpr int kHeight = 16;
  for (int scan = 0; scan < kHeight; ++scan) {
    uint16_t offset = uint16_t(((row - 1) * kHeight + scan) * 80 + column - 1);
    uint8_t bits = kFont8x16[glyph * kHeight + scan];
    for (int plane = 0; plane < 4; ++plane) {
      uint8_t expected = (colour >> plane & 1) ? bits : 0;
      if (PlaneByte(plane, offset) != expected)
        return testing::AssertionFailure() << "cell " << row << "," << column << " is not glyph " << int(glyph)
                                           << " in colour " << int(colour) << ": its scan line " << scan
                                           << " holds " << int(PlaneByte(plane, offset)) << " in plane " << plane
                                           << ", not " << int(expected);
    }
  }
  return testing::AssertionSuccess();
}

// Whether the cells from (row, column) on show `text` in `colour` on colour 0.
inline testing::AssertionResult RowShows(int row, int column, std::string_view text, uint8_t colour) {
  for (size_t i = 0; i < text.size(); ++i) {
    const testing::AssertionResult cell = CellShows(row, column + int(i), uint8_t(text[i]), colour);
    if (!cell) return testing::AssertionFailure() << "row " << row << " is not \"" << text << "\": " << cell.message();
  }
  return testing::AssertionSuccess();
}
