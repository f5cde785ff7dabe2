// The program's error numbers, and the two ways the program ends. Services work with error
// values; only the error report turns a value into text and the exit code.
#pragma once

#include <cstdint>
#include <source_location>

enum class ErrorCode : uint8_t {
  None = 0,
  IllegalFunctionCall = 5,
  OutOfMemory = 7,
  SubscriptOutOfRange = 9,
  DeviceFault = 25,
  BadFileNumber = 52,
  FileNotFound = 53,
  BadFileMode = 54,
  FileAlreadyOpen = 55,
  DeviceIoError = 57,
  DiskFull = 61,
  BadRecordNumber = 63,
  BadFileName = 64,
  TooManyFiles = 67,
  DeviceUnavailable = 68,
  PermissionDenied = 70,
  DiskNotReady = 71,
  DiskMediaError = 72,
  PathFileAccessError = 75,
  PathNotFound = 76,
};

// Thrown by EndProgram and FatalError, caught only by the program's entry (and by tests):
// the run is over and the process exits with this code.
struct ProgramEnd {
  int exitCode;
};

// The normal end: close all files, back to the text mode of the start, exit code 0.
[[noreturn]] void EndProgram();

// The fatal error report: the error line naming the failing call site, "Hit any key to
// return to system" when the console is not redirected, then the end with exit code 255.
[[noreturn]] void FatalError(ErrorCode code, std::source_location where = std::source_location::current());

// What the error report and the break of the line input end with: "Hit any key to return
// to system" and the wait for a key when the console is not redirected, then the normal end's
// steps (files closed, back to the text mode) and ProgramEnd with the exit code.
[[noreturn]] void EndWithKeyPrompt(int exitCode);

// Raise the error report for a failed service; a no-op for ErrorCode::None.
inline void Check(ErrorCode code, std::source_location where = std::source_location::current()) {
  if (code != ErrorCode::None) FatalError(code, where);
}
