// How the program ends: the normal end (files closed, the text mode of the start back, exit
// code 0) and the run-time error report ("Error 05 occurred in module ... at address ...",
// "Hit any key to return to system", exit code 255). Left out: the "Internal error" reports of
// a damaged string or array store, which this storage cannot meet. Behaviour follows the
// BASIC run time's error and end handling on DOS.
#include <cstdio>
#include <string>

#include "services/pc/files.h"
#include "services/pc/keyboard.h"
#include "services/pc/platform.h"
#include "services/pc/video_bios.h"
#include "services/runtime/console.h"
#include "services/runtime/program_end.h"
#include "services/runtime/screen.h"

namespace {

constexpr const char* kModuleName = "VERLOMAX";
// The short moment before the "Hit any key" key is read, in timer ticks (about 0.16 s).
constexpr uint32_t kShortWaitTicks = 3;

bool gReporting = false;  // an error report is being shown

struct ReportingScope {
  ReportingScope() { gReporting = true; }
  ~ReportingScope() { gReporting = false; }
};

bool InErrorTable(ErrorCode code) {
  switch (code) {
    case ErrorCode::IllegalFunctionCall: case ErrorCode::OutOfMemory: case ErrorCode::SubscriptOutOfRange:
    case ErrorCode::DeviceFault: case ErrorCode::BadFileNumber: case ErrorCode::FileNotFound:
    case ErrorCode::BadFileMode: case ErrorCode::FileAlreadyOpen: case ErrorCode::DeviceIoError:
    case ErrorCode::DiskFull: case ErrorCode::BadRecordNumber: case ErrorCode::BadFileName:
    case ErrorCode::TooManyFiles: case ErrorCode::DeviceUnavailable: case ErrorCode::PermissionDenied:
    case ErrorCode::DiskNotReady: case ErrorCode::DiskMediaError: case ErrorCode::PathFileAccessError:
    case ErrorCode::PathNotFound:
      return true;
    default:
      return false;
  }
}

// A stable stand-in for the code address of the failing call: a 16-bit hash of the source
// file's name as the segment, its line as the offset.
std::string CallSiteAddress(const SourceLocation& where) {
  std::string_view file = where.file_name();
  size_t slash = file.find_last_of("/\\");
  if (slash != std::string_view::npos) file.remove_prefix(slash + 1);
  uint32_t hash = 2166136261u;  // FNV-1a
  for (unsigned char c : file) hash = (hash ^ c) * 16777619u;
  unsigned segment = (hash ^ (hash >> 16)) & 0xFFFF;
  unsigned offset = where.line() & 0xFFFF;
  char text[10];
  std::snprintf(text, sizeof text, "%04X:%04X", segment, offset);
  return text;
}

// What every end does: the echo's last line ended, all files closed, the text mode of the
// start back. The keyboard and timer handling are given back: keys still in the buffer stay.
void CloseDown() {
  FinishEcho();
  CloseAllFiles();
  if (CurrentVideoMode() != kTextMode) (void)SetDisplayMode(kTextMode);
}

void WaitTicks(uint32_t ticks) {
  uint32_t until = gHost->TimerTicks() + ticks;
  while (int32_t(until - gHost->TimerTicks()) > 0) gHost->AwaitInput(WaitKind::AnyKey, true, until);
}

}  // namespace

[[noreturn]] void EndProgram() {
  CloseDown();
  throw ProgramEnd{0};
}

[[noreturn]] void EndWithKeyPrompt(int exitCode) {
  if (!gHost->ConsoleRedirected()) {
    StartNewRow();
    PrintText("Hit any key to return to system");
    gHost->WaitBegins();
    WaitTicks(kShortWaitTicks);
    FlushKeyboardBuffer();
    ClearBreak();
    // Ctrl+Break counts as a key here: the BIOS puts an empty key for it.
    while (!KeyWaiting() && !BreakPending()) gHost->AwaitInput(WaitKind::AnyKey, false, 0);
    FlushKeyboardBuffer();
    ClearBreak();
    StartNewRow();
  }
  CloseDown();
  throw ProgramEnd{exitCode};
}

[[noreturn]] void FatalError(ErrorCode code, SourceLocation where) {
  if (gReporting) {  // a failure while the report is shown: end at once
    CloseDown();
    throw ProgramEnd{255};
  }
  ReportingScope reporting;
  std::string line;
  if (InErrorTable(code)) {
    char number[32];
    std::snprintf(number, sizeof number, "Error %02u occurred", unsigned(code));
    line = number;
  } else {
    line = "Unprintable error";
  }
  line += " in ";
  line += std::string("module ") + kModuleName;
  line += " at address " + CallSiteAddress(where);
  StartNewRow();
  PrintText(line);
  StartNewRow();
  EndWithKeyPrompt(255);
}
