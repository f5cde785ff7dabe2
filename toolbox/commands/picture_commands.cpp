#include "toolbox/commands/picture_commands.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>

#include "formats/memory_image.h"
#include "formats/screen_arrays.h"
#include "toolbox/cli/command_line.h"

namespace {

bool ParseNumber(std::string_view text, int& value, int low, int high) {
  const std::optional<long> n = ::ParseNumber(text, long(low), long(high));
  if (n) value = int(*n);
  return n.has_value();
}

bool ParseSize(std::string_view text, int& width, int& height) {
  uint32_t w = 0, h = 0;
  if (!::ParseSize(text, w, h)) return false;
  width = int(w);
  height = int(h);
  return true;
}

// "0-7,9,12-15": display colour numbers and ranges.
bool ParseColourList(std::string_view text, uint16_t& set) {
  set = 0;
  while (!text.empty()) {
    const size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    const size_t dash = item.find('-');
    int low = 0, high = 0;
    if (dash == std::string_view::npos) {
      if (!ParseNumber(item, low, 0, 15)) return false;
      high = low;
    } else if (!ParseNumber(item.substr(0, dash), low, 0, 15) || !ParseNumber(item.substr(dash + 1), high, low, 15)) {
      return false;
    }
    for (int n = low; n <= high; ++n) set = uint16_t(set | 1u << n);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
    if (text.empty()) return false;
  }
  return set != 0;
}

}  // namespace

const std::string_view kPrepOptionsHelp =
    "  --screen 12|9        the screen it is for: 12 (640x480, square pixels; the default) or\n"
    "                       9 (640x350: a pixel 480/350 times as tall as wide, so a picture\n"
    "                       of any size gets 350/480 as many rows, to look right there)\n"
    "  --keep-pixels        one pixel of the picture to one of the screen, for art drawn for\n"
    "                       that screen's pixels: no rows added or taken for their shape\n"
    "  --fit WxH            scale (up or down) to the largest size in that box, aspect kept\n"
    "  --size WxH           scale to exactly that size\n"
    "  --dither METHOD      fs (Floyd-Steinberg, serpentine; the default), atkinson,\n"
    "                       ordered4, ordered8 (Bayer 4x4, 8x8) or none (which suits flat art:\n"
    "                       logos, pixel art; qvl prep keeps such a picture flat by itself)\n"
    "  --error linear|oklab where fs and atkinson measure the error they carry: in linear\n"
    "                       light (the default) or in OKLab\n"
    "  --colours LIST       only these display colours, e.g. 1-15 or 0,7,8,15\n"
    "  --transparent N      display colour N for every pixel whose alpha is below one half,\n"
    "                       and for no other pixel (without it, transparency shows over black)\n";

