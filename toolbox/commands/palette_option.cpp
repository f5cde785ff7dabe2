#include "toolbox/commands/palette_option.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "formats/screen_colours.h"
#include "formats/terminal_text.h"
#include "toolbox/cli/command_line.h"
#include "toolbox/cli/files.h"
#include "toolbox/commands/picture_commands.h"
#include "toolbox/cli/output_file.h"

const std::string_view kPaletteOptionsHelp =
    "  --palette default|own|FILE\n"
    "                       the 16 colours: the screen's default ones (the default), a palette\n"
    "                       of the picture's own (--screen 9: 16 of the EGA's 64; --screen 12:\n"
    "                       16 of the DAC's 6-bit levels, shown as v x 255 / 63), or the palette\n"
    "                       of a palette file NAME.PAL (to give many pictures one palette)\n"
    "  --free-background    with --palette own, colour 0 (the screen's background and border) is\n"
    "                       chosen too; without it, it stays black\n";

OptionParse ParsePaletteOption(std::span<const std::string_view> args, size_t& i, PaletteOption& o,
                               std::string& error) {
  auto [name, value, inlineValue] = SplitOptionWord(args[i]);
  if (name == "--free-background" && !inlineValue) {
    o.choice.own.freeBackground = true;
    ++i;
    return OptionParse::Taken;
  }
  if (name != "--palette") return OptionParse::NotMine;
  if (!inlineValue) {
    if (i + 1 >= args.size()) {
      error = "--palette needs default, own or a palette file";
      return OptionParse::Bad;
    }
    value = args[i + 1];
  }
  if (value.empty()) {
    error = "--palette needs default, own or a palette file";
    return OptionParse::Bad;
  }
  o.choice.kind = value == "default" ? PaletteChoice::Default
                  : value == "own"   ? PaletteChoice::Own
                                     : PaletteChoice::File;
  o.file = o.choice.kind == PaletteChoice::File ? std::string(value) : std::string();
  i += inlineValue ? 1 : 2;
  return OptionParse::Taken;
}

bool ReadPaletteOption(PaletteOption& o, std::string& reason) {
  if (o.choice.kind != PaletteChoice::File) return true;
  // One byte more than a palette file, so that a longer file is told from one.
  const std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(o.file, reason, kPaletteFileBytes + 1);
  return bytes && DecodePaletteFile(*bytes, o.choice.file, reason);
}

bool WritePaletteBeside(const std::string& imageFile, const std::optional<ScreenPalette>& palette, bool force,
                        std::FILE* out, std::string& reason) {
  if (!palette) {
    std::string file;
    if (RemoveStaleColours(imageFile, file, reason)) return true;
    reason = file + ": " + reason;
    return false;
  }
  const std::string file = WithoutExtension(imageFile) + ".PAL";
  if (!SaveOutput(file, EncodePaletteFile(*palette), OutputRules{".PAL", "a palette file", force, true}, reason)) {
    reason = file + ": " + reason;
    return false;
  }
  std::fprintf(out, "%s: the palette (SCREEN %d), which qvl basic sets\n", TerminalText(file).c_str(), palette->screen);
  return true;
}

bool RemoveStaleColours(const std::string& imageFile, std::string& file, std::string& reason) {
  for (const char* extension : {".PAL", ".pal"}) {
    file = WithoutExtension(imageFile) + extension;
    std::string ignored;
    const std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(file, ignored, kDacColourFileBytes + 1);
    ScreenPalette palette;
    if (!bytes || (!IsColourFile(*bytes) && !DecodePaletteFile(*bytes, palette, ignored))) continue;
    std::error_code ec;
    if (!std::filesystem::remove(file, ec) && ec) {
      reason = "cannot remove the colours of an earlier picture there: " + ec.message();
      return false;
    }
  }
  return true;
}

bool FindPalette(const std::string& imageFile, const std::string& given, std::optional<ScreenPalette>& palette,
                 std::string& file, std::string& reason) {
  palette.reset();
  file.clear();
  if (!given.empty()) {
    file = given;
  } else {
    const std::string stem = WithoutExtension(imageFile);
    for (const char* extension : {".PAL", ".pal"}) {
      std::error_code ec;
      if (std::filesystem::exists(stem + extension, ec)) {
        file = stem + extension;
        break;
      }
    }
    if (file.empty()) return true;
  }
  ScreenPalette found;
  const std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(file, reason, kPaletteFileBytes + 1);
  if (!bytes || !DecodePaletteFile(*bytes, found, reason)) return false;
  palette = found;
  return true;
}
