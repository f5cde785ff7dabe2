// How the program ends: the normal end (files closed, the text mode of the start back only
// when the mode was switched, exit code 0, no message, no key) and the fatal error report (the
// error line with the module name and a stable call-site address, "Hit any key to return to
// system" only on a console that is not redirected, the text mode back after the key, 255).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "fake_host.h"
#include "services/pc/files.h"
#include "services/pc/machine.h"
#include "services/pc/video_bios.h"
#include "services/runtime/console.h"
#include "services/runtime/file_statements.h"
#include "services/runtime/power_on.h"
#include "services/runtime/program_end.h"
#include "services/runtime/screen.h"
#include "test_support.h"

using testing::HasSubstr;
using testing::Not;
using testing::IsEmpty;

namespace {

class ProgramEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PowerOn(*FindMachine("vga"));
    host().redirected = true;
    previousDrive = DriveFolder();
    SetDriveFolder(drive.path);
  }
  void TearDown() override {
    CloseAllFiles();
    SetDriveFolder(previousDrive);
  }
  FakeHost& host() { return scoped.host; }

  ScopedHost scoped;
  test_support::ScratchDir drive{"program-end"};
  std::filesystem::path previousDrive;
};

// The address of the error line in `text`, or "" when there is no error line.
std::string AddressIn(const std::string& text) {
  std::smatch m;
  static const std::regex line("occurred in module VERLOMAX at address ([0-9A-F]{4}:[0-9A-F]{4})\n");
  return std::regex_search(text, m, line) ? m[1].str() : std::string();
}

TEST_F(ProgramEndTest, EndProgramClosesFilesAndReturnsToTheTextModeOfTheStart) {
  ASSERT_EQ(SetDisplayMode(kMode640x480), ErrorCode::None);
  ASSERT_EQ(TryOpenBinary("A.BIN", 1), ErrorCode::None);
  ASSERT_EQ(TryOpenBinary("B.BIN", 255), ErrorCode::None);
  KeyboardEvent({KeyKind::Key, 'k', 0x25});
  PrintLine("BYE");
  host().modeChanges.clear();
  host().graphicsEcho.clear();
  EXPECT_EQ(ExitCodeOf([] { EndProgram(); }), 0);
  const std::vector<std::pair<uint8_t, uint8_t>> back = {{kMode640x480, kTextMode}};
  EXPECT_EQ(host().modeChanges, back);
  EXPECT_EQ(CurrentVideoMode(), kTextMode);
  int32_t length = 0;
  EXPECT_EQ(TryFileLength(1, length), ErrorCode::BadFileNumber);
  EXPECT_EQ(TryFileLength(255, length), ErrorCode::BadFileNumber);
  EXPECT_EQ(TryDeleteFile("A.BIN"), ErrorCode::None);  // no longer open
  EXPECT_THAT(host().waits, IsEmpty());
  EXPECT_EQ(host().graphicsEcho, "");
  EXPECT_EQ(host().textScreen, "");
  EXPECT_TRUE(KeyWaiting());  // keys still in the buffer stay there
}

TEST_F(ProgramEndTest, EndProgramBeforeAnyModeSwitchLeavesTheTextScreenAlone) {
  PrintLine("A color EGA or VGA monitor required");
  EXPECT_EQ(ExitCodeOf([] { EndProgram(); }), 0);
  EXPECT_THAT(host().modeChanges, IsEmpty());
  EXPECT_EQ(host().textClears, 0);
  EXPECT_EQ(host().textScreen, "A color EGA or VGA monitor required\n");
}

