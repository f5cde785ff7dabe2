// The toolbox's files read, and DOS names (the files written: toolbox/cli/output_file.h; the
// command line: toolbox/cli/command_line.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The DOS name (upper case, 8.3) a host file name stands for, or nothing when it is not one: a
// base of 1 to 8 and an extension of 0 to 3 letters, digits or ! # $ % & ' ( ) - @ ^ _ ` { } ~.
std::optional<std::string> DosFileName(std::string_view hostName);

// The whole file, or nothing with the reason; a file of more than maxBytes is refused unread.
constexpr uint64_t kLargestImageFile = 1 << 20;  // far more than any memory image holds
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::filesystem::path& file, std::string& error,
                                                  uint64_t maxBytes = kLargestImageFile);

// The first `count` bytes of a file (fewer when it is shorter), or nothing with the reason.
std::optional<std::vector<uint8_t>> ReadFileStart(const std::filesystem::path& file, uint64_t count,
                                                  std::string& error);
