// A fixture for the converter's steps: a powered-on machine (VGA or EGA) in the program's
// graphics mode, a scratch folder as drive C:, a host that types scripted keys, takes pauses in
// virtual time and keeps what was printed on the graphics screen.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "app/converter_state.h"
#include "draw/detect_display.h"
#include "services/pc/errors.h"
#include "services/pc/files.h"
#include "services/pc/keyboard.h"
#include "services/pc/machine.h"
#include "services/pc/platform.h"
#include "services/pc/video_bios.h"
#include "services/runtime/console.h"
#include "services/runtime/file_statements.h"
#include "services/runtime/power_on.h"
#include "services/runtime/screen.h"
#include "tests/test_support.h"

struct ScriptHost : Host {
  std::deque<KeyEvent> keys;  // one delivered per wait
  uint32_t ticks = 100;
  int pauses = 0, bells = 0;
  std::string echo;           // text printed on the graphics screen
  void AwaitInput(WaitKind kind, bool hasDeadline, uint32_t untilTick) override {
    if (kind == WaitKind::Pause) ++pauses;
    if (!keys.empty()) {
      KeyboardEvent(keys.front());
      keys.pop_front();
      emptyPolls = 0;
      return;
    }
    if (hasDeadline) {
      if (int32_t(untilTick - ticks) > 0) ticks = untilTick;
      return;
    }
    // A poll of an empty buffer returns at once; a loop that only polls ends the run when no
    // key is left to come, as the headless host ends it when the script is used up.
    if (kind == WaitKind::KeyPoll && ++emptyPolls < kEmptyPollsToEnd) return;
    throw ProgramEnd{3};
  }
  static constexpr int kEmptyPollsToEnd = 100000;
  int emptyPolls = 0;
  uint32_t TimerTicks() override { return ticks; }
  void WaitBegins() override {}
  void DisplayModeChanging(uint8_t, uint8_t) override {}
  void Bell() override { ++bells; }
  void TextScreenWrite(std::string_view bytes) override { echo.append(bytes); }
  void TextScreenClear() override {}
  void GraphicsTextEcho(std::string_view bytes) override { echo.append(bytes); }
  bool ConsoleRedirected() override { return true; }
  void Type(std::string_view text) {
    for (unsigned char c : text) keys.push_back(KeyEvent{KeyKind::Key, c, 0});
  }
};

class AppFixture : public ::testing::Test {
 protected:
  void SetUp() override { Start("vga"); }
  void TearDown() override {
    CloseAllFiles();
    gHost = previousHost;
  }
  // Power on the named machine with the scratch folder as drive C: and the converter's own
  // records as at the start, in the text mode of the start.
  void PowerOnWithDrive(const char* machine) {
    PowerOn(*FindMachine(machine));
    ResetDisplayDetection();  // the detection keeps its answer for the run
    ResetConverterState();
    previousHost = previousHost ? previousHost : gHost;
    gHost = &host;
    SetDriveFolder(drive.path);
  }
  // Power on the named machine and, for an EGA or VGA, switch to the program's mode.
  void Start(const char* machine) {
    PowerOnWithDrive(machine);
    const MachineProfile& m = CurrentMachine();
    if (m.shows640x480) {
      gState.DisplayKind = 8;
      ASSERT_EQ(SetDisplayMode(kMode640x480), ErrorCode::None);
    } else if (m.shows640x350) {
      gState.DisplayKind = 5;
      ASSERT_EQ(SetDisplayMode(kMode640x350), ErrorCode::None);
    }
  }
  // Writes the bytes as NAME on drive C: and opens it as file 1 with SourceName NAME.
  void OpenSource(const std::vector<uint8_t>& bytes, const std::string& name = "P.BMP") {
    test_support::WriteBytes(drive / name, bytes);
    gState.SourceName = name;
    OpenBinary(name, 1);
  }
  // Runs a step that must end the program; the exit code it ended with, or -1.
  template <typename Step>
  int EndsWith(Step step) {
    try {
      step();
    } catch (const ProgramEnd& end) {
      return end.exitCode;
    }
    return -1;
  }

  test_support::ScratchDir drive{"app"};
  ScriptHost host;
  Host* previousHost = nullptr;
};