TEST_F(ProgramEndTest, ErrorLineNamesTheErrorTheModuleAndTheAddress) {
  struct Case {
    int number;
    const char* first;
  };
  const Case cases[] = {
      {5, "Error 05 occurred"},  {7, "Error 07 occurred"},  {9, "Error 09 occurred"},
      {25, "Error 25 occurred"}, {52, "Error 52 occurred"}, {53, "Error 53 occurred"},
      {54, "Error 54 occurred"}, {55, "Error 55 occurred"}, {57, "Error 57 occurred"},
      {61, "Error 61 occurred"}, {63, "Error 63 occurred"}, {64, "Error 64 occurred"},
      {67, "Error 67 occurred"}, {68, "Error 68 occurred"}, {70, "Error 70 occurred"},
      {71, "Error 71 occurred"}, {72, "Error 72 occurred"}, {75, "Error 75 occurred"},
      {76, "Error 76 occurred"}, {1, "Unprintable error"},  {6, "Unprintable error"},
      {62, "Unprintable error"}, {99, "Unprintable error"}, {255, "Unprintable error"},
  };
  static const std::regex address(" in module VERLOMAX at address [0-9A-F]{4}:[0-9A-F]{4}");
  for (const Case& c : cases) {
    host().textScreen.clear();
    ResetConsole();
    EXPECT_EQ(ExitCodeOf([&] { FatalError(ErrorCode(c.number)); }), 255) << c.number;
    // On the text screen: a new row, the line, a new row; nothing else when redirected.
    const std::string& shown = host().textScreen;
    ASSERT_GE(shown.size(), 2u) << c.number;
    EXPECT_EQ(shown.front(), '\n') << c.number;
    EXPECT_EQ(shown.back(), '\n') << c.number;
    std::string line = shown.substr(1, shown.size() - 2);
    EXPECT_EQ(line.rfind(c.first, 0), 0u) << line;
    EXPECT_TRUE(std::regex_match(line.substr(std::string(c.first).size()), address)) << line;
  }
  EXPECT_THAT(host().waits, IsEmpty());
}

std::string ReportOf(ErrorCode code, SourceLocation where = SourceLocation::current()) {
  FakeHost& host = static_cast<FakeHost&>(*gHost);
  host.textScreen.clear();
  (void)ExitCodeOf([&] { FatalError(code, where); });
  return AddressIn(host.textScreen);
}

TEST_F(ProgramEndTest, TheAddressIsStablePerCallSite) {
  std::string first[2], second[2];
  for (int i = 0; i < 2; ++i) {
    first[i] = ReportOf(ErrorCode::BadFileName);
    second[i] = ReportOf(ErrorCode::BadFileName);
  }
  ASSERT_FALSE(first[0].empty());
  EXPECT_EQ(first[0], first[1]);
  EXPECT_EQ(second[0], second[1]);
  EXPECT_NE(first[0], second[0]);
  // Two calls on one line: the same site, and a report that has an address at all.
  const std::string sameLine[2] = {ReportOf(ErrorCode::DiskFull), ReportOf(ErrorCode::DiskFull)};
  ASSERT_FALSE(sameLine[0].empty());
  EXPECT_EQ(sameLine[0], sameLine[1]);

  // A failing service reports where the program called it, not a place inside the service.
  std::string opens[2];
  for (int i = 0; i < 2; ++i) {
    host().textScreen.clear();
    EXPECT_EQ(ExitCodeOf([] { OpenBinary("ABCDEFGHI.BMP", 1); }), 255);
    opens[i] = AddressIn(host().textScreen);
  }
  host().textScreen.clear();
  EXPECT_EQ(ExitCodeOf([] { OpenBinary("ABCDEFGHI.BMP", 1); }), 255);
  const std::string otherOpen = AddressIn(host().textScreen);
  ASSERT_FALSE(opens[0].empty());
  EXPECT_EQ(opens[0], opens[1]);
  EXPECT_NE(opens[0], otherOpen);
  EXPECT_THAT(host().textScreen, HasSubstr("Error 64 occurred"));
}

