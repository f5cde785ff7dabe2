// Start-up: the display choice for each machine, the source name from the command line or the
// prompt, the missing or empty source file, and the main sequence as far as the preview.
#include <gmock/gmock.h>

#include "tests/app_fixture.h"

#include "app/program.h"
#include "services/pc/adapter.h"

using testing::IsEmpty;
using testing::SizeIs;

namespace ts = test_support;

namespace {

using StartupTest = AppFixture;

// A kind of 0 marks a machine that SelectDisplay must refuse. Only the plain vga and ega pass: the
// monochrome versions of both adapters are refused like the cga, although the adapter itself could
// do graphics.
TEST_F(StartupTest, DisplayChoiceByMachine) {
  struct Case {
    const char* machine;
    int kind;         // 0: refused
    uint8_t mode;
  };
  const Case cases[] = {{"vga", kDisplayVga, kMode640x480}, {"ega", kDisplayEga, kMode640x350}, {"cga", 0, 0},
                        {"mda", 0, 0}, {"vga-mono", 0, 0}, {"ega-mono", 0, 0}, {"hercules", 0, 0}, {"mcga", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.machine);
    PowerOnWithDrive(c.machine);
    // Text and bells are counted from zero for each machine, so the checks see only what
    // SelectDisplay adds.
    host.printed.clear();
    host.bells = 0;
    if (c.kind) {
      SelectDisplay();
      EXPECT_EQ(gState.DisplayKind, c.kind);
      EXPECT_EQ(CurrentVideoMode(), c.mode);
      EXPECT_EQ(host.bells, 0);
    } else {
      // The wait is measured as a difference of host ticks. At 18.2 timer ticks a second, two
      // seconds are 36.4 ticks, hence the lower limit of 36.
      const uint32_t before = host.ticks;
      EXPECT_EQ(ExitCodeOf([] { SelectDisplay(); }), 0);
      EXPECT_EQ(host.printed, "A color EGA or VGA monitor required\n");
      EXPECT_EQ(host.bells, 1);
      EXPECT_GE(host.ticks - before, 36u);  // Pause (2)
      EXPECT_EQ(CurrentVideoMode(), kTextMode);
    }
  }
}

// The name is put in capitals, leading blanks are dropped and the extension is added. Trailing
// blanks stay: three blanks, pic and two blanks give PIC, two blanks and then .BMP.
TEST_F(StartupTest, NameFromTheCommandLine) {
  for (auto [tail, name] :
       {std::pair{"PICTURE", "PICTURE.BMP"}, {"picture", "PICTURE.BMP"}, {"   pic  ", "PIC  .BMP"}}) {
    SetCommandLine(tail);
    host.printed.clear();
    ChooseSourceName();
    EXPECT_EQ(gState.SourceName, name);
    EXPECT_EQ(host.printed, "");  // no syntax screen
    EXPECT_EQ(TextColour(), 15);
  }
}

// A command line that is empty or holds a dot brings up the syntax screen; X. shows that the dot
// alone is enough. A typed name keeps its case and loses blanks at both ends, so "  q  " gives
// q.BMP. An empty entry or one with a dot ends the program with exit code 0.
TEST_F(StartupTest, SyntaxScreenAndTypedName) {
  const std::string syntax =
      "Command Line Syntax:\n QUORVEL filename\nNo extension.\nPress Enter to Quit or\nEnter a filename here: ";
  struct Case {
    const char* commandLine;
    const char* typed;
    const char* name;  // nullptr: the program ends quietly
  };
  const Case cases[] = {{"", "pic\r", "pic.BMP"}, {"PICTURE.BMP", "Pic\r", "Pic.BMP"}, {"", "\r", nullptr},
                        {"", "pic.bmp\r", nullptr}, {"X.", "  q  \r", "q.BMP"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.commandLine) + " / " + c.typed);
    Start("vga");
    SetCommandLine(c.commandLine);
    host.printed.clear();
    host.bells = 0;
    // The keys must be waiting before the call, because ChooseSourceName reads them while it runs.
    host.Type(c.typed);
    if (c.name) {
      ChooseSourceName();
      EXPECT_EQ(gState.SourceName, c.name);
      EXPECT_EQ(TextColour(), 8);
    } else {
      EXPECT_EQ(ExitCodeOf([] { ChooseSourceName(); }), 0);
      EXPECT_EQ(TextColour(), 7);
    }
    // Only the start of the output is compared; what is printed after the prompt is left open.
    EXPECT_EQ(host.printed.substr(0, syntax.size()), syntax);
    EXPECT_EQ(host.bells, 1);
  }
}

TEST_F(StartupTest, MissingOrEmptySourceIsReportedAndLeavesNoFile) {
  struct Case {
    const char* commandLine;
    const char* typed;
    bool existsEmpty;
    const char* line;
  };
  const Case cases[] = {{"NOFILE", "", false, "NOFILE.BMP SOURCE FILE NOT FOUND\n"},
                        {"EMPTY", "", true, "EMPTY.BMP SOURCE FILE NOT FOUND\n"},
                        {"", "nofile\r", false, ".BMP SOURCE FILE NOT FOUND\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commandLine);
    Start("vga");
    // A file of zero bytes counts as not found. It exists before the call, so the empty drive
    // expected below means that it has been deleted.
    if (c.existsEmpty) ts::WriteBytes(drive / "EMPTY.BMP", {});
    SetCommandLine(c.commandLine);
    host.Type(c.typed);
    ChooseSourceName();
    // A typed name has already printed the syntax screen, which must not be compared with the
    // error line.
    host.printed.clear();
    const uint32_t before = host.ticks;
    EXPECT_EQ(ExitCodeOf([] { OpenSourceFile(); }), 0);
    EXPECT_EQ(host.printed, c.line);
    EXPECT_GE(host.ticks - before, 91u);
    EXPECT_EQ(TextColour(), 7);
    EXPECT_THAT(ts::FilesIn(drive.path), IsEmpty());
  }
}

TEST_F(StartupTest, MainSequenceDrawsThePreviewAndGivesBackItsStorage) {
  PowerOnWithDrive("vga");
  ts::WriteBytes(drive / "PIC.BMP", ts::Build4BitBmp(8, 2, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0}));
  SetCommandLine("pic");
  // The key is queued before the run starts, since RunConverter returns control here only by
  // ending the program.
  host.Type("\x1b");  // Esc, for the command loop the run goes on to
  EXPECT_EQ(ExitCodeOf([] { RunConverter(); }), 0);
  EXPECT_EQ(gState.SourceName, "PIC.BMP");
  EXPECT_EQ(gState.DisplayKind, kDisplayVga);
  EXPECT_EQ(gState.BackgroundArray.size(), size_t(kBackgroundElements));
  EXPECT_EQ(gState.ImageLeft, 216);
  EXPECT_FALSE(PreviewStorageHeld());
  // Two rows of 4 bytes fit in one 8192-byte block, so the pixel data is read once.
  EXPECT_EQ(gPreviewReads.count, 1);
  // The source is still on the drive, and the run has added no second .BMP file.
  EXPECT_THAT(ts::FilesIn(drive.path, ".BMP"), SizeIs(1));
}

}  // namespace
