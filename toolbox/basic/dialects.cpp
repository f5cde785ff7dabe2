#include "toolbox/basic/dialects.h"

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <vector>

namespace {

constexpr uint32_t ScreenSet(std::initializer_list<int> numbers) {
  uint32_t set = 0;
  for (int n : numbers) set |= 1u << n;
  return set;
}

constexpr Dialect kDialects[] = {
    {BasicDialect::QBasic, "qbasic", "QBasic", "QBasic, QuickBASIC and QB64", false, "' ", true, ArrayFill::VarsegBload,
     std::numeric_limits<uint32_t>::max(), 0, "", true, ScreenSet({1, 2, 7, 8, 9, 12, 13}), 12, "&", false, ""},
    // Arrays share one 64 KB data segment with the program and every variable: a picture above
    // a strip's size is read in strips rather than held whole.
    {BasicDialect::GwBasic, "gwbasic", "GW-BASIC", "GW-BASIC and BASICA", true, "REM ", false,
     ArrayFill::DataSegmentBload, kStripBytes, 0, "", false, ScreenSet({1, 2, 7, 8, 9}), 9, "%", false,
     "In PC-BASIC, whose BLOAD cannot fill an array, run the program of qvl basic --dialect pcbasic."},
    // Measured: arrays of 59,204 bytes in all work, 59,844 do not. Records are read only where the
    // pictures do not come through the hidden page.
    {BasicDialect::PcBasic, "pcbasic", "PC-BASIC", "PC-BASIC", true, "REM ", false, ArrayFill::Records, 0, 59204,
     "about 60,000 (59,204 measured to work)", false, ScreenSet({1, 2, 7, 8, 9}), 9, "%", true, ""},
};

std::string JoinedWithAnd(const std::vector<std::string_view>& words) {
  std::string text;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) text += i + 1 == words.size() ? " and " : ", ";
    text += words[i];
  }
  return text;
}

}  // namespace

const BasicScreen* ScreenNumbered(int number) {
  for (const BasicScreen& s : kBasicScreens)
    if (s.number == number) return &s;
  return nullptr;
}

std::span<const Dialect> Dialects() { return kDialects; }

const Dialect& DialectOf(BasicDialect id) {
  return *std::find_if(std::begin(kDialects), std::end(kDialects), [&](const Dialect& d) { return d.id == id; });
}

const Dialect* DialectNamed(std::string_view option) {
  for (const Dialect& d : kDialects)
    if (d.option == option) return &d;
  return nullptr;
}

std::string TitlesWhere(bool (*test)(const Dialect&)) {
  std::vector<std::string_view> titles;
  for (const Dialect& d : kDialects)
    if (test(d)) titles.push_back(d.title);
  return JoinedWithAnd(titles);
}

std::string DialectOptions() {
  std::string text;
  for (size_t i = 0; i < std::size(kDialects); ++i)
    text += std::string(i == 0 ? "" : i + 1 == std::size(kDialects) ? " or " : ", ") + std::string(kDialects[i].option);
  return text;
}

std::string NoSuchScreen(const BasicScreen& screen) {
  std::vector<std::string_view> without, with;
  uint32_t theirScreens = 0;
  for (const Dialect& d : kDialects) {
    if (d.HasScreen(screen.number)) {
      with.push_back(d.option);
    } else {
      without.push_back(d.title);
      theirScreens |= d.screens;
    }
  }
  std::vector<std::string> others;
  for (const BasicScreen& s : kBasicScreens)
    if (theirScreens >> s.number & 1u) others.push_back("SCREEN " + std::to_string(s.number));
  std::string text = JoinedWithAnd(without) + (without.size() == 1 ? " has" : " have") + " no SCREEN " +
                     std::to_string(screen.number) + " (" + std::to_string(screen.width) + "x" +
                     std::to_string(screen.height) + ")";
  std::vector<std::string_view> choices(others.begin(), others.end());
  std::string dialects;
  if (!with.empty()) dialects = "the " + JoinedWithAnd(with) + (with.size() == 1 ? " dialect" : " dialects");
  if (!dialects.empty()) choices.push_back(dialects);
  if (!choices.empty()) {
    text += ": use ";
    for (size_t i = 0; i < choices.size(); ++i) text += (i ? " or " : "") + std::string(choices[i]);
  }
  return text;
}