TEST_F(ProgramEndTest, ReportOnTheGraphicsScreenWaitsForAKeyBeforeTheTextMode) {
  struct Case {
    const char* what;
    std::vector<KeyEvent> answer;  // the keys pressed at "Hit any key"
    int keyWaits;                  // waits with no time limit
  };
  const Case cases[] = {
      {"a letter", {{KeyKind::Key, 'x', 0x2D}, {KeyKind::Key, 'y', 0x15}}, 1},
      {"a cursor key", {{KeyKind::Key, 0, 77}}, 1},
      {"Shift alone is no key", {{KeyKind::Shift, 0, 0}, {KeyKind::Key, 13, 0x1C}}, 2},
      {"Ctrl+Break", {{KeyKind::CtrlBreak, 0, 0}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host() = FakeHost{};
    host().redirected = false;
    ResetConsole();
    ResetKeyboard();
    ASSERT_EQ(SetDisplayMode(kMode640x480), ErrorCode::None);
    ASSERT_EQ(TryOpenBinary("OPEN.BIN", 2), ErrorCode::None);
    SetTextPosition(5, 10);
    PrintText("before");
    KeyboardEvent({KeyKind::Key, 'a', 0x1E});  // typed ahead: thrown away, answers nothing
    for (const KeyEvent& k : c.answer) host().keys.push_back(k);
    testing::AssertionResult shownAtTheWait = testing::AssertionFailure() << "no wait for a key";
    uint8_t modeAtTheWait = 0;
    host().onWait = [&](WaitKind kind) {
      if (kind != WaitKind::AnyKey || host().waits.back().hasDeadline) return;
      modeAtTheWait = CurrentVideoMode();
      shownAtTheWait = RowShows(5, 10, "before", 15);
      if (shownAtTheWait) shownAtTheWait = RowShows(6, 1, "Error 61 occurred in module VERLOMAX", 15);
      if (shownAtTheWait) shownAtTheWait = RowShows(7, 1, "      ", 0);
      if (shownAtTheWait) shownAtTheWait = RowShows(8, 1, "Hit any key to return to system", 15);
    };
    EXPECT_EQ(ExitCodeOf([] { FatalError(ErrorCode::DiskFull); }), 255);
    EXPECT_TRUE(shownAtTheWait);
    EXPECT_EQ(modeAtTheWait, kMode640x480);
    EXPECT_EQ(CurrentVideoMode(), kTextMode);
    // The short moment first, then the wait for the key.
    ASSERT_GE(host().waits.size(), 2u);
    EXPECT_EQ(host().waits.front().kind, WaitKind::AnyKey);
    EXPECT_TRUE(host().waits.front().hasDeadline);
    int keyWaits = 0;
    for (const FakeHost::Wait& w : host().waits) keyWaits += w.kind == WaitKind::AnyKey && !w.hasDeadline;
    EXPECT_EQ(keyWaits, c.keyWaits);
    EXPECT_FALSE(KeyWaiting());  // the key and any others discarded
    EXPECT_FALSE(BreakPending());
    int32_t length = 0;
    EXPECT_EQ(TryFileLength(2, length), ErrorCode::BadFileNumber);  // files closed
    const std::string& echo = host().graphicsEcho;
    EXPECT_THAT(echo, HasSubstr("before\nError 61 occurred in module VERLOMAX at address "));
    EXPECT_THAT(echo, HasSubstr("\nHit any key to return to system\n"));
  }
}

TEST_F(ProgramEndTest, RedirectedConsoleGetsNoKeyPrompt) {
  ASSERT_EQ(SetDisplayMode(kMode640x350), ErrorCode::None);
  host().modeChanges.clear();
  EXPECT_EQ(ExitCodeOf([] { FatalError(ErrorCode::FileNotFound); }), 255);
  EXPECT_THAT(host().graphicsEcho, Not(HasSubstr("Hit any key")));
  EXPECT_THAT(host().graphicsEcho, HasSubstr("Error 53 occurred"));
  EXPECT_THAT(host().waits, IsEmpty());
  const std::vector<std::pair<uint8_t, uint8_t>> back = {{kMode640x350, kTextMode}};
  EXPECT_EQ(host().modeChanges, back);
}

}  // namespace
