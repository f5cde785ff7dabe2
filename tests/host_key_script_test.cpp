// Key scripts (--keys, --type-ahead): characters, named keys and braces become the PC's keys;
// faulty scripts are refused with a message naming the fault.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/terminal/key_script.h"
#include "host/terminal/pc_keys.h"

using testing::HasSubstr;

namespace {

struct Key {
  KeyKind kind;
  uint8_t character, scanCode;
};
bool operator==(const KeyEvent& a, const Key& b) {
  return a.kind == b.kind && a.character == b.character && a.scanCode == b.scanCode;
}
constexpr KeyKind K = KeyKind::Key;

struct ScriptCase {
  const char* script;
  std::vector<Key> keys;
};

const ScriptCase kScripts[] = {
    {"", {}},
    {"a", {{K, 0x61, 0x1E}}},
    {"A", {{K, 0x41, 0x1E}}},
    {"pic", {{K, 'p', 0x19}, {K, 'i', 0x17}, {K, 'c', 0x2E}}},
    {"Zz0 9", {{K, 'Z', 0x2C}, {K, 'z', 0x2C}, {K, '0', 0x0B}, {K, ' ', 0x39}, {K, '9', 0x0A}}},
    {".,/\\\"", {{K, '.', 0x34}, {K, ',', 0x33}, {K, '/', 0x35}, {K, '\\', 0x2B}, {K, '"', 0x28}}},
    {"}!~", {{K, '}', 0x1B}, {K, '!', 0x02}, {K, '~', 0x29}}},
    {"{Enter}", {{K, 0x0D, 0x1C}}},
    {"{Esc}{Backspace}{Tab}{Space}",
     {{K, 0x1B, 0x01}, {K, 0x08, 0x0E}, {K, 0x09, 0x0F}, {K, 0x20, 0x39}}},
    {"{Up}{Down}{Left}{Right}", {{K, 0, 0x48}, {K, 0, 0x50}, {K, 0, 0x4B}, {K, 0, 0x4D}}},
    {"{F1}{F2}{F10}{F11}{F12}", {{K, 0, 0x3B}, {K, 0, 0x3C}, {K, 0, 0x44}, {K, 0, 0x85}, {K, 0, 0x86}}},
    {"{Shift}{CtrlBreak}", {{KeyKind::Shift, 0, 0}, {KeyKind::CtrlBreak, 0, 0}}},
    {"{enter}{ESC}", {{K, 0x0D, 0x1C}, {K, 0x1B, 0x01}}},
    {"{{", {{K, '{', 0x1A}}},
    {"{{Enter}", {{K, '{', 0x1A}, {K, 'E', 0x12}, {K, 'n', 0x31}, {K, 't', 0x14}, {K, 'e', 0x12},
                  {K, 'r', 0x13}, {K, '}', 0x1B}}},
    {"a{Enter}b", {{K, 'a', 0x1E}, {K, 0x0D, 0x1C}, {K, 'b', 0x30}}},
    {"x\n", {{K, 'x', 0x2D}, {K, 0x0D, 0x1C}}},
    // UTF-8 text types the PC character that shows it (typed with Alt and the keypad: no scan code).
    {"\xC3\xA9\xE2\x96\x84", {{K, 0x82, 0}, {K, 0xDC, 0}}},
    // Bytes that are not UTF-8 are PC characters themselves.
    {"\xDC", {{K, 0xDC, 0}}},
};

TEST(KeyScript, CharactersAndNamedKeysBecomePcKeys) {
  for (const ScriptCase& c : kScripts) {
    SCOPED_TRACE(c.script);
    std::vector<KeyEvent> keys;
    std::string error;
    ASSERT_TRUE(ParseKeyScript(c.script, keys, error)) << error;
    ASSERT_EQ(keys.size(), c.keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
      EXPECT_TRUE(keys[i] == c.keys[i]) << "key " << i << ": " << int(keys[i].character) << "/"
                                        << int(keys[i].scanCode);
  }
}

TEST(KeyScript, FaultyScriptsAreRefusedWithTheFault) {
  const struct {
    const char* script;
    const char* named;
  } kFaults[] = {
      {"{Foo}", "{Foo}"},
      {"ab{Entr}", "{Entr}"},
      {"{}", "{}"},
      {"{F13}", "{F13}"},
      {"{Enter", "never closed"},
      {"x{", "never closed"},
      {"\xE2\x82\xAC", "U+20AC"},  // the euro sign has no PC character
  };
  for (const auto& f : kFaults) {
    SCOPED_TRACE(f.script);
    std::vector<KeyEvent> keys;
    std::string error;
    EXPECT_FALSE(ParseKeyScript(f.script, keys, error));
    EXPECT_THAT(error, HasSubstr(f.named));
  }
}

TEST(PcKeys, ControlCharactersHaveTheirLettersScanCodes) {
  EXPECT_EQ(ScanCodeOf(0x01), 0x1E);  // Ctrl+A
  EXPECT_EQ(ScanCodeOf(0x1A), 0x2C);  // Ctrl+Z
  EXPECT_EQ(ScanCodeOf(0x0D), 0x1C);
  EXPECT_EQ(ScanCodeOf(0x1B), 0x01);
  EXPECT_EQ(ScanCodeOf(0x7F), 0);
  EXPECT_EQ(ScanCodeOf(0xE1), 0);
}

}  // namespace
