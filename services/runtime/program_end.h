// How the program ends: the normal end and the run-time error report, and the check that
// turns a failed service's error value into the report.
#pragma once

#include "services/pc/errors.h"
#include "services/runtime/source_location.h"

// The normal end: close all files, back to the text mode of the start, exit code 0.
[[noreturn]] void EndProgram();

// The fatal error report: the error line naming the failing call site, "Hit any key to
// return to system" when the console is not redirected, then the end with exit code 255.
[[noreturn]] void FatalError(ErrorCode code, SourceLocation where = SourceLocation::current());

// What the error report and the break of the line input end with: "Hit any key to return
// to system" and the wait for a key when the console is not redirected, then the normal end's
// steps (files closed, back to the text mode) and ProgramEnd with the exit code.
[[noreturn]] void EndWithKeyPrompt(int exitCode);

// Raise the error report for a failed service; a no-op for ErrorCode::None.
inline void Check(ErrorCode code, SourceLocation where = SourceLocation::current()) {
  if (code != ErrorCode::None) FatalError(code, where);
}
