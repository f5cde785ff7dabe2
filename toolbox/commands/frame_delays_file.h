// The delays file an animation's sheet has beside it (NAME.ANI beside NAME.QVL): qvl sheet writes
// it, qvl basic finds it and plays the sheet's tiles as frames.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The name of the delays file beside `sheetFile`.
std::string DelaysFileBeside(const std::string& sheetFile);

// Writes the delays beside `sheetFile` and names the file on `out`. False, with the reason.
bool WriteDelaysBeside(const std::string& sheetFile, std::span<const uint16_t> delays, bool force, std::FILE* out,
                       std::string& reason);

// The delays beside `sheetFile` (NAME.ANI or NAME.ani), nothing when there is no such file; `file`
// names the one read. False, with the reason, for a file that cannot be read or is no delays file.
bool FindDelays(const std::string& sheetFile, std::optional<std::vector<uint16_t>>& delays, std::string& file,
                std::string& reason);

// A sheet of tiles has no delays: the delays file an earlier animation of the name left beside
// `sheetFile`, which qvl basic would play the tiles by, removed. A file there that is no delays
// file stays. False, with the file and the reason, when it cannot be removed.
bool RemoveStaleDelays(const std::string& sheetFile, std::string& file, std::string& reason);
