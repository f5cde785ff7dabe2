// Start-up: the main sequence from the text screen to the command loop, the choice of the
// display mode, the source file's name and its opening, and the grey screen the banner and
// the preview are drawn on.
#include <new>
#include <string>

#include "app/converter_state.h"
#include "app/program.h"
#include "draw/detect_display.h"
#include "draw/lines.h"
#include "services/runtime/console.h"
#include "services/runtime/file_statements.h"
#include "services/runtime/program_end.h"
#include "services/runtime/screen.h"

namespace {

// The command-line text as taken at the start of the name's choice; the "not found" line
// repeats it, whether or not the name came from it.
std::string gCommandLineText;

bool Acceptable(const std::string& name) { return !name.empty() && name.find('.') == std::string::npos; }

void AllocateBackgroundArray() {
  try {
    gState.BackgroundArray.assign(kBackgroundElements, 0);
  } catch (const std::bad_alloc&) {
    FatalError(ErrorCode::OutOfMemory);
  }
  gState.BackgroundSaved = 0;
}

}  // namespace

void SelectDisplay() {
  const uint16_t flags = DetectDisplay();
  if (flags & kFlagEgaColour) {  // tested first: both bits set choose the 640x350 mode
    gState.DisplayKind = kDisplayEga;
    Check(SetDisplayMode(kMode640x350));
    return;
  }
  if (flags & kFlagVgaColour) {
    gState.DisplayKind = kDisplayVga;
    Check(SetDisplayMode(kMode640x480));
    return;
  }
  Beep();
  PrintLine("A color EGA or VGA monitor required");
  Pause(2);
  EndProgram();
}

void ChooseSourceName() {
  gCommandLineText = CommandTail();
  gState.SourceName = gCommandLineText;
  if (Acceptable(gCommandLineText)) {
    gState.SourceName = gCommandLineText + ".BMP";
    return;
  }
  // The syntax screen, on the graphics screen the mode switch left at row 1, colour 15.
  SetTextColour(7);
  SetTextPosition(3, 2);
  PrintLine("Command Line Syntax:");
  Beep();
  SetTextColour(10);
  SetTextPosition(4, 4);
  PrintLine(" QUORVEL filename");
  SetTextColour(7);
  SetTextPosition(5, 6);
  PrintLine("No extension.");
  SetTextPosition(7, 2);
  PrintLine("Press Enter to Quit or");
  SetTextPosition(8, 2);
  const std::string answer = InputField("Enter a filename here: ");
  if (!Acceptable(answer)) {
    SetTextColour(7);
    EndProgram();
  }
  gState.SourceName = answer + ".BMP";
  SetTextColour(8);  // stays for console lines that set no colour of their own
}

void OpenSourceFile() {
  OpenBinary(gState.SourceName, kSourceFile);  // creates the file, empty, when it is missing
  if (FileLength(kSourceFile) > 0) return;
  SetTextColour(10);
  PrintText(gCommandLineText);
  PrintLine(".BMP SOURCE FILE NOT FOUND");
  Pause(5);
  CloseFile(kSourceFile);
  DeleteFile(gState.SourceName);
  SetTextColour(7);
  ClearScreen();
  EndProgram();
}

void PrepareScreen() {
  ClearScreen();
  FloodFill(320, 150, 8, 8);   // the cleared screen turns dark grey
  FillBox(0, 0, 639, 16, 0);   // the black bar the banner is drawn on
}

void RunConverter() {
  ClearScreen();                // still the text screen of the start
  SetAsidePreviewStorage();
  SelectDisplay();
  AllocateBackgroundArray();
  ChooseSourceName();
  OpenSourceFile();
  CheckBitmapHeader();
  ComputeLayout();
  ComputeArraySize();
  PrepareScreen();
  DrawBanner();
  DrawPreview();
  CloseFile(kSourceFile);
  GiveBackPreviewStorage();
  DeriveOutputNameAndRunCommandLoop();
}
