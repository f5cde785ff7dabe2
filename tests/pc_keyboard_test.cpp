// The BIOS keyboard: the type-ahead ring in the BIOS data area (15 keys, a full ring beeps and
// drops the key), the key-down flag every key sets, Shift and Ctrl+Break kept out of the ring,
// and ring pointers in the BIOS data that do not describe a sound ring.
#include <gtest/gtest.h>

#include <string>

#include "fake_host.h"
#include "services/pc/keyboard.h"
#include "services/pc/machine.h"
#include "services/pc/memory.h"
#include "services/runtime/power_on.h"

namespace {

class Keyboard : public ::testing::Test {
 protected:
  void SetUp() override { PowerOn(*FindMachine("vga")); }
  FakeHost& host() { return scoped.host; }
  ScopedHost scoped;
};

void Press(uint8_t character, uint8_t scanCode = 0) { KeyboardEvent({KeyKind::Key, character, scanCode}); }

// Every key in the ring, oldest first, as characters (a scan code alone as '#').
std::string TakeAll() {
  std::string keys;
  while (std::optional<BufferedKey> key = TakeBufferedKey()) keys += key->character ? char(key->character) : '#';
  return keys;
}

TEST_F(Keyboard, RingHolds15KeysOldestFirstAndBeepsWhenFull) {
  const std::string alphabet = "abcdefghijklmnopqrstuvwxyz";
  for (char c : alphabet.substr(0, 16)) Press(uint8_t(c));
  EXPECT_EQ(host().bells, 1);  // the 16th key is dropped
  EXPECT_EQ(TakeAll(), alphabet.substr(0, 15));
  EXPECT_FALSE(KeyWaiting());
  // Round and round the ring: taking a key makes room for one more.
  std::string typed, taken;
  for (int round = 0; round < 40; ++round) {
    char c = alphabet[round % 26];
    Press(uint8_t(c), uint8_t(round));
    typed += c;
    if (round % 3 == 2) taken += TakeAll();
  }
  taken += TakeAll();
  EXPECT_EQ(taken, typed);
  EXPECT_EQ(host().bells, 1);
}

TEST_F(Keyboard, KeysKeepCharacterAndScanCode) {
  Press(0, 77);
  Press('\r', 0x1C);
  Press(0xFF, 0xFF);
  std::optional<BufferedKey> right = TakeBufferedKey(), enter = TakeBufferedKey(), last = TakeBufferedKey();
  ASSERT_TRUE(right && enter && last);
  EXPECT_EQ(right->character, 0);
  EXPECT_EQ(right->scanCode, 77);
  EXPECT_EQ(enter->character, 13);
  EXPECT_EQ(enter->scanCode, 0x1C);
  EXPECT_EQ(last->character, 0xFF);
  EXPECT_EQ(last->scanCode, 0xFF);
  EXPECT_FALSE(TakeBufferedKey());
}

TEST_F(Keyboard, EveryKeyGoingDownSetsTheFlagOnlyKeysAreBuffered) {
  struct Case {
    KeyEvent event;
    bool buffered, breaks;
  };
  const Case cases[] = {
      {{KeyKind::Key, 'a', 0x1E}, true, false},
      {{KeyKind::Key, 0, 59}, true, false},
      {{KeyKind::Shift, 0, 0}, false, false},
      {{KeyKind::Shift, 'x', 0x2A}, false, false},  // whatever it carries
      {{KeyKind::CtrlBreak, 0, 0}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << int(c.event.kind) << ", character " << int(c.event.character)
                                    << ", scan code " << int(c.event.scanCode));
    ResetKeyboard();
    EXPECT_FALSE(KeyWentDown());
    KeyboardEvent(c.event);
    EXPECT_TRUE(KeyWentDown());
    EXPECT_EQ(KeyWaiting(), c.buffered);
    EXPECT_EQ(BreakPending(), c.breaks);
    ClearKeyWentDown();
    ClearBreak();
    EXPECT_FALSE(KeyWentDown());
    EXPECT_FALSE(BreakPending());
    EXPECT_EQ(KeyWaiting(), c.buffered);  // clearing the flags leaves the ring alone
  }
  EXPECT_EQ(host().bells, 0);
}

TEST_F(Keyboard, FlushEmptiesTheRingAndKeepsTheFlags) {
  Press('a');
  Press('b');
  KeyboardEvent({KeyKind::CtrlBreak, 0, 0});
  FlushKeyboardBuffer();
  EXPECT_FALSE(KeyWaiting());
  EXPECT_FALSE(TakeBufferedKey());
  EXPECT_TRUE(KeyWentDown());
  EXPECT_TRUE(BreakPending());
  Press('c');
  EXPECT_EQ(TakeAll(), "c");
}

TEST_F(Keyboard, RingPointersInTheBiosDataAreCheckedBeforeUse) {
  struct Case {
    const char* what;
    uint16_t start, end, head, tail;
    size_t holds;  // keys the ring takes afterwards
  };
  const Case cases[] = {
      {"a smaller ring", 0x1E, 0x26, 0x1E, 0x1E, 3},
      {"head beyond the end", 0x1E, 0x3E, 0x40, 0x1E, 15},
      {"odd tail", 0x1E, 0x3E, 0x1E, 0x21, 15},
      {"end before start", 0x3E, 0x1E, 0x1E, 0x1E, 15},
      {"end outside the data area", 0x1E, 0xFFFE, 0x1E, 0x1E, 15},
      {"start at 0", 0x0000, 0x0020, 0x0000, 0x0000, 15},
      {"one word", 0x1E, 0x20, 0x1E, 0x1E, 15},
  };
  for (const Case& c : cases) {
    ResetKeyboard();
    PokeWord(kBiosDataSegment, kBiosKeyboardStart, c.start);
    PokeWord(kBiosDataSegment, kBiosKeyboardEnd, c.end);
    PokeWord(kBiosDataSegment, kBiosKeyboardHead, c.head);
    PokeWord(kBiosDataSegment, kBiosKeyboardTail, c.tail);
    host().bells = 0;
    std::string typed;
    for (size_t i = 0; i < 20; ++i) {
      typed += char('A' + i);
      Press(uint8_t('A' + i));
    }
    EXPECT_EQ(TakeAll(), typed.substr(0, c.holds)) << c.what;
    EXPECT_EQ(host().bells, int(20 - c.holds)) << c.what;
    uint16_t head = PeekWord(kBiosDataSegment, kBiosKeyboardHead);
    EXPECT_GE(head, 0x1E) << c.what;
    EXPECT_LT(head, 0x3E) << c.what;
  }
}

}  // namespace
