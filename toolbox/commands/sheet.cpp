// qvl sheet: many tiles of one size back to back in one image file, with their table.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "formats/memory_image.h"
#include "formats/sheet.h"
#include "formats/terminal_text.h"
#include "toolbox/basic/dialects.h"
#include "toolbox/cli/command_line.h"
#include "toolbox/cli/output_file.h"
#include "toolbox/commands/commands.h"
#include "toolbox/commands/picture_commands.h"
#include "toolbox/sprites/source.h"
#include "toolbox/sprites/sprites.h"

namespace {

const std::string kUsage = std::string(
    "usage: qvl sheet IN OUT.QVL --tile WxH [--count N] [--mask MASK.QVL [--transparent N]]\n"
    "                 [prep options]\n\n"
    "Cuts IN into tiles of W x H pixels, left to right, top to bottom (a last partial column or row\n"
    "is left out), and writes the image arrays of all of them back to back into one file: with n\n"
    "the elements of one tile, tile k starts at element k x n of an integer array. Prints the tile\n"
    "table. IN is read as qvl sprite reads it; a picture that is not a 16-colour bitmap keeps its\n"
    "size unless --size or --fit says otherwise.\n\n"
    "Options:\n"
    "  --tile WxH           the size of a tile\n"
    "  --count N            only the first N tiles\n"
    "  --mask MASK.QVL      also a file of the tiles' masks in the same order (see qvl sprite)\n"
    "  --transparent N      the display colour (0..15) that is transparent\n"
    "  --force              write the files whatever their names (else they must end in .QVL)\n") +
    PrepOptionsButTransparent();

int RunSheet(const CommandCall& given) {
  bool force = false;
  const std::vector<std::string_view> args = WithoutForce(given.args, force);
  const CommandCall call{args, given.host, given.out, given.err, given.command};
  CommonOptions options;
  std::vector<std::string> files;
  std::string maskFile;
  uint32_t tileWidth = 0, tileHeight = 0, count = 0;
  const auto sheetOption = [&](std::string_view arg, size_t& i, std::string& error) {
    const bool hasValue = i < call.args.size();
    if (arg == "--tile") {
      if (hasValue && ParseSize(call.args[i++], tileWidth, tileHeight)) return OptionParse::Taken;
      error = "--tile needs a size WxH, such as 16x16";
    } else if (arg == "--count") {
      const std::optional<long> n = hasValue ? ParseNumber(call.args[i++], 1, 0x7FFFFFFF) : std::nullopt;
      if (n) {
        count = uint32_t(*n);
        return OptionParse::Taken;
      }
      error = "--count needs a number of tiles, 1 or more";
    } else if (arg == "--mask") {
      if (hasValue) {
        maskFile = std::string(call.args[i++]);
        return OptionParse::Taken;
      }
      error = "--mask needs the file to write the masks to";
    } else {
      return OptionParse::NotMine;
    }
    return OptionParse::Bad;
  };
  std::string error;
  if (!ReadArguments(call.args, true, options, files, error, sheetOption)) return BadUsage(call, error);
  if (files.size() != 2) return BadUsage(call, "give a picture to read and the sheet to write");
  if (tileWidth == 0) return BadUsage(call, "give the size of a tile with --tile WxH");
  if (const auto refused = OutputsRefused({files[1], maskFile}, force))
    return FileFailed(call, refused->first, refused->second);

  // How many tiles there are is known from the picture's size, before a pixel is decoded; only
  // the rows and columns of the tiles taken are prepared.
  uint64_t taken = 0, elements = GetPutArrayElements(tileWidth, tileHeight), bytes = 0;
  const KeepPart tilesTaken = [&](PicturePlan& plan, std::string& why) {
    const uint64_t across = uint64_t(plan.width) / tileWidth, whole = across * (uint64_t(plan.height) / tileHeight);
    taken = count ? std::min<uint64_t>(count, whole) : whole;
    if (taken == 0) {
      why = "its " + std::to_string(plan.width) + " x " + std::to_string(plan.height) +
            " pixels hold no whole tile of " + std::to_string(tileWidth) + " x " + std::to_string(tileHeight);
      return false;
    }
    bytes = 2 * elements * taken;
    if (bytes > kMemoryImageLargestLength) {
      why = std::to_string(taken) + " tiles of " + std::to_string(2 * elements) + " bytes take " +
            std::to_string(bytes) + ", one file holds at most 65,535 (give fewer with --count)";
      return false;
    }
    plan.keepWidth = int(across * tileWidth);
    plan.keepHeight = int((taken + across - 1) / across * tileHeight);
    return true;
  };
  SourcePicture source;
  std::string reason;
  if (!ReadPaletteOption(options.palette, reason)) return FileFailed(call, options.palette.file, reason);
  if (!ReadSource(files[0], options.prep, options.palette.choice, options.transparent, Sizing::OwnSize, tilesTaken,
                  source, reason))
    return FileFailed(call, files[0], reason);
  const std::vector<IndexedImage> tiles = CutTiles(source.image, tileWidth, tileHeight, uint32_t(taken));
  if (!WriteImageArray(files[1], EncodeSheet(tiles), force, reason))
    return FileFailed(call, files[1], reason);
  if (!maskFile.empty()) {
    const IndexedImage mask = MakeSprite(source.image, source.transparent).mask;
    if (!WriteImageArray(maskFile, EncodeSheet(CutTiles(mask, tileWidth, tileHeight, uint32_t(taken))), force,
                         reason))
      return FileFailed(call, maskFile, reason);
  }
  std::fprintf(call.out, "%s: %zu tiles of %u x %u, %llu elements each, %llu array bytes, DIM A%%(%llu)\n",
               TerminalText(files[1]).c_str(), tiles.size(), tileWidth, tileHeight,
               static_cast<unsigned long long>(elements), static_cast<unsigned long long>(bytes),
               static_cast<unsigned long long>(bytes / 2));
  if (!maskFile.empty()) std::fprintf(call.out, "%s: their masks, in the same order\n", TerminalText(maskFile).c_str());
  for (const std::string& line : SheetTable(uint32_t(tiles.size()), uint32_t(elements)))
    std::fprintf(call.out, "%s\n", line.c_str());
  const std::string whole = TitlesWhere([](const Dialect& d) { return !d.putTakesElement; });
  std::fprintf(call.out,
               "%s PUT a whole array: copy a tile's %llu elements into an array of its own "
               "first (qvl basic %s writes such a program)\n",
               whole.c_str(), static_cast<unsigned long long>(elements), TerminalText(files[1]).c_str());
  if (!WritePaletteBeside(files[1], source.palette, force, call.out, reason)) return FileFailed(call, files[1], reason);
  return kExitOk;
}

}  // namespace

extern const Command kSheetCommand = {"sheet", "many tiles of one size in one file, with their table", kUsage,
                                      RunSheet};
