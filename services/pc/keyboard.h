// The keyboard as the BIOS keeps it: the interrupt handler that takes key events from the
// host, the type-ahead buffer, the flag that ends a pause and the Ctrl+Break flag.
#pragma once

#include <cstdint>
#include <optional>

#include "services/pc/platform.h"

// The keyboard interrupt: a key going down. Keys go into the buffer (a full buffer drops
// the key with a beep); every event, Shift and Ctrl+Break too, sets the key-down flag;
// Ctrl+Break sets the break flag instead of buffering.
void KeyboardEvent(const KeyEvent& event);

struct BufferedKey {
  uint8_t character;
  uint8_t scanCode;
};
// The buffer (in the BIOS data area, 0040:001Eh) holds 15 keys, oldest first.
std::optional<BufferedKey> TakeBufferedKey();
bool KeyWaiting();
void FlushKeyboardBuffer();

// Set by any key going down since the last clear.
bool KeyWentDown();
void ClearKeyWentDown();
bool BreakPending();
void ClearBreak();

// The buffer empty and both flags clear, as at power-on.
void ResetKeyboard();
