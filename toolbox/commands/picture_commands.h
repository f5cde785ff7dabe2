// What the commands that make pictures share (prep, sprite, sheet and screen): prep's options
// and their help, the sprite commands' --transparent, arguments read in any order, and the line
// that describes one image array.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/get_put_array.h"
#include "toolbox/cli/output_file.h"
#include "toolbox/commands/palette_option.h"
#include "toolbox/prep.h"

// One option at args[i] (its value, if any, at args[i + 1]): Taken moves i past it, Bad sets
// `error`, NotMine leaves everything for the caller's own options.
enum class OptionParse { NotMine, Taken, Bad };
OptionParse ParsePrepOption(std::span<const std::string_view> args, size_t& i, PrepOptions& options,
                            std::string& error);
// The options as `--help` lists them.
extern const std::string_view kPrepOptionsHelp;
// The same but for --transparent, which qvl sprite and qvl sheet give a meaning of their own, with
// the palette's options and where the palette goes.
std::string PrepOptionsButTransparent();
inline constexpr const char* kPaletteBeside =
    "With a palette of the picture's own (or of a bitmap's colour table that holds one), NAME.PAL\n"
    "beside the first image file written holds it, for qvl info, png and basic.\n";

// --palette default|own|FILE and --free-background (toolbox/commands/palette_option.h).
OptionParse ParsePaletteOption(std::span<const std::string_view> args, size_t& i, PaletteOption& option,
                               std::string& error);

// Prep's options, the palette, and the sprite commands' transparent display colour (-1: none given).
struct CommonOptions {
  PrepOptions prep;
  PaletteOption palette;
  int transparent = -1;
};

// The rules of an image file written (.QVL unless forced).
OutputRules ImageFileOutput(bool force);
// An image array written as a memory image file with the converter's segment.
bool WriteImageArray(const std::string& file, std::span<const uint8_t> array, bool force, std::string& reason);
// The first of `files` that cannot take an image file, with its reason; a wrong OUT is refused
// before any work.
std::optional<std::pair<std::string, std::string>> OutputsRefused(std::initializer_list<std::string> files,
                                                                  bool force);

// The size and the DIM line of one array, the figure of the programs qvl basic writes.
std::string ArrayLine(const IndexedImage& image, uint64_t bytes);

// --transparent N, or one of prep's options.
OptionParse ParseCommonOption(std::span<const std::string_view> args, size_t& i, CommonOptions& options,
                              std::string& error);

// The own-option parser of a command that has none besides prep's.
inline OptionParse NoOwnOptions(std::string_view, size_t&, std::string&) { return OptionParse::NotMine; }

// A command's arguments in any order: the options it shares with prep (the sprite commands
// with their own --transparent before prep's), its own options through `own` and the file
// names. False, with the reason, for bad usage.
template <typename Own>
bool ReadArguments(std::span<const std::string_view> args, bool spriteTransparent, CommonOptions& options,
                   std::vector<std::string>& files, std::string& error, Own own) {
  for (size_t i = 0; i < args.size();) {
    OptionParse shared = ParsePaletteOption(args, i, options.palette, error);
    if (shared == OptionParse::NotMine)
      shared = spriteTransparent ? ParseCommonOption(args, i, options, error)
                                 : ParsePrepOption(args, i, options.prep, error);
    if (shared == OptionParse::Taken) continue;
    if (shared == OptionParse::Bad) return false;
    const std::string_view arg = args[i++];
    const OptionParse mine = own(arg, i, error);
    if (mine == OptionParse::Taken) continue;
    if (mine == OptionParse::Bad) return false;
    if (arg.size() > 1 && arg[0] == '-') {
      error = "unknown option '" + std::string(arg) + "'";
      return false;
    }
    files.emplace_back(arg);
  }
  return true;
}
