// The program's error numbers, which the PC's services answer with, and the end of a run.
// Services work with error values; only the run-time's error report turns a value into text
// and the exit code.
#pragma once

#include <cstdint>
#include <string_view>

enum class ErrorCode : uint8_t {
  None = 0,
  IllegalFunctionCall = 5,
  Overflow = 6,
  OutOfMemory = 7,
  SubscriptOutOfRange = 9,
  DeviceFault = 25,
  BadFileNumber = 52,
  FileNotFound = 53,
  BadFileMode = 54,
  FileAlreadyOpen = 55,
  DeviceIoError = 57,
  DiskFull = 61,
  InputPastEnd = 62,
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

// Each error with the words BASIC reports it by.
struct ErrorMeaning {
  ErrorCode code;
  std::string_view words;
};
inline constexpr ErrorMeaning kErrorMeanings[] = {
    {ErrorCode::IllegalFunctionCall, "Illegal function call"},
    {ErrorCode::Overflow, "Overflow"},
    {ErrorCode::OutOfMemory, "Out of memory"},
    {ErrorCode::SubscriptOutOfRange, "Subscript out of range"},
    {ErrorCode::DeviceFault, "Device fault"},
    {ErrorCode::BadFileNumber, "Bad file name or number"},
    {ErrorCode::FileNotFound, "File not found"},
    {ErrorCode::BadFileMode, "Bad file mode"},
    {ErrorCode::FileAlreadyOpen, "File already open"},
    {ErrorCode::DeviceIoError, "Device I/O error"},
    {ErrorCode::DiskFull, "Disk full"},
    {ErrorCode::InputPastEnd, "Input past end of file"},
    {ErrorCode::BadRecordNumber, "Bad record number"},
    {ErrorCode::BadFileName, "Bad file name"},
    {ErrorCode::TooManyFiles, "Too many files"},
    {ErrorCode::DeviceUnavailable, "Device unavailable"},
    {ErrorCode::PermissionDenied, "Permission denied"},
    {ErrorCode::DiskNotReady, "Disk not ready"},
    {ErrorCode::DiskMediaError, "Disk-media error"},
    {ErrorCode::PathFileAccessError, "Path/File access error"},
    {ErrorCode::PathNotFound, "Path not found"},
};

// The words of error `number` ("Bad file name" for 64), or empty when it is none of the above.
constexpr std::string_view ErrorWords(int number) {
  for (const ErrorMeaning& e : kErrorMeanings)
    if (int(e.code) == number) return e.words;
  return {};
}

// Thrown when the run is over (by the run-time's EndProgram and FatalError, and by a host
// whose key source has run dry), caught only by the program's entry (and by tests): the
// process exits with this code.
struct ProgramEnd {
  int exitCode;
};
