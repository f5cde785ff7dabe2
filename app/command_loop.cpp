// The command loop: the image file's name and existence test, the prompt box, and the
// dispatch of Enter (make), V (view a file that existed before the run) and Esc (end).
#include <string>

#include "app/converter_state.h"
#include "draw/lines.h"
#include "draw/text.h"
#include "services/runtime/console.h"
#include "services/runtime/file_statements.h"
#include "services/runtime/screen.h"

namespace {

constexpr uint16_t kPromptColours = 0x010F;  // white on blue
constexpr uint16_t kRefusalColours = 0x010E; // yellow on blue
constexpr uint16_t kBoxFill = 0x0001;        // blue, replace
constexpr uint16_t kBoxFrame = 0x000F;       // white, replace
constexpr int16_t kPromptLeft = 96, kPromptRight = 410, kPromptHeight = 41;
constexpr int16_t kExistsLeft = 320, kExistsRight = 483, kExistsHeight = 39;
constexpr int kOutputFile = 2;

const std::string kEsc = "\x1b";
const std::string kEnter = "\r";

// The prompt box filled afresh, its first line, "ESC   to End.", then its frame.
void DrawPromptBox(std::string_view line24, uint16_t colours) {
  const int16_t top = gState.PromptBoxTop;
  FillBox(kPromptLeft, top, kPromptRight, int16_t(top + kPromptHeight), kBoxFill);
  DrawTextOpaque(24, 14, line24, colours);
  DrawTextOpaque(25, 22, "ESC   to End.", kPromptColours);
  DrawBox(kPromptLeft, top, kPromptRight, int16_t(top + kPromptHeight), kBoxFrame);
}

// The prompt box, and the exists box while the file that existed is unseen.
void DrawPrompt() {
  if (gState.OutputState == kOutputAbsent) {
    DrawPromptBox("Press:  ENTER to Make " + gState.OutputName, kPromptColours);
  } else {
    DrawPromptBox("Press:  ENTER to Re-Make " + gState.OutputName, kPromptColours);
    gState.Remade = 1;
  }
  if (gState.OutputState == kOutputExisted) {
    const int16_t panel = gState.PanelTop;
    FillBox(kExistsLeft, panel, kExistsRight, int16_t(panel + kExistsHeight), kBoxFill);
    DrawBox(kExistsLeft, panel, kExistsRight, int16_t(panel + kExistsHeight), kBoxFrame);
    DrawTextOpaque(gState.InfoRow, 42, gState.OutputName + " Exists", kPromptColours);
    DrawTextOpaque(int16_t(gState.InfoRow + 1), 42, "Press V to View it.", kPromptColours);
  }
}

// Before each key is awaited: leading spaces, then one more key text (or none), thrown away.
void DiscardPendingKey() {
  while (PollKey() == " ") {
  }
}

// The keyboard polled without pause until a key comes.
std::string WaitForKey() {
  for (;;) {
    std::string key = PollKey();
    if (!key.empty()) return key;
  }
}

// The preview as drawn, kept so that every make captures the bitmap and not what was painted
// over a wide preview since (the exists box, the view's panel and loaded image reach into it).
// Only bitmaps that can be made need it.
void CopyPreview() {
  gState.PreviewArray.clear();
  if (MakeRefusal() != nullptr) return;
  gState.PreviewArray.assign(size_t(gState.ArrayBytes / 2 + 1), 0);
  CaptureImage(gState.ImageLeft, gState.ImageTop, gState.ImageRight, gState.ImageBottom, gState.PreviewArray);
}

}  // namespace

void DeriveOutputNameAndRunCommandLoop() {
  const std::string& source = gState.SourceName;
  gState.OutputName = source.substr(0, source.size() >= 4 ? source.size() - 4 : 0) + ".QVL";
  gState.OutputState = kOutputAbsent;
  OpenBinary(gState.OutputName, kOutputFile);
  const int32_t length = FileLength(kOutputFile);
  CloseFile(kOutputFile);
  if (length != 0) {
    gState.OutputState = kOutputExisted;
  } else {
    DeleteFile(gState.OutputName);  // the test leaves no empty file behind
  }
  CopyPreview();
  CommandLoop();
}

void CommandLoop() {
  for (;;) {
    DrawPrompt();
    for (bool passDone = false; !passDone;) {
      DiscardPendingKey();
      const std::string key = WaitForKey();
      if (key == kEsc) {
        ClearScreen();
        SetTextColour(7);
        EndProgram();
      } else if (key == kEnter) {
        if (const char* refusal = MakeRefusal()) {
          // Nothing is written; the box says why until a view draws the prompt again.
          DrawPromptBox(refusal, kRefusalColours);
          Beep();
        } else {
          MakeImageFile();
          passDone = true;
        }
      } else if ((key == "V" || key == "v") && gState.OutputState == kOutputExisted) {
        ViewImageFile();
        passDone = true;
      }
    }
  }
}
