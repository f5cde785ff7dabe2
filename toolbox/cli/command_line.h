// What the toolbox's commands read on their command line: numbers and sizes in options.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A decimal number within [low, high], the whole of `text`.
std::optional<long> ParseNumber(std::string_view text, long low, long high);
// WxH (or WXH), each side 1 to 65535.
bool ParseSize(std::string_view text, uint32_t& width, uint32_t& height);
