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

// NAME for NAME.QVL, dir/NAME for dir/NAME.PL0: a file's name without its extension, where a
// file beside it (its palette, its planes) takes another.
std::string WithoutExtension(const std::string& file);

// The DOS name (upper case, 8.3) a host file name stands for, or nothing when it is not one: a
// base of 1 to 8 and an extension of 0 to 3 letters, digits or ! # $ % & ' ( ) - @ ^ _ ` { } ~.
std::optional<std::string> DosFileName(std::string_view hostName);

// A DOS name made from any host file name, for a refusal to suggest: the base's letters and digits,
// upper case, at most 8 ("my-logo-for-game.png" gives MYLOGOFO), PICTURE when none is left; then
// `extension` (".QVL").
std::string SuggestedDosName(std::string_view hostName, std::string_view extension);

// Empty when the last part of `file` is a DOS name, else the refusal with a suggested name in the
// same folder: a BASIC program (or the converter) could not open the file by its name.
// NAME.QVL, NAME.BMP and NAME.PAL are such files.
std::string DosNameRefusal(const std::filesystem::path& file, std::string_view extension);

// The name of a file in the folder of `file` that differs from it in case alone, for a report that
// `file` does not exist; empty when there is none or `file` exists.
std::string NameUnderAnotherCase(const std::filesystem::path& file);

// The name that stands for standard input (a command's one file read) or output (its one file
// written).
inline constexpr std::string_view kStandardStream = "-";

// Standard input, read whole the first time it is asked for and kept, so that every reader of "-"
// in a run sees the same bytes; nothing, with the reason, past kLargestStandardInput.
constexpr uint64_t kLargestStandardInput = uint64_t(1) << 30;
std::optional<std::span<const uint8_t>> StandardInput(std::string& error);

// The whole file, or nothing with the reason; a file of more than maxBytes is refused unread. A
// missing file's reason names one that differs in case alone.
constexpr uint64_t kLargestImageFile = 1 << 20;  // far more than any memory image holds
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::filesystem::path& file, std::string& error,
                                                  uint64_t maxBytes = kLargestImageFile);

// The first `count` bytes of a file (fewer when it is shorter), or nothing with the reason.
std::optional<std::vector<uint8_t>> ReadFileStart(const std::filesystem::path& file, uint64_t count,
                                                  std::string& error);
