// The console services on the emulated VGA with a scripted host: the command tail, text at the
// cursor with its wrapping and the scrolling text window, the argument checks (error 5), the
// line input with its echo, cursor mark, key rules and field rules, Ctrl+Break, the keyboard
// poll, the timed pause, the bell and the decimal text of numbers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "fake_host.h"
#include "services/pc/machine.h"
#include "services/pc/video_bios.h"
#include "services/runtime/console.h"
#include "services/runtime/power_on.h"
#include "services/runtime/screen.h"

using testing::HasSubstr;
using testing::IsEmpty;

namespace {

constexpr int kFontHeight = 16;

class Console : public ::testing::Test {
 protected:
  void SetUp() override {
    PowerOn(*FindMachine("vga"));
    host().redirected = true;
  }
  void TearDown() override { SetCommandLine(""); }
  FakeHost& host() { return scoped.host; }
  static void Graphics(uint8_t mode = kMode640x480) { ASSERT_EQ(SetDisplayMode(mode), ErrorCode::None); }
  static int Row() { return BiosCursorRow() + 1; }
  static int Column() { return BiosCursorColumn() + 1; }

  ScopedHost scoped;
};

// Plane 0 of one scan line of a text cell of the 640x480 mode.
uint8_t CellByte(int row, int column, int scan) {
  return PlaneByte(0, uint16_t(((row - 1) * kFontHeight + scan) * 80 + column - 1));
}

size_t Count(const std::string& text, std::string_view piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

TEST_F(Console, CommandTailDropsLeadingBlanksAndUpperCasesLetters) {
  struct Case {
    std::string line, tail;
  };
  const Case cases[] = {
      {"   pic  ", "PIC  "},
      {"\tpic", "\tPIC"},  // only blanks are skipped
      {"", ""},
      {"    ", ""},
      {"my pic\rrest", "MY PIC"},         // up to the carriage return
      {"\x82t\xe9-z_a{", "\x82T\xe9-Z_A{"},  // only a to z change
  };
  for (const Case& c : cases) {
    SetCommandLine(c.line);
    EXPECT_EQ(CommandTail(), c.tail) << c.line;
  }
}

TEST_F(Console, PositionColourAndLengthOutsideTheirRangesAreError5) {
  struct Case {
    uint8_t mode;
    int16_t row, column, colour;
    bool fails;
  };
  const Case cases[] = {
      {kMode640x480, 1, 1, 0, false},   {kMode640x480, 30, 80, 15, false},
      {kMode640x480, 0, 1, 7, true},    {kMode640x480, 31, 1, 7, true},
      {kMode640x480, 1, 0, 7, true},    {kMode640x480, 1, 81, 7, true},
      {kMode640x480, -1, 1, 7, true},   {kMode640x480, 1, 1, 16, true},
      {kMode640x480, 1, 1, -1, true},   {kMode640x350, 25, 80, 7, false},
      {kMode640x350, 26, 1, 7, true},   {kTextMode, 25, 1, 7, false},
      {kTextMode, 26, 1, 7, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << ", " << c.row << "," << c.column << " colour "
                                    << c.colour);
    ResetConsole();
    Graphics(c.mode);
    host().graphicsEcho.clear();
    host().textScreen.clear();
    int code = ExitCodeOf([&] {
      SetTextPosition(c.row, c.column);
      SetTextColour(c.colour);
    });
    EXPECT_EQ(code, c.fails ? 255 : -1);
    std::string shown = host().graphicsEcho + host().textScreen;
    EXPECT_EQ(shown.find("Error 05 occurred") != std::string::npos, c.fails) << shown;
    if (!c.fails) {
      EXPECT_EQ(Row(), c.row);
      EXPECT_EQ(Column(), c.column);
      EXPECT_EQ(TextColour(), c.colour);
    }
  }
  // The longest string is 32767 bytes; one more is error 5 before anything is printed.
  ResetConsole();
  Graphics(kTextMode);
  host().textScreen.clear();
  EXPECT_EQ(ExitCodeOf([] { PrintText(std::string(32767, 'a')); }), -1);
  EXPECT_EQ(Count(host().textScreen, "a"), 32767u);
  host().textScreen.clear();
  EXPECT_EQ(ExitCodeOf([] { PrintLine(std::string(32768, 'b')); }), 255);
  EXPECT_EQ(Count(host().textScreen, "b"), 0u);
  EXPECT_THAT(host().textScreen, HasSubstr("Error 05 occurred"));
}

TEST_F(Console, PrintTextStartsANewRowWhenTheTextDoesNotFit) {
  Graphics();
  struct Case {
    int column, length;
    int firstRow, firstColumn;  // of the first character, the start row being 10
    int endRow, endColumn;      // the cursor afterwards
  };
  const Case cases[] = {
      {60, 30, 11, 1, 11, 31},  // 30 > 81 - 60: a new row first
      {51, 30, 10, 51, 10, 81}, // fits exactly up to column 80
      {1, 100, 10, 1, 11, 21},  // from column 1 it wraps instead
      {80, 1, 10, 80, 10, 81},
      {80, 2, 11, 1, 11, 3},
      {40, 0, 10, 40, 10, 40},
  };
  for (const Case& c : cases) {
    ClearScreen();
    SetTextColour(14);
    SetTextPosition(10, int16_t(c.column));
    std::string text;
    for (int i = 0; i < c.length; ++i) text += char('A' + i % 26);
    PrintText(text);
    EXPECT_EQ(Row(), c.endRow) << c.column << "+" << c.length;
    EXPECT_EQ(Column(), c.endColumn) << c.column << "+" << c.length;
    if (c.length == 0) continue;
    EXPECT_TRUE(CellShows(c.firstRow, c.firstColumn, 'A', 14)) << c.column << "+" << c.length;
    if (c.firstRow == 11) {
      EXPECT_TRUE(CellShows(10, c.column, ' ', 0)) << "row 10 left empty";
    }
  }
  // A cursor that stands beyond column 80 goes to the next row before the next character.
  ClearScreen();
  SetTextPosition(3, 80);
  PrintText("X");
  PrintText("Y");
  EXPECT_TRUE(CellShows(3, 80, 'X', 14));
  EXPECT_TRUE(CellShows(4, 1, 'Y', 14));
  EXPECT_EQ(host().textScreen, "");  // nothing of it reaches the text screen
  EXPECT_EQ(host().bells, 0);
}

TEST_F(Console, PrintLineScrollsOnlyTheTextWindow) {
  struct Case {
    uint8_t mode;
    int lastRow;  // the bottom row, outside the window
  };
  for (const Case& c : {Case{kMode640x480, 30}, Case{kMode640x350, 25}}) {
    Graphics(c.mode);
    SetTextPosition(2, 1);
    PrintText("TOP");
    SetTextPosition(int16_t(c.lastRow), 1);
    PrintText("BOT");
    SetTextPosition(int16_t(c.lastRow - 1), 5);
    PrintLine("X");
    EXPECT_EQ(Row(), c.lastRow - 1);
    EXPECT_EQ(Column(), 1);
    // Cells read through the planes: the scrolled rows moved up one font height.
    const int h = c.mode == kMode640x480 ? 16 : 14;
    auto cellBits = [&](int row, int column) {
      std::vector<uint8_t> bits;
      for (int s = 0; s < h; ++s) bits.push_back(PlaneByte(0, uint16_t(((row - 1) * h + s) * 80 + column - 1)));
      return bits;
    };
    auto glyph = [&](uint8_t g) {
      const uint8_t* font = c.mode == kMode640x480 ? kFont8x16 : kFont8x14;
      return std::vector<uint8_t>(font + g * h, font + (g + 1) * h);
    };
    EXPECT_EQ(cellBits(1, 1), glyph('T')) << int(c.mode);
    EXPECT_EQ(cellBits(c.lastRow - 2, 5), glyph('X')) << int(c.mode);
    EXPECT_EQ(cellBits(c.lastRow - 1, 5), glyph(' ')) << int(c.mode);
    EXPECT_EQ(cellBits(c.lastRow, 1), glyph('B')) << int(c.mode);
  }
}

TEST_F(Console, PrintingGoesToTheTextScreenOrIsEchoedFromTheGraphicsScreen) {
  PrintLine("ON TEXT");
  EXPECT_EQ(host().textScreen, "ON TEXT\n");
  EXPECT_EQ(host().graphicsEcho, "");
  Graphics();
  SetTextColour(10);
  PrintText("NOFILE");
  PrintLine(".BMP SOURCE FILE NOT FOUND");
  EXPECT_TRUE(RowShows(1, 1, "NOFILE.BMP SOURCE", 10));
  EXPECT_EQ(host().graphicsEcho, "NOFILE.BMP SOURCE FILE NOT FOUND\n");
  EXPECT_EQ(host().textScreen, "ON TEXT\n");
  // One echo line per printed line: a cursor move ends a line, empty rows add nothing.
  host().graphicsEcho.clear();
  SetTextPosition(20, 12);
  PrintText("A");
  SetTextPosition(20, 13);  // where the cursor stands already: the line goes on
  PrintText("B");
  SetTextPosition(3, 1);
  PrintText("C");
  PrintLine("");
  PrintLine("");
  StartNewRow();
  PrintText("D");
  SetTextPosition(1, 1);
  EXPECT_EQ(host().graphicsEcho, "AB\nC\nD\n");
  EXPECT_EQ(host().textScreen, "ON TEXT\n");
}

// ---- The line input ----

// Key events for typed text: '~' stands for the Right cursor key (no character, scan code 77).
std::vector<KeyEvent> Keys(std::string_view typed) {
  std::vector<KeyEvent> keys;
  for (unsigned char c : typed) {
    keys.push_back(c == '~' ? KeyEvent{KeyKind::Key, 0, 77} : KeyEvent{KeyKind::Key, c, 0});
  }
  return keys;
}

TEST_F(Console, InputFieldKeyAndFieldRules) {
  struct Case {
    const char* typed;  // \r Enter, \b Backspace, \x1b Esc, \t Tab
    const char* field;
    int bells;
    int redos;
  };
  const Case cases[] = {
      {"pic\r", "pic", 0, 0},
      {"  pic  \r", "pic", 0, 0},
      {" \t pic\r", "pic", 0, 0},
      {"PiC\r", "PiC", 0, 0},  // the case as typed
      {"a b  \r", "a b", 0, 0},
      {"\r", "", 0, 0},
      {"   \r", "", 0, 0},
      {"a,b\rok\r", "ok", 0, 1},
      {",\r\r", "", 0, 1},
      {"\"a,b\"\r", "a,b", 0, 0},
      {"  \"a,b\"   \r", "a,b", 0, 0},
      {"\" pic \"\r", " pic ", 0, 0},
      {"\"abc\r", "abc", 0, 0},  // no closing quote: to the end of the line
      {"\"a\"x\rb\r", "b", 0, 1},
      {"\"a\",b\r\"\"\r", "", 0, 1},
      {"ab\"c\"\r", "ab\"c\"", 0, 0},
      {"a\x1b\tb\x01\x1f\r", "ab", 0, 0},  // Esc, Tab, other controls: ignored, silently
      {"abc\b\bd\r", "ad", 0, 0},
      {"\b\bx\b\by\r", "y", 0, 0},  // Backspace on an empty line does nothing
      {"a~b~\r", "ab", 2, 0},      // a key without a character beeps
      {"\xe9t\xe9\r", "\xe9t\xe9", 0, 0},
  };
  for (const Case& c : cases) {
    ResetConsole();
    Graphics();
    host().bells = 0;
    host().graphicsEcho.clear();
    for (const KeyEvent& k : Keys(c.typed)) host().keys.push_back(k);
    SetTextPosition(8, 2);
    std::string field;
    ASSERT_EQ(ExitCodeOf([&] { field = InputField("Name: "); }), -1) << c.typed;
    EXPECT_EQ(field, c.field) << c.typed;
    EXPECT_EQ(host().bells, c.bells) << c.typed;
    EXPECT_EQ(Count(host().graphicsEcho, "Redo from start"), size_t(c.redos)) << c.typed;
    EXPECT_EQ(Count(host().graphicsEcho, "Name: "), size_t(c.redos + 1)) << c.typed;
    EXPECT_EQ(Column(), 1) << c.typed;
    EXPECT_EQ(Row(), 9 + 3 * c.redos) << c.typed;
    EXPECT_THAT(host().keys, IsEmpty()) << c.typed;
  }
}

TEST_F(Console, InputFieldEchoesTheLineAndRedoesOneRowFurtherDown) {
  Graphics();
  SetTextColour(7);
  host().Type("a,b\rpic\r");
  SetTextPosition(8, 2);
  EXPECT_EQ(InputField("Enter a filename here: "), "pic");
  EXPECT_TRUE(RowShows(8, 2, "Enter a filename here: a,b", 7));
  EXPECT_TRUE(RowShows(9, 1, "   ", 0));  // one empty row is left
  EXPECT_TRUE(RowShows(10, 1, "Redo from start", 7));
  EXPECT_TRUE(RowShows(11, 1, "Enter a filename here: pic", 7));
  EXPECT_EQ(Row(), 12);
  EXPECT_EQ(host().graphicsEcho,
            "Enter a filename here: a,b\nRedo from start\nEnter a filename here: pic\n");
  EXPECT_EQ(host().textScreen, "");
  EXPECT_EQ(host().waitBegins, 2);  // once per prompt, not once per key
  EXPECT_EQ(host().WaitsOf(WaitKind::LineInput), 8);
}

TEST_F(Console, InputFieldOnTheTextScreen) {
  host().Type("pa\bic\r");
  PrintText("Name: ");
  EXPECT_EQ(InputField(""), "pic");
  EXPECT_EQ(host().textScreen, "Name: pa\b \bic\n");
}

TEST_F(Console, CursorMarkIsExclusiveOredOverTheInputPosition) {
  Graphics();
  SetTextColour(15);
  SetTextPosition(5, 1);
  PrintText("X");  // the input position already holds a character
  host().Type("\r");
  std::vector<uint8_t> seen;
  host().onWait = [&](WaitKind) {
    for (int s = 0; s < kFontHeight; ++s) seen.push_back(CellByte(5, 1, s));
  };
  SetTextPosition(5, 1);
  EXPECT_EQ(InputField(""), "");
  ASSERT_EQ(seen.size(), size_t(kFontHeight));
  for (int s = 0; s < kFontHeight; ++s) {
    EXPECT_EQ(seen[s], uint8_t(kFont8x16['X' * 16 + s] ^ kFont8x16[220 * 16 + s])) << s;
  }
  EXPECT_TRUE(CellShows(5, 1, 'X', 15));  // the mark is taken away again
}

TEST_F(Console, CursorMarkFollowsTypingAndBackspaceAcrossRows) {
  Graphics();
  SetTextColour(11);
  // The prompt fills row 4 up to column 79; the second typed character goes to row 5.
  std::string prompt(78, '.');
  host().Type("ab\b\b\r");
  std::vector<std::pair<int, int>> marks;  // where the mark stood at each wait
  host().onWait = [&](WaitKind) {
    for (int row = 4; row <= 5; ++row)
      for (int column = 1; column <= 80; ++column)
        if (CellShows(row, column, 220, 11)) marks.push_back({row, column});
  };
  SetTextPosition(4, 1);
  EXPECT_EQ(InputField(prompt), "");
  const std::vector<std::pair<int, int>> expected = {{4, 79}, {4, 80}, {5, 1}, {4, 80}, {4, 79}};
  EXPECT_EQ(marks, expected);
  EXPECT_TRUE(CellShows(4, 79, ' ', 0));
  EXPECT_TRUE(CellShows(4, 80, ' ', 0));
  EXPECT_TRUE(CellShows(5, 1, ' ', 0));
  EXPECT_EQ(Row(), 5);  // Enter: the start of the next row
}

TEST_F(Console, InputFieldKeeps255CharactersAndBeepsAtMore) {
  Graphics();
  std::string typed(257, 'q');
  host().Type(typed + "\b\r");
  SetTextPosition(1, 1);
  std::string field = InputField("");
  EXPECT_EQ(field, std::string(254, 'q'));
  EXPECT_EQ(host().bells, 2);
  // 255 characters from column 1 fill rows 1 to 3 and 15 columns of row 4.
  EXPECT_TRUE(CellShows(4, 14, 'q', 15));
  EXPECT_TRUE(CellShows(4, 15, ' ', 0));
  EXPECT_EQ(Row(), 5);
}

TEST_F(Console, CtrlBreakEndsTheLineInputWithExitCode0) {
  struct Case {
    bool redirected;
    bool beforeInput;  // pressed before the input starts, with a key typed ahead
  };
  for (const Case& c : {Case{true, false}, Case{false, false}, Case{true, true}}) {
    host() = FakeHost{};
    host().redirected = c.redirected;
    ResetConsole();
    ResetKeyboard();
    Graphics();
    if (c.beforeInput) {
      KeyboardEvent({KeyKind::CtrlBreak, 0, 0});
      KeyboardEvent({KeyKind::Key, 'z', 0});
    } else {
      host().Type("ab");
      host().Press(KeyKind::CtrlBreak);
      host().Type("c");  // the key that answers "Hit any key"
    }
    const std::string typed = c.beforeInput ? "" : "ab";
    uint8_t modeAtKeyWait = 0;
    host().onWait = [&](WaitKind kind) {
      if (kind == WaitKind::AnyKey) modeAtKeyWait = CurrentVideoMode();
    };
    // On the graphics screen as it is left.
    testing::AssertionResult breakShown = testing::AssertionFailure() << "the screen never left graphics";
    testing::AssertionResult promptShown = breakShown;
    host().onModeChange = [&](uint8_t, uint8_t) {
      breakShown = RowShows(8, 2, "N: " + typed + "*Break*", 15);
      promptShown = RowShows(9, 1, "Hit any key to return to system", 15);
    };
    SetTextPosition(8, 2);
    EXPECT_EQ(ExitCodeOf([] { (void)InputField("N: "); }), 0);
    EXPECT_TRUE(breakShown) << c.redirected;
    EXPECT_EQ(bool(promptShown), !c.redirected) << promptShown.message();
    EXPECT_THAT(host().graphicsEcho, HasSubstr("N: " + typed + "*Break*"));
    EXPECT_FALSE(KeyWaiting());
    EXPECT_FALSE(BreakPending());
    EXPECT_EQ(CurrentVideoMode(), kTextMode);  // the end's steps ran
    bool prompted = host().graphicsEcho.find("Hit any key to return to system") != std::string::npos;
    EXPECT_EQ(prompted, !c.redirected);
    if (!c.redirected) {
      EXPECT_EQ(modeAtKeyWait, kMode640x480);  // the text mode comes back after the key
      EXPECT_THAT(host().keys, IsEmpty());
    } else {
      EXPECT_EQ(host().WaitsOf(WaitKind::AnyKey), 0);
    }
  }
}

TEST_F(Console, CtrlBreakOnTheTextScreen) {
  host().Type("x");
  host().Press(KeyKind::CtrlBreak);
  EXPECT_EQ(ExitCodeOf([] { (void)InputField("? "); }), 0);
  EXPECT_EQ(host().textScreen.rfind("? x*Break*", 0), 0u) << host().textScreen;
  EXPECT_THAT(host().modeChanges, IsEmpty());
}

// ---- Keys and time ----

TEST_F(Console, PollKeyReturnsAtOnceAndGivesKeyTexts) {
  struct Case {
    KeyEvent key;
    std::string text;
  };
  const Case cases[] = {
      {{KeyKind::Key, 'v', 0x2F}, "v"},
      {{KeyKind::Key, 'V', 0x2F}, "V"},
      {{KeyKind::Key, 13, 0x1C}, "\r"},
      {{KeyKind::Key, 27, 0x01}, "\x1b"},
      {{KeyKind::Key, 0, 77}, std::string("\0M", 2)},   // Right
      {{KeyKind::Key, 0, 59}, std::string("\0;", 2)},   // F1
  };
  for (const Case& c : cases) {
    host().keys.push_back(c.key);
    size_t waits = host().waits.size();
    EXPECT_EQ(PollKey(), "");  // the key comes while the empty poll waits, not in it
    ASSERT_EQ(host().waits.size(), waits + 1);
    EXPECT_EQ(host().waits.back().kind, WaitKind::KeyPoll);
    EXPECT_FALSE(host().waits.back().hasDeadline);
    EXPECT_EQ(PollKey(), c.text);
    EXPECT_EQ(host().waits.size(), waits + 1);  // a waiting key is taken without a wait
  }
  // Shift and Ctrl+Break never reach the buffer.
  host().Press(KeyKind::Shift);
  host().Press(KeyKind::CtrlBreak);
  EXPECT_EQ(PollKey(), "");
  EXPECT_EQ(PollKey(), "");
  EXPECT_EQ(PollKey(), "");
  // A run of empty polls is one wait for the host's screenshots.
  EXPECT_EQ(host().waitBegins, int(std::size(cases)) + 1);
}

TEST_F(Console, PauseTicksFollowTheTimerRate) {
  struct Case {
    int32_t seconds, ticks;
  };
  const Case cases[] = {{1, 18}, {2, 36}, {3, 55}, {4, 73}, {5, 91}, {10, 182}, {60, 1092}, {3600, 65520}};
  for (const Case& c : cases) {
    EXPECT_EQ(PauseTicks(c.seconds), c.ticks) << c.seconds;
    uint32_t start = host().ticks;
    Pause(c.seconds);
    EXPECT_EQ(host().ticks - start, uint32_t(c.ticks)) << c.seconds;
    EXPECT_TRUE(host().waits.back().hasDeadline) << c.seconds;
  }
  // Across the timer's wrap the pause lasts as long.
  host().ticks = 0xFFFFFFF0u;
  Pause(5);
  EXPECT_EQ(host().ticks, 0xFFFFFFF0u + 91u);
}

// 0, negative and 131072 seconds or more have no time limit: only a key ends the wait, however
// long it takes. 131071 seconds is still a timed pause.
TEST_F(Console, PauseWithoutATimeLimitEndsOnlyAtAKey) {
  EXPECT_EQ(PauseTicks(131071), 18 * 131071 + 26214);
  for (int32_t seconds : {0, -1, -32768, 131072, 200000, INT32_MAX}) {
    SCOPED_TRACE(seconds);
    EXPECT_EQ(PauseTicks(seconds), 0);
    host().waits.clear();
    host().Press(KeyKind::Shift);
    const uint32_t start = host().ticks;
    Pause(seconds);
    ASSERT_EQ(host().waits.size(), 1u);
    EXPECT_FALSE(host().waits.back().hasDeadline);
    EXPECT_EQ(host().ticks, start);
    // With no key to come the wait never ends by itself (the scripted host ends the run).
    EXPECT_EQ(ExitCodeOf([&] { Pause(seconds); }), 3);
  }
}

TEST_F(Console, AnyKeyGoingDownEndsAPauseAndStaysInTheBuffer) {
  struct Case {
    KeyEvent key;
    std::string next;  // what the next poll finds
  };
  const Case cases[] = {
      {{KeyKind::Key, 'a', 0x1E}, "a"},
      {{KeyKind::Key, 0, 77}, std::string("\0M", 2)},
      {{KeyKind::Shift, 0, 0}, ""},
      {{KeyKind::CtrlBreak, 0, 0}, ""},
  };
  for (const Case& c : cases) {
    ResetKeyboard();
    host().keys.push_back(c.key);
    uint32_t start = host().ticks;
    Pause(5);
    EXPECT_EQ(host().ticks, start) << "ended at once";
    EXPECT_EQ(PollKey(), c.next);
  }
  // A key typed before the pause does not shorten it, and stays for the next poll.
  ResetKeyboard();
  KeyboardEvent({KeyKind::Key, 'k', 0x25});
  uint32_t start = host().ticks;
  Pause(2);
  EXPECT_EQ(host().ticks - start, 36u);
  EXPECT_EQ(PollKey(), "k");
}

TEST_F(Console, BeepRingsTheBellAndDrawsNothing) {
  Graphics();
  SetTextPosition(10, 10);
  Beep();
  EXPECT_EQ(host().bells, 1);
  EXPECT_EQ(Row(), 10);
  EXPECT_EQ(Column(), 10);
  EXPECT_EQ(host().graphicsEcho, "");
  for (int y = 0; y < 480; y += 7)
    for (int x = 0; x < 640; x += 3) ASSERT_EQ(PixelColour(x, y), 0);
}

TEST(NumberText, BlankBeforeZeroAndPositiveValues) {
  struct Case {
    int32_t value;
    std::string text;
  };
  const Case cases[] = {
      {640, " 640"}, {-1, "-1"}, {0, " 0"}, {320, " 320"}, {-5, "-5"},
      {32767, " 32767"}, {-32768, "-32768"}, {INT32_MAX, " 2147483647"}, {INT32_MIN, "-2147483648"},
  };
  for (const Case& c : cases) EXPECT_EQ(NumberText(c.value), c.text) << c.value;
}

}  // namespace
