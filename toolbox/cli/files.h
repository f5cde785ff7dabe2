// What several qvl commands share: names made safe for a terminal, DOS names, whole files read,
// numbers in options (the files written: toolbox/cli/output_file.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/terminal_text.h"

// A file name or message from anywhere as it reaches the terminal, written as every program
// writes such text (controls as \x1b-style escapes, well-formed UTF-8 kept).
inline std::string Printable(std::string_view text) { return TerminalText(text); }

// The DOS name (upper case, 8.3) a host file name stands for, or nothing when it is not one: a
// base of 1 to 8 and an extension of 0 to 3 letters, digits or ! # $ % & ' ( ) - @ ^ _ ` { } ~.
std::optional<std::string> DosFileName(std::string_view hostName);

// The whole file, or nothing with the reason; a file of more than maxBytes is refused unread.
constexpr uint64_t kLargestImageFile = 1 << 20;  // far more than any memory image holds
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::filesystem::path& file, std::string& error,
                                                  uint64_t maxBytes = kLargestImageFile);

// The first `count` bytes of a file (fewer when it is shorter), or nothing with the reason.
std::optional<std::vector<uint8_t>> ReadFileStart(const std::filesystem::path& file, uint64_t count, std::string& error);

// A decimal number within [low, high], the whole of `text`.
std::optional<long> ParseNumber(std::string_view text, long low, long high);
// WxH (or WXH), each side 1 to 65535.
bool ParseSize(std::string_view text, uint32_t& width, uint32_t& height);

// The meaning of one of BASIC's error numbers ("Bad file name"), or empty when it has none here.
std::string_view BasicErrorMeaning(int number);
