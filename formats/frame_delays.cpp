#include "formats/frame_delays.h"

std::string WriteFrameDelays(std::span<const uint16_t> delays) {
  std::string text;
  for (uint16_t d : delays) text += std::to_string(d) + "\r\n";
  return text;
}

bool ReadFrameDelays(std::span<const uint8_t> text, std::vector<uint16_t>& delays, std::string& reason) {
  delays.clear();
  size_t line = 1, at = 0;
  const auto fail = [&](const std::string& why) {
    reason = "line " + std::to_string(line) + ": " + why;
    delays.clear();
    return false;
  };
  while (at < text.size()) {
    size_t end = at;
    while (end < text.size() && text[end] != '\n') ++end;
    size_t first = at, last = end;
    while (first < last && (text[first] == ' ' || text[first] == '\t')) ++first;
    while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t' || text[last - 1] == '\r')) --last;
    // DOS editors may end a text file with ^Z.
    const bool endOfText = last == first + 1 && text[first] == 0x1A;
    if (!endOfText) {
      if (first == last) return fail("no delay");
      uint32_t value = 0;
      for (size_t i = first; i < last; ++i) {
        if (text[i] < '0' || text[i] > '9') return fail("not a number of hundredths of a second");
        value = value * 10 + uint32_t(text[i] - '0');
        if (value > kLongestFrameDelay) return fail("more than " + std::to_string(kLongestFrameDelay) + " hundredths");
      }
      if (delays.size() == kMostFrameDelays) return fail("more than " + std::to_string(kMostFrameDelays) + " frames");
      delays.push_back(uint16_t(value));
    }
    at = end + 1;
    ++line;
  }
  if (delays.empty()) {
    reason = "it holds no delay";
    return false;
  }
  return true;
}
