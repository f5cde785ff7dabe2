// A fixture for the converter's steps: a powered-on machine (VGA or EGA) in the program's
// graphics mode, a scratch folder as drive C:, the scripted host of the service tests with a
// redirected console.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "app/converter_state.h"
#include "draw/detect_display.h"
#include "services/pc/errors.h"
#include "tests/fake_host.h"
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

class AppFixture : public ::testing::Test {
 protected:
  void SetUp() override { Start("vga"); }
  static FakeHost RedirectedHost() {
    FakeHost h;
    h.redirected = true;  // the converter's runs print no "Hit any key" and wait for none
    return h;
  }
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
    if (FindMode(m, kMode640x480)) {
      gState.DisplayKind = kDisplayVga;
      ASSERT_EQ(SetDisplayMode(kMode640x480), ErrorCode::None);
    } else if (FindMode(m, kMode640x350)) {
      gState.DisplayKind = kDisplayEga;
      ASSERT_EQ(SetDisplayMode(kMode640x350), ErrorCode::None);
    }
  }
  // Writes the bytes as NAME on drive C: and opens it as file 1 with SourceName NAME.
  void OpenSource(const std::vector<uint8_t>& bytes, const std::string& name = "P.BMP") {
    test_support::WriteBytes(drive / name, bytes);
    gState.SourceName = name;
    OpenBinary(name, 1);
  }
  test_support::ScratchDir drive{"app"};
  FakeHost host = RedirectedHost();
  Host* previousHost = nullptr;
};