OptionParse ParsePrepOption(std::span<const std::string_view> args, size_t& i, PrepOptions& o,
                            std::string& error) {
  if (args[i] == "--keep-pixels") {
    o.keepPixels = true;
    ++i;
    return OptionParse::Taken;
  }
  auto [name, value, inlineValue] = SplitOptionWord(args[i]);
  static constexpr std::string_view kNames[] = {"--screen", "--fit", "--size", "--dither",
                                                "--error", "--colours", "--colors", "--transparent"};
  if (std::find(std::begin(kNames), std::end(kNames), name) == std::end(kNames)) return OptionParse::NotMine;
  if (!inlineValue) {
    if (i + 1 >= args.size()) {
      error = std::string(name) + " needs a value";
      return OptionParse::Bad;
    }
    value = args[i + 1];
  }
  const std::string shown = std::string(name) + " " + std::string(value);
  bool ok = true;
  if (name == "--screen") {
    ok = value == "12" || value == "9";
    if (ok) o.screen = value == "9" ? 9 : 12;
    if (!ok)
      error = shown + ": the screen is 12 or 9" +
              (ScreenLayoutNumbered(std::atoi(std::string(value).c_str())) ? " here; qvl prep --screen " +
                                                                                  std::string(value) +
                                                                                  " makes that screen's image files"
                                                                            : std::string());
  } else if (name == "--fit" || name == "--size") {
    ok = ParseSize(value, o.width, o.height);
    o.size = name == "--fit" ? SizeRule::Fit : SizeRule::Exact;
    if (!ok) error = shown + ": give WIDTHxHEIGHT, e.g. 320x200";
  } else if (name == "--dither") {
    static constexpr std::pair<std::string_view, Dither> kMethods[] = {
        {"fs", Dither::Diffusion}, {"floyd-steinberg", Dither::Diffusion}, {"atkinson", Dither::Atkinson},
        {"ordered4", Dither::Ordered4}, {"ordered8", Dither::Ordered8}, {"none", Dither::None}};
    ok = false;
    for (const auto& [method, dither] : kMethods)
      if (value == method) o.dither = dither, ok = true;
    if (!ok) error = shown + ": the methods are fs, atkinson, ordered4, ordered8 and none";
  } else if (name == "--error") {
    ok = value == "linear" || value == "oklab";
    o.errorSpace = value == "oklab" ? ErrorSpace::Oklab : ErrorSpace::Linear;
    if (!ok) error = shown + ": the error is carried in linear or oklab";
  } else if (name == "--colours" || name == "--colors") {
    ok = ParseColourList(value, o.colours);
    if (!ok) error = shown + ": give display colours 0 to 15, e.g. 1-15 or 0,7,8,15";
  } else {
    ok = ParseNumber(value, o.transparent, 0, 15);
    if (!ok) error = shown + ": the transparent colour is a display colour 0 to 15";
  }
  if (!ok) return OptionParse::Bad;
  i += inlineValue ? 1 : 2;
  return OptionParse::Taken;
}

std::string PrepOptionsButTransparent() {
  const std::string all = std::string(kPrepOptionsHelp) + std::string(kPaletteOptionsHelp) + kPaletteBeside;
  const size_t start = all.find("  --transparent");
  if (start == std::string::npos) return all;
  const size_t next = all.find("\n  --", start);
  return all.substr(0, start) + (next == std::string::npos ? "" : all.substr(next + 1));
}

OptionParse ParseCommonOption(std::span<const std::string_view> args, size_t& i, CommonOptions& options,
                              std::string& error) {
  if (args[i] == "--transparent") {
    const std::optional<long> n = i + 1 < args.size() ? ParseNumber(args[i + 1], 0, 15) : std::nullopt;
    if (!n) {
      error = "--transparent needs a display colour from 0 to 15";
      return OptionParse::Bad;
    }
    options.transparent = int(*n);
    i += 2;
    return OptionParse::Taken;
  }
  return ParsePrepOption(args, i, options.prep, error);
}

std::string ArrayLine(const IndexedImage& image, uint64_t bytes) {
  return std::to_string(image.width) + " x " + std::to_string(image.height) + ", " + std::to_string(bytes) +
         " array bytes, DIM A%(" + std::to_string(DimBound(bytes)) + ")";
}

OutputRules ImageFileOutput(bool force) { return {".QVL", "an image file", force, true}; }

bool WriteImageArray(const std::string& file, std::span<const uint8_t> array, bool force, std::string& reason) {
  const std::vector<uint8_t> bytes = WriteMemoryImage(array);
  if (bytes.empty()) {
    reason = std::to_string(array.size()) + " array bytes do not fit a memory image (at most 65,535)";
    return false;
  }
  return SaveOutput(file, bytes, ImageFileOutput(force), reason);
}

std::optional<std::pair<std::string, std::string>> OutputsRefused(std::initializer_list<std::string> files,
                                                                  bool force) {
  for (const std::string& file : files) {
    if (file.empty()) continue;
    std::string refusal = OutputRefusal(file, ImageFileOutput(force));
    if (!refusal.empty()) return std::make_pair(file, std::move(refusal));
  }
  return std::nullopt;
}
