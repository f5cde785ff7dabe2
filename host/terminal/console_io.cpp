/*
 * Carries the PC text screen and keyboard over the process's standard streams. Screen text is
 * converted for the terminal and flushed at once. A key is read with the terminal's settings
 * changed for that one wait only.
 */
#include "host/terminal/console_io.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "formats/terminal_text.h"
#include "host/terminal/pc_keys.h"

bool ReopenClosedStandardStreams() {
  for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
    if (fcntl(stream, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor: this one, since those below it are open.
    const int null = open("/dev/null", stream == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (null < 0) return false;
    // A descriptor other than the wanted one is moved into place and its spare copy closed.
    if (null != stream) {
      const bool moved = dup2(null, stream) == stream;
      close(null);
      if (!moved) return false;
    }
  }
  return true;
}

void WriteTextScreen(std::string_view bytes) {
  const std::string text = TerminalTextFromPc(bytes, "\n\b");
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void ClearTextScreen() {
  if (!isatty(STDOUT_FILENO)) return;
  std::fputs("\x1b[H\x1b[2J", stdout);
  std::fflush(stdout);
}

bool StandardStreamsRedirected() { return !isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO); }

bool ReadTerminalKey(int timeoutMs, KeyEvent& key) {
  if (!isatty(STDIN_FILENO)) return false;
  termios saved{};
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return false;
  termios raw = saved;
  // Keys arrive without waiting for Enter and are not echoed; ISIG is untouched, so Ctrl+C keeps
  // its usual effect.
  raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  pollfd input{STDIN_FILENO, POLLIN, 0};
  uint8_t byte = 0;
  const bool got = poll(&input, 1, timeoutMs) == 1 && (input.revents & POLLIN) && read(STDIN_FILENO, &byte, 1) == 1;
  // Restored before the result is tested, so a timeout also leaves the terminal as it was.
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  if (!got) return false;
  // Enter becomes carriage return and DEL becomes backspace, the PC's codes.
  if (byte == '\n') byte = 0x0D;
  if (byte == 0x7F) byte = 0x08;
  key = CharacterKey(byte);
  return true;
}
