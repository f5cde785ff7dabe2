// The BIOS keyboard as the program meets it: the INT 09h handler that turns key events into
// words of the type-ahead buffer in the BIOS data area (15 keys), the flag a pause watches and
// the Ctrl+Break flag. Left out: scan-code translation, shift states, the keyboard controller.
// Behaviour follows the PC BIOS keyboard services (INT 09h, INT 16h, INT 1Bh).
#include "services/pc/keyboard.h"

#include "services/pc/memory.h"

namespace {

struct KeyboardFlags {
  bool keyWentDown = false;
  bool breakPending = false;
};
KeyboardFlags gKeyboard;

constexpr uint16_t kDefaultEnd = kBiosKeyboardBuffer + 32;

uint16_t Word(uint16_t offset) { return PeekWord(kBiosDataSegment, offset); }
void SetWord(uint16_t offset, uint16_t value) { PokeWord(kBiosDataSegment, offset, value); }

// The ring buffer's bounds; memory that does not hold a sound buffer gets the power-on one.
void Bounds(uint16_t& start, uint16_t& end) {
  start = Word(kBiosKeyboardStart);
  end = Word(kBiosKeyboardEnd);
  uint16_t head = Word(kBiosKeyboardHead), tail = Word(kBiosKeyboardTail);
  bool sound = start >= kBiosKeyboardBuffer && end > start + 2 && end <= 0x0100 && (end - start) % 2 == 0 &&
               head >= start && head < end && tail >= start && tail < end && (head - start) % 2 == 0 &&
               (tail - start) % 2 == 0;
  if (!sound) {
    start = kBiosKeyboardBuffer;
    end = kDefaultEnd;
    SetWord(kBiosKeyboardStart, start);
    SetWord(kBiosKeyboardEnd, end);
    SetWord(kBiosKeyboardHead, start);
    SetWord(kBiosKeyboardTail, start);
  }
}

uint16_t Next(uint16_t offset, uint16_t start, uint16_t end) {
  offset = uint16_t(offset + 2);
  return offset >= end ? start : offset;
}

}  // namespace

void KeyboardEvent(const KeyEvent& event) {
  gKeyboard.keyWentDown = true;
  switch (event.kind) {
    case KeyKind::Shift:
      return;
    case KeyKind::CtrlBreak:
      gKeyboard.breakPending = true;
      return;
    case KeyKind::Key: {
      uint16_t start, end;
      Bounds(start, end);
      uint16_t tail = Word(kBiosKeyboardTail);
      uint16_t next = Next(tail, start, end);
      // One word stays free so that a full buffer can be told from an empty one: the BIOS
      // beeps and drops the key.
      if (next == Word(kBiosKeyboardHead)) {
        gHost->Bell();
        return;
      }
      SetWord(tail, uint16_t(event.scanCode << 8 | event.character));
      SetWord(kBiosKeyboardTail, next);
      return;
    }
  }
}

std::optional<BufferedKey> TakeBufferedKey() {
  uint16_t start, end;
  Bounds(start, end);
  uint16_t head = Word(kBiosKeyboardHead);
  if (head == Word(kBiosKeyboardTail)) return std::nullopt;
  uint16_t key = Word(head);
  SetWord(kBiosKeyboardHead, Next(head, start, end));
  return BufferedKey{uint8_t(key), uint8_t(key >> 8)};
}

bool KeyWaiting() {
  uint16_t start, end;
  Bounds(start, end);
  return Word(kBiosKeyboardHead) != Word(kBiosKeyboardTail);
}

void FlushKeyboardBuffer() {
  uint16_t start, end;
  Bounds(start, end);
  SetWord(kBiosKeyboardHead, Word(kBiosKeyboardTail));
}

bool KeyWentDown() { return gKeyboard.keyWentDown; }
void ClearKeyWentDown() { gKeyboard.keyWentDown = false; }
bool BreakPending() { return gKeyboard.breakPending; }
void ClearBreak() { gKeyboard.breakPending = false; }

void ResetKeyboard() {
  gKeyboard = KeyboardFlags{};
  SetWord(kBiosKeyboardStart, kBiosKeyboardBuffer);
  SetWord(kBiosKeyboardEnd, kDefaultEnd);
  SetWord(kBiosKeyboardHead, kBiosKeyboardBuffer);
  SetWord(kBiosKeyboardTail, kBiosKeyboardBuffer);
}
