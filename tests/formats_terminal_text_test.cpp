// Text from outside the program made harmless for a terminal: controls become visible escapes,
// well-formed characters stay as they read, the PC's characters become UTF-8 (code page 437).
#include <gtest/gtest.h>

#include <string>

#include "formats/cp437.h"
#include "formats/terminal_text.h"

namespace {

TEST(TerminalText, ControlsBecomeEscapesAndCharactersStay) {
  const struct {
    std::string text, shown;
  } kCases[] = {
      {"PIC", "PIC"},
      {"C:\\SUB\\PIC.BMP", "C:\\SUB\\PIC.BMP"},  // a backslash is shown as it is
      {"\x1b]2;X\a", "\\x1b]2;X\\x07"},          // the window title sequence
      {"a\nb\tc\rd", "a\\x0ab\\x09c\\x0dd"},      // no line end of the caller's own
      {std::string("\0x", 2), "\\x00x"},
      {"\x7f", "\\x7f"},
      {"\x9b" "31m", "\\x9b31m"},                 // an 8-bit CSI
      {"\xc2\x9b" "31m", "\\xc2\\x9b31m"},        // the CSI as a UTF-8 character
      {"\xc2\x80\xc2\x9f", "\\xc2\\x80\\xc2\\x9f"},
      {"\xc2\xa0\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "\xc2\xa0\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
      {"\xc0\x9b", "\\xc0\\x9b"},                 // an overlong CSI
      {"\xe2\x82", "\\xe2\\x82"},                 // cut short
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},        // a surrogate
      {"\xe9t\xe9", "\\xe9t\\xe9"},               // Latin-1, not UTF-8
  };
  for (const auto& c : kCases) EXPECT_EQ(TerminalText(c.text), c.shown) << c.shown;
}

TEST(TerminalText, PcCharactersAsUtf8) {
  const struct {
    std::string pc, kept, shown;
  } kCases[] = {
      {"PIC.BMP", "", "PIC.BMP"},
      {"\x82", "", "\xc3\xa9"},               // e acute
      {"\x9b", "", "\xc2\xa2"},               // a cent sign on the PC, never a CSI
      {"\xc2\x9b", "", "\xe2\x94\xac\xc2\xa2"},
      {"\xdb\xff", "", "\xe2\x96\x88\xc2\xa0"},
      {"\x1b[2J\x7f", "", "\\x1b[2J\\x7f"},
      {std::string("\0", 1), "", "\\x00"},
      {"a\nb\bc\ad", "\n\b", "a\nb\bc\\x07d"},  // the caller's own line controls
      {"a\nb", "", "a\\x0ab"},
  };
  for (const auto& c : kCases) EXPECT_EQ(TerminalTextFromPc(c.pc, c.kept), c.shown) << c.shown;
}

TEST(Cp437, EveryCharacterRoundTripsThroughUnicode) {
  for (int c = 0; c < 256; ++c) {
    const auto back = Cp437FromUnicode(UnicodeFromCp437(uint8_t(c)));
    ASSERT_TRUE(back.has_value()) << c;
    EXPECT_EQ(*back, c);
  }
}

TEST(Cp437, MalformedUtf8IsNotDecoded) {
  char32_t cp = 0;
  for (const char* bad : {"\x80", "\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82"})
    EXPECT_EQ(DecodeUtf8(bad, 0, cp), 0u) << bad;
  EXPECT_EQ(DecodeUtf8("\xF0\x9F\x98\x80", 0, cp), 4u);
  EXPECT_EQ(cp, char32_t(0x1F600));
}

}  // namespace
