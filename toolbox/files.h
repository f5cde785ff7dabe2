// The toolbox's files: inputs read whole, outputs written beside their final name and renamed
// into place, and names made safe to print.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The largest input a command reads, so that a device or a huge file cannot exhaust memory.
constexpr uintmax_t kLargestInputFile = uintmax_t(1) << 30;

// Reads the whole regular file. False, with a one-line reason, when it cannot.
bool ReadWholeFile(const std::string& file, std::vector<uint8_t>& bytes, std::string& reason);

// Writes `bytes` to a new file in the folder of `file` and renames it to `file`, so that an
// existing `file` is replaced only once the whole new one is on disk. False, with a one-line
// reason and nothing left behind, when it cannot.
bool WriteFileReplacing(const std::string& file, std::span<const uint8_t> bytes, std::string& reason);

// `text` with control bytes and backslashes written as \xNN and \\, for messages on a terminal.
std::string Printable(std::string_view text);
