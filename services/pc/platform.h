// What the emulated PC needs from the machine it runs on: the keyboard's key events, the
// system timer, the screen's moments of interest, the speaker and the console the program
// was started from. The host layer implements it (a window or headless); tests give their own.
#pragma once

#include <cstdint>
#include <string_view>

// A key going down, as the keyboard interrupt sees it.
enum class KeyKind : uint8_t {
  Key,        // a key with a character or a scan code: goes into the keyboard buffer
  Shift,      // a key going down with no character (Shift, Ctrl, Alt): never buffered
  CtrlBreak,  // Ctrl+Break: sets the break flag, never buffered
};
struct KeyEvent {
  KeyKind kind = KeyKind::Key;
  uint8_t character = 0;  // 0 for keys without a character
  uint8_t scanCode = 0;
};

// Why the program waits.
enum class WaitKind : uint8_t {
  KeyPoll,    // a keyboard poll found no key; the caller polls again (no time limit)
  Pause,      // a timed pause (a deadline is given) or an unlimited one
  LineInput,  // the line input waits for the next key
  AnyKey,     // "Hit any key to return to system": with a deadline, the short moment before
              // the key is read (keys pressed then are thrown away, so a key script keeps its
              // next key for the wait without a deadline); without one, the wait for the key
};

struct Host {
  virtual ~Host() = default;

  // The program waits for input and no key is waiting. The host delivers the key events of
  // this moment through KeyboardEvent() (keyboard.h) and returns: as soon as a key event was
  // delivered, when the tick count reaches untilTick (hasDeadline), or for a KeyPoll after a
  // millisecond at most. A key source that can never deliver another key while the wait has
  // no time limit ends the program itself (ProgramEnd with exit code 3).
  virtual void AwaitInput(WaitKind kind, bool hasDeadline, uint32_t untilTick) = 0;

  // The BIOS timer tick count, 18.2 ticks per second.
  virtual uint32_t TimerTicks() = 0;

  // The program begins to wait for input (once per wait): a screenshot moment.
  virtual void WaitBegins() = 0;

  // The video BIOS is about to switch from one mode to another (03h text, 10h, 12h).
  virtual void DisplayModeChanging(uint8_t fromMode, uint8_t toMode) = 0;

  // The bell character reached the console.
  virtual void Bell() = 0;

  // The text screen the program was started from is the console: text and clears go there.
  virtual void TextScreenWrite(std::string_view bytes) = 0;
  virtual void TextScreenClear() = 0;

  // Text the program printed on the graphics screen, a piece at a time: each byte is a
  // character drawn (code page 437; a control character is drawn as the font shows it).
  virtual void GraphicsTextEcho(std::string_view bytes) = 0;
  // The echoed line ends: the cursor left the row the text was printed on.
  virtual void GraphicsTextLineEnd() { GraphicsTextEcho("\n"); }

  // True when standard input or standard output is redirected.
  virtual bool ConsoleRedirected() = 0;
};

// A host with no keyboard, virtual time and no screen: the default until the program or a
// test installs its own. A wait with no time limit ends the program with exit code 3.
struct QuietHost : Host {
  uint32_t ticks = 0;
  void AwaitInput(WaitKind kind, bool hasDeadline, uint32_t untilTick) override;
  uint32_t TimerTicks() override { return ticks; }
  void WaitBegins() override {}
  void DisplayModeChanging(uint8_t, uint8_t) override {}
  void Bell() override {}
  void TextScreenWrite(std::string_view) override {}
  void TextScreenClear() override {}
  void GraphicsTextEcho(std::string_view) override {}
  bool ConsoleRedirected() override { return true; }
};

extern Host* gHost;
