// The BIOS keyboard as the program meets it: the INT 09h handler that turns key events into
// entries of the 15-key type-ahead buffer, the flag a pause watches and the Ctrl+Break flag.
// Left out: scan-code translation, shift states, the keyboard controller. Behaviour follows
// the PC BIOS keyboard services (INT 09h, INT 16h, INT 1Bh).
#include "services/keyboard.h"

#include <array>

namespace {

// The BIOS ring buffer has 16 word slots and holds 15 keys: one slot stays free so that a
// full buffer can be told from an empty one.
constexpr int kBufferSlots = 16;

struct KeyboardState {
  std::array<BufferedKey, kBufferSlots> buffer{};
  int head = 0;  // the next key to take
  int tail = 0;  // where the next key goes
  bool keyWentDown = false;
  bool breakPending = false;
};
KeyboardState gKeyboard;

int Next(int slot) { return (slot + 1) % kBufferSlots; }

}  // namespace

void KeyboardEvent(const KeyEvent& event) {
  KeyboardState& k = gKeyboard;
  k.keyWentDown = true;
  switch (event.kind) {
    case KeyKind::Shift:
      return;
    case KeyKind::CtrlBreak:
      k.breakPending = true;
      return;
    case KeyKind::Key:
      if (Next(k.tail) == k.head) {
        gHost->Bell();  // buffer full: the BIOS beeps and drops the key
        return;
      }
      k.buffer[k.tail] = BufferedKey{event.character, event.scanCode};
      k.tail = Next(k.tail);
      return;
  }
}

std::optional<BufferedKey> TakeBufferedKey() {
  KeyboardState& k = gKeyboard;
  if (k.head == k.tail) return std::nullopt;
  BufferedKey key = k.buffer[k.head];
  k.head = Next(k.head);
  return key;
}

bool KeyWaiting() { return gKeyboard.head != gKeyboard.tail; }

void FlushKeyboardBuffer() { gKeyboard.head = gKeyboard.tail; }

bool KeyWentDown() { return gKeyboard.keyWentDown; }
void ClearKeyWentDown() { gKeyboard.keyWentDown = false; }
bool BreakPending() { return gKeyboard.breakPending; }
void ClearBreak() { gKeyboard.breakPending = false; }

void ResetKeyboard() { gKeyboard = KeyboardState{}; }
