// The program's error numbers, which the PC's services answer with, and the end of a run.
// Services work with error values; only the run-time's error report turns a value into text
// and the exit code.
#pragma once

#include <cstdint>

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

// Thrown when the run is over (by the run-time's EndProgram and FatalError, and by a host
// whose key source has run dry), caught only by the program's entry (and by tests): the
// process exits with this code.
struct ProgramEnd {
  int exitCode;
};
