// The DOS file services on a host folder: drive C: is that folder, names are checked and
// upper-cased as DOS does (8.3 parts), paths never leave the drive. Files are addressed by
// numbers 1 to 255 and read at 1-based positions.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "services/pc/errors.h"

// The folder that is drive C:; the program starts in its root.
void SetDriveFolder(const std::filesystem::path& folder);
const std::filesystem::path& DriveFolder();

// Opening a number that is already open fails with error 55; a number outside 1 to 255 is
// error 52 everywhere, as is reading or measuring a number that is not open.
// Each operation returns the error value; the run-time's file statements (file_statements.h)
// end the program with the error report instead.
ErrorCode TryOpenBinary(std::string_view name, int fileNumber);
ErrorCode TryReadAt(int fileNumber, int32_t position, uint8_t* destination, uint16_t count);
ErrorCode TryFileLength(int fileNumber, int32_t& length);
ErrorCode TryDeleteFile(std::string_view name);
// Whole-file access for the image file. The write puts `count` bytes in place of the file, or
// makes it: an existing file is replaced only once the new one is complete on the disk, so a
// failure (error 61 for a short write or a full disk) keeps the old file as it was, or leaves
// no file, and nothing else; an existing file that is read-only is error 75 before anything is
// written. The read opens for reading only (error 53 when the file is missing). A name to
// open or create may not hold a wildcard (* or ?: error 64).
ErrorCode TryWriteWholeFile(std::string_view name, const uint8_t* data, uint32_t count);
// It reads at most the first 1 MiB, more than any memory image can hold.
ErrorCode TryReadWholeFile(std::string_view name, std::vector<uint8_t>& bytes);

void CloseFile(int fileNumber);
void CloseAllFiles();

// The host path a DOS name stands for (checked and upper-cased), or the error. Each part of
// the path is looked up in the host folder without regard to case; a part not there takes
// the upper-cased name. A path that leads outside the drive's folder is not found (76): every
// service walks the name from the drive folder's descriptor one entry at a time, following a
// link only after checking where it leads, so a link swapped in meanwhile cannot lead out.
ErrorCode ResolveDosName(std::string_view name, std::filesystem::path& hostPath);

// The program's error number for a host error (errno) met by one kind of call, as DOS's
// critical-error handling reports it without asking the user.
enum class HostFileCall : uint8_t { Open, Create, Read, Write, Delete };
ErrorCode FileErrorFromHost(int hostError, HostFileCall call);
// The write of the whole-file write on an open host descriptor: every byte, or the error (a
// write that makes no progress is a full disk).
ErrorCode WriteToHostFile(int handle, const uint8_t* data, uint32_t count);
