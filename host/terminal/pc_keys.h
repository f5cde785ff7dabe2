// The PC's side of a key: the character of the PC character set (code page 437) and the
// keyboard scan code (set 1, as the keyboard BIOS returns it) for the keys of a US keyboard.
#pragma once

#include <cstdint>

#include "services/pc/platform.h"

// Scan codes of the keys without a character and of the named keys.
constexpr uint8_t kScanEsc = 0x01;
constexpr uint8_t kScanBackspace = 0x0E;
constexpr uint8_t kScanTab = 0x0F;
constexpr uint8_t kScanEnter = 0x1C;
constexpr uint8_t kScanSpace = 0x39;
constexpr uint8_t kScanF1 = 0x3B;   // F1 to F10 are 3Bh to 44h
constexpr uint8_t kScanF11 = 0x85;
constexpr uint8_t kScanF12 = 0x86;
constexpr uint8_t kScanHome = 0x47;
constexpr uint8_t kScanUp = 0x48;
constexpr uint8_t kScanPageUp = 0x49;
constexpr uint8_t kScanLeft = 0x4B;
constexpr uint8_t kScanRight = 0x4D;
constexpr uint8_t kScanEnd = 0x4F;
constexpr uint8_t kScanDown = 0x50;
constexpr uint8_t kScanPageDown = 0x51;
constexpr uint8_t kScanInsert = 0x52;
constexpr uint8_t kScanDelete = 0x53;

// The key that types a PC character on a US keyboard: its scan code (a shifted character has
// the scan code of its key; a control character that of its letter). 0 for characters no key
// types (those above 127 are typed with Alt and the numeric keypad, which has no scan code).
uint8_t ScanCodeOf(uint8_t character);
KeyEvent CharacterKey(uint8_t character);
// A key without a character (cursor and function keys): character 0 and the scan code.
KeyEvent ExtendedKey(uint8_t scanCode);
