// What the toolbox's commands read on their command line: numbers and sizes in options.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// An option's word split: "--name=value" gives its name and the value after '=' (inline);
// any other word is the name alone, its value (if it takes one) the next word.
struct OptionWord {
  std::string_view name, value;
  bool inlineValue = false;
};
OptionWord SplitOptionWord(std::string_view word);

// A decimal number within [low, high], the whole of `text`.
std::optional<long> ParseNumber(std::string_view text, long low, long high);
// WxH (or WXH), each side 1 to 65535.
bool ParseSize(std::string_view text, uint32_t& width, uint32_t& height);
