#include "toolbox/cli/command_line.h"

#include <charconv>
#include <system_error>

OptionWord SplitOptionWord(std::string_view word) {
  const size_t eq = word.find('=');
  if (!word.starts_with("--") || eq == std::string_view::npos) return {word, {}, false};
  return {word.substr(0, eq), word.substr(eq + 1), true};
}

std::optional<long> ParseNumber(std::string_view text, long low, long high) {
  long value = 0;
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (problem != std::errc() || end != text.data() + text.size() || value < low || value > high) return std::nullopt;
  return value;
}

bool ParseSize(std::string_view text, uint32_t& width, uint32_t& height) {
  const size_t x = text.find_first_of("xX");
  if (x == std::string_view::npos) return false;
  const std::optional<long> w = ParseNumber(text.substr(0, x), 1, 0xFFFF);
  const std::optional<long> h = ParseNumber(text.substr(x + 1), 1, 0xFFFF);
  if (!w || !h) return false;
  width = uint32_t(*w);
  height = uint32_t(*h);
  return true;
}
