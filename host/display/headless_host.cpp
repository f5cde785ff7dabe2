#include "host/display/headless_host.h"

#include <cstdio>
#include <string>

#include "formats/terminal_text.h"
#include "host/terminal/console_io.h"
#include "services/pc/errors.h"
#include "services/pc/keyboard.h"

void HeadlessHost::AwaitInput(WaitKind kind, bool hasDeadline, uint32_t untilTick) {
  // The short moment before "Hit any key" is read throws keys away: the script keeps its next
  // key for the wait that follows.
  const bool takesKeys = !(kind == WaitKind::AnyKey && hasDeadline);
  if (takesKeys && nextKey < script.size()) {
    KeyboardEvent(script[nextKey++]);
    return;
  }
  if (!hasDeadline) {
    std::fputs(kKeyScriptEndedMessage, stderr);
    throw ProgramEnd{kKeyScriptEndedExitCode};
  }
  if (int32_t(untilTick - ticks) > 0) ticks = untilTick;
}

void HeadlessHost::WaitBegins() { TakeSnapshot(snapshots); }

void HeadlessHost::DisplayModeChanging(uint8_t fromMode, uint8_t toMode) {
  if (fromMode != toMode) TakeSnapshot(snapshots);  // nothing on the text screen
}

void HeadlessHost::TextScreenWrite(std::string_view bytes) { WriteTextScreen(bytes); }

void HeadlessHost::TextScreenClear() { ClearTextScreen(); }

void HeadlessHost::GraphicsTextEcho(std::string_view bytes) {
  const std::string text = TerminalTextFromPc(bytes);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

void HeadlessHost::GraphicsTextLineEnd() {
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

bool HeadlessHost::ConsoleRedirected() { return StandardStreamsRedirected(); }
