// qvl sheet: many tiles of one size back to back in one image file, with their table.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "formats/memory_image.h"
#include "formats/screen_arrays.h"
#include "formats/sheet.h"
#include "formats/terminal_text.h"
#include "toolbox/animation.h"
#include "toolbox/basic/dialects.h"
#include "toolbox/cli/command_line.h"
#include "toolbox/cli/output_file.h"
#include "toolbox/commands/commands.h"
#include "toolbox/commands/frame_delays_file.h"
#include "toolbox/commands/picture_commands.h"
#include "toolbox/commands/screen_prep.h"
#include "toolbox/screen_picture.h"
#include "toolbox/sprites/source.h"
#include "toolbox/sprites/sprites.h"

namespace {

const std::string kUsage = std::string(
    "usage: qvl sheet IN OUT.QVL --tile WxH [--first K] [--count N] [--mask MASK.QVL [--transparent N]]\n"
    "                 [prep options]\n"
    "       qvl sheet ANIMATION.GIF OUT.QVL [--delay N] [options]    every frame a tile\n"
    "       qvl sheet NAME01.PNG OUT.QVL --frames [--delay N] [options]  NAME01, NAME02, ...\n"
    "       qvl sheet FRAME1 FRAME2 ... OUT.QVL [--delay N] [options]  the pictures listed\n\n"
    "Cuts IN into tiles of W x H pixels, left to right, top to bottom (a last partial column or row\n"
    "is left out), and writes the image arrays of all of them back to back into one file: with n\n"
    "the elements of one tile, tile k starts at element k x n of an integer array. Prints the tile\n"
    "table and the dialects whose programs hold the sheet (with how to split it for the others).\n"
    "IN is read as qvl sprite reads it; a picture that is not a 16-colour bitmap keeps its\n"
    "size unless --size or --fit says otherwise. Each tile is dithered on its own (no error\n"
    "crosses a tile's edge), and holds colour 0 wherever it is transparent.\n\n"
    "Without --tile the pictures are the frames of an animation, one frame a tile: an animated GIF\n"
    "(every frame as a viewer shows it), a numbered series, or a list. OUT.ANI beside OUT.QVL holds\n"
    "each frame's delay in hundredths of a second, one a line; qvl basic OUT.QVL plays the frames.\n\n"
    "Options:\n"
    "  --tile WxH           the size of a tile\n"
    "  --first K            start at the picture's tile K (0 is the top left one): with --count,\n"
    "                       a sheet too large for one file or one dialect goes into several\n"
    "  --count N            only N tiles\n"
    "  --frames             IN begins a numbered series: NAME01.PNG, NAME02.PNG, ... while they exist\n"
    "  --delay N            every frame shows N hundredths of a second (default: the GIF's own,\n"
    "                       else 10; a GIF's 0 or 1 shows 10, as browsers show it)\n"
    "  --mask MASK.QVL      also a file of the tiles' masks in the same order (see qvl sprite)\n"
    "  --transparent N      the display colour (0..15) that is transparent\n"
    "  --force              write the files whatever their names (else they must end in .QVL)\n"
    "With --screen 1|2|7|8|13 the tiles and masks are arrays of that screen, made without the\n"
    "converter as qvl sprite --screen N makes them (--transparent N an attribute of the screen,\n"
    "--cga-palette and --background for SCREEN 1, --palette own for 13, NAME.PAL beside the sheet\n"
    "for 1 and 13); the picture (or each frame) keeps its size unless --size or --fit (in the\n"
    "screen's pixels) says otherwise.\n") +
    PrepOptionsButTransparent();

// Which dialects' programs hold the sheet: the sheet (and its masks) in arrays, and where PUT
// takes a whole array a tile (and its mask) copied out; for a dialect that holds fewer tiles, how
// many it holds and how to split the sheet.
// `screen` 0: any dialect; else those that have that screen.
std::string DialectsHolding(uint64_t elements, uint64_t tiles, bool masks, uint32_t first, int screen = 0) {
  const uint64_t perTile = 2 * elements * (masks ? 2 : 1);
  std::string fits, not_;
  for (const Dialect& d : Dialects()) {
    if (screen != 0 && !d.HasScreen(screen)) continue;
    const uint64_t copy = d.putTakesElement ? 0 : perTile;
    if (d.arrayMemory == 0 || tiles * perTile + copy <= d.arrayMemory) {
      fits += (fits.empty() ? "" : ", ") + std::string(d.title);
      continue;
    }
    const uint64_t most = d.arrayMemory > copy ? (d.arrayMemory - copy) / perTile : 0;
    not_ += "; not " + std::string(d.title) + ", whose arrays hold " + std::string(d.arrayMemoryNote) +
            " bytes: " + std::to_string(most) + " tiles; --count " + std::to_string(most) + " and then --first " +
            std::to_string(first + most) + " split the sheet";
  }
  return "fits the programs of " + (fits.empty() ? std::string("no dialect") : fits) + not_;
}

// What a sheet of SCREEN 1, 2, 7, 8 or 13 is made of: the picture (its tiles, or an animation's
// frames side by side) coloured as qvl sprite --screen N colours it, each tile dithered on its own
// with its transparent pixels apart, in the screen's layout.
struct ScreenSheetRequest {
  const ScreenLayout* layout = nullptr;
  CommonOptions options;
  CgaChoice cga;
  std::string out, maskFile;
  uint32_t tileWidth = 0, tileHeight = 0;
  bool force = false;
};
int RunScreenSheet(const CommandCall& call, const ScreenSheetRequest& r, const LinearPicture& picture, uint64_t taken,
                   uint32_t from, uint32_t first);
void PrintTiles(const CommandCall& call, const std::string& sheet, size_t tiles, uint32_t width, uint32_t height,
                uint64_t elements, uint64_t bytes, uint32_t first, const std::string& maskFile, int screen);

int RunSheet(const CommandCall& given) {
  bool force = false;
  std::vector<std::string_view> args = WithoutForce(given.args, force);
  const int screen = TakeToolboxScreen(args);
  const ScreenLayout* const layout = screen ? ScreenLayoutNumbered(screen) : nullptr;
  const CommandCall call{args, given.host, given.out, given.err, given.command};
  CommonOptions options;
  CgaChoice cga;
  std::vector<std::string> files;
  std::string maskFile;
  uint32_t tileWidth = 0, tileHeight = 0, count = 0, first = 0;
  bool series = false;
  uint16_t delay = 0;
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
    } else if (arg == "--first") {
      const std::optional<long> k = hasValue ? ParseNumber(call.args[i++], 0, 0x7FFFFFFF) : std::nullopt;
      if (k) {
        first = uint32_t(*k);
        return OptionParse::Taken;
      }
      error = "--first needs a tile number, 0 or more";
    } else if (arg == "--frames") {
      series = true;
      return OptionParse::Taken;
    } else if (arg == "--delay") {
      const std::optional<long> n = hasValue ? ParseNumber(call.args[i++], 1, 65535) : std::nullopt;
      if (n) {
        delay = uint16_t(*n);
        return OptionParse::Taken;
      }
      error = "--delay needs hundredths of a second, 1 to 65535";
    } else if (arg == "--mask") {
      if (hasValue) {
        maskFile = std::string(call.args[i++]);
        return OptionParse::Taken;
      }
      error = "--mask needs the file to write the masks to";
    } else if (layout) {
      return ParseCgaOption(arg, call.args, i, cga, error);
    } else {
      return OptionParse::NotMine;
    }
    return OptionParse::Bad;
  };
  std::string error;
  if (!ReadArguments(call.args, true, options, files, error, sheetOption)) return BadUsage(call, error);
  if (files.size() < 2) return BadUsage(call, "give a picture to read and the sheet to write");
  const std::string out = files.back();
  std::vector<std::string> inputs(files.begin(), files.end() - 1);
  const bool animated = tileWidth == 0 && (series || inputs.size() > 1 || IsGifFile(inputs[0]));
  if (tileWidth != 0 && (series || inputs.size() > 1))
    return BadUsage(call, "--tile cuts one picture; frames of an animation are tiles of their own size");
  if (series && inputs.size() > 1) return BadUsage(call, "--frames takes the first picture of a series, not a list");
  if (!animated && inputs.size() > 1) return BadUsage(call, "give a picture to read and the sheet to write");
  if (tileWidth == 0 && !animated)
    return BadUsage(call, "give the size of a tile with --tile WxH, or frames: an animated GIF, --frames or a list");
  if (delay && !animated) return BadUsage(call, "--delay is for the frames of an animation");
  if (first && animated) return BadUsage(call, "--first is for the tiles --tile cuts");
  if (layout) {
    const std::string s = "SCREEN " + std::to_string(screen);
    if (options.transparent >= layout->colours)
      return BadUsage(call, "--transparent " + std::to_string(options.transparent) + ": " + s +
                                " has attributes 0 to " + std::to_string(layout->colours - 1));
    if (const std::optional<std::string> refused = RefusedColourOptions(screen, options.palette, cga))
      return BadUsage(call, *refused);
    if (tileWidth > uint32_t(layout->screen.width) || tileHeight > uint32_t(layout->screen.height))
      return BadUsage(call, "--tile " + std::to_string(tileWidth) + "x" + std::to_string(tileHeight) +
                                " is larger than " + s + " (" + std::to_string(layout->screen.width) + "x" +
                                std::to_string(layout->screen.height) + "), where PUT could not draw it");
  }
  if (const auto refused = OutputsRefused({out, maskFile}, force))
    return FileFailed(call, refused->first, refused->second);
  files = {inputs.front(), out};

  // How many tiles there are is known from the picture's size, before a pixel is decoded; only
  // the rows and columns of the tiles taken are prepared.
  const auto elementsOf = [layout](uint32_t w, uint32_t h) {
    return layout ? ScreenArrayElements(*layout, w, h) : GetPutArrayElements(w, h);
  };
  uint64_t taken = 0, elements = elementsOf(tileWidth, tileHeight), bytes = 0;
  const KeepPart tilesTaken = [&](PicturePlan& plan, std::string& why) {
    const uint64_t across = uint64_t(plan.width) / tileWidth, whole = across * (uint64_t(plan.height) / tileHeight);
    const uint64_t left = whole > first ? whole - first : 0;
    taken = count ? std::min<uint64_t>(count, left) : left;
    if (taken == 0) {
      why = "its " + std::to_string(plan.width) + " x " + std::to_string(plan.height) + " pixels hold " +
            (whole == 0 ? "no whole tile" : std::to_string(whole) + " whole tiles, none from tile " +
                                                std::to_string(first) + " on,") +
            " of " + std::to_string(tileWidth) + " x " + std::to_string(tileHeight);
      return false;
    }
    bytes = 2 * elements * taken;
    if (bytes > kMemoryImageLargestLength) {
      const uint64_t fit = kMemoryImageLargestLength / (2 * elements);
      why = std::to_string(taken) + " tiles of " + std::to_string(2 * elements) + " bytes take " +
            std::to_string(bytes) + ", one file holds at most 65,535: " + std::to_string(fit) +
            " tiles; --count " + std::to_string(fit) + " and then --first " + std::to_string(first + fit) +
            " put them into several";
      return false;
    }
    plan.keepWidth = int(across * tileWidth);
    plan.keepHeight = int((first + taken + across - 1) / across * tileHeight);
    return true;
  };
  std::string reason;
  if (!layout && !ReadPaletteOption(options.palette, reason)) return FileFailed(call, options.palette.file, reason);
  Animation animation;
  if (animated) {
    if (series) inputs = NumberedSeries(inputs[0]);
    const PlanPicture framePlan = layout ? OwnSizePlan(options.prep, layout->screen.RowsPerSquare(), nullptr)
                                         : SourcePlan(options.prep, Sizing::OwnSize, nullptr);
    if (!ReadAnimation(inputs, framePlan, delay, animation, reason)) return FileFailed(call, "", reason);
    if (count && count < animation.frames.size()) {
      animation.frames.resize(count);
      animation.delays.resize(count);
    }
    PicturePlan all{animation.frames[0].width * int(animation.frames.size()), animation.frames[0].height, 0, 0};
    tileWidth = uint32_t(animation.frames[0].width);
    tileHeight = uint32_t(animation.frames[0].height);
    elements = elementsOf(tileWidth, tileHeight);
    if (layout && (tileWidth > uint32_t(layout->screen.width) || tileHeight > uint32_t(layout->screen.height)))
      return FileFailed(call, inputs[0], "its frames of " + std::to_string(tileWidth) + " x " +
                                             std::to_string(tileHeight) + " are larger than SCREEN " +
                                             std::to_string(screen) + " (" + std::to_string(layout->screen.width) +
                                             "x" + std::to_string(layout->screen.height) + "): give --fit or --size");
    if (!tilesTaken(all, reason)) return FileFailed(call, inputs[0], reason);
  }
  if (layout) {
    LinearPicture picture;
    if (animated)
      picture = FramesSideBySide(animation.frames);
    else if (!ReadPicture(files[0], OwnSizePlan(options.prep, layout->screen.RowsPerSquare(), tilesTaken), picture,
                          reason))
      return FileFailed(call, files[0], reason);
    // Only the rows from tile `first` on, and in a single row only the columns up to the last tile
    // taken, are coloured: SCREEN 1 tries 32 palettes and backgrounds on them.
    const uint32_t across = uint32_t(picture.width) / tileWidth;
    const uint32_t skipRows = first / across, from = first % across;
    const uint32_t keepWidth = from + taken <= across ? (from + uint32_t(taken)) * tileWidth : uint32_t(picture.width);
    if (skipRows > 0 || keepWidth < uint32_t(picture.width)) {
      LinearPicture part;
      part.width = int(keepWidth);
      part.height = picture.height - int(skipRows * tileHeight);
      for (int y = 0; y < part.height; ++y) {
        const uint16_t* row = picture.At(0, y + int(skipRows * tileHeight));
        part.rgba.insert(part.rgba.end(), row, row + size_t(keepWidth) * 4);
      }
      picture = std::move(part);
    }
    const ScreenSheetRequest r{layout, options, cga, files[1], maskFile, tileWidth, tileHeight, force};
    const int status = RunScreenSheet(call, r, picture, taken, from, first);
    if (status != kExitOk) return status;
    if (animated && !WriteDelaysBeside(files[1], animation.delays, force, call.out, reason))
      return FileFailed(call, files[1], reason);
    if (std::string file; !animated && !RemoveStaleDelays(files[1], file, reason)) return FileFailed(call, file, reason);
    std::fprintf(call.out, "%s\n", DialectsHolding(elements, taken, !maskFile.empty(), first, screen).c_str());
    return kExitOk;
  }
  SourcePicture source;
  if (animated) {
    if (!PrepareSource(FramesSideBySide(animation.frames), options.prep, options.palette.choice, options.transparent,
                       source, reason, {int(tileWidth), int(tileHeight)}))
      return FileFailed(call, inputs[0], reason);
  } else if (!ReadSource(files[0], options.prep, options.palette.choice, options.transparent, Sizing::OwnSize,
                         tilesTaken, source, reason, {int(tileWidth), int(tileHeight)})) {
    return FileFailed(call, files[0], reason);
  }
  // The mask's rule holds for every tile: colour 0 wherever it is transparent.
  const Sprite sprites = MakeSprite(source.image, source.transparent);
  std::vector<IndexedImage> tiles = CutTiles(sprites.picture, tileWidth, tileHeight, uint32_t(first + taken));
  tiles.erase(tiles.begin(), tiles.begin() + ptrdiff_t(first));
  if (!WriteImageArray(files[1], EncodeSheet(tiles), force, reason))
    return FileFailed(call, files[1], reason);
  if (!maskFile.empty()) {
    std::vector<IndexedImage> masks = CutTiles(sprites.mask, tileWidth, tileHeight, uint32_t(first + taken));
    masks.erase(masks.begin(), masks.begin() + ptrdiff_t(first));
    if (!WriteImageArray(maskFile, EncodeSheet(masks), force, reason))
      return FileFailed(call, maskFile, reason);
  }
  PrintTiles(call, files[1], tiles.size(), tileWidth, tileHeight, elements, bytes, first, maskFile, 0);
  std::fprintf(call.out, "%s\n", DialectsHolding(elements, taken, !maskFile.empty(), first).c_str());
  if (!WritePaletteBeside(files[1], source.palette, force, call.out, reason)) return FileFailed(call, files[1], reason);
  if (animated && !WriteDelaysBeside(files[1], animation.delays, force, call.out, reason))
    return FileFailed(call, files[1], reason);
  if (std::string file; !animated && !RemoveStaleDelays(files[1], file, reason)) return FileFailed(call, file, reason);
  return kExitOk;
}

// The tile table and the lines on whole-array PUTs, as for the converter's screens.
void PrintTiles(const CommandCall& call, const std::string& sheet, size_t tiles, uint32_t width, uint32_t height,
                uint64_t elements, uint64_t bytes, uint32_t first, const std::string& maskFile, int screen) {
  const std::string on = screen ? "SCREEN " + std::to_string(screen) + " " : std::string();
  std::fprintf(call.out, "%s: %zu %stiles of %u x %u, %llu elements each, %llu array bytes, DIM A%%(%llu)\n",
               TerminalText(sheet).c_str(), tiles, on.c_str(), width, height,
               static_cast<unsigned long long>(elements), static_cast<unsigned long long>(bytes),
               static_cast<unsigned long long>(DimBound(bytes)));
  if (first > 0) std::fprintf(call.out, "tile 0 is the picture's tile %u\n", first);
  if (!maskFile.empty()) std::fprintf(call.out, "%s: their masks, in the same order\n", TerminalText(maskFile).c_str());
  for (const std::string& line : SheetTable(uint32_t(tiles), uint32_t(elements)))
    std::fprintf(call.out, "%s\n", line.c_str());
  const std::string whole = TitlesWhere([](const Dialect& d) { return !d.putTakesElement; });
  std::fprintf(call.out,
               "%s PUT a whole array: copy a tile's %llu elements into an array of its own "
               "first (qvl basic %s writes such a program)\n",
               whole.c_str(), static_cast<unsigned long long>(elements), TerminalText(sheet).c_str());
}

// The sheet of the picture read (the tiles taken of it from its tile `from` on, or the frames side
// by side); `first` is the tile of the whole picture the sheet starts at.
int RunScreenSheet(const CommandCall& call, const ScreenSheetRequest& r, const LinearPicture& picture, uint64_t taken,
                   uint32_t from, uint32_t first) {
  const ScreenLayout& layout = *r.layout;
  const int screen = layout.screen.number;
  std::string reason;
  // Transparent where the alpha is below one half, as for the sprites of every screen.
  std::vector<uint8_t> transparent(size_t(picture.width) * size_t(picture.height));
  for (size_t p = 0; p < transparent.size(); ++p) transparent[p] = picture.rgba[p * 4 + 3] < 32768;
  ScreenPictureOptions o = ScreenPictureOptionsOf(r.options, screen, r.cga);
  o.clear = transparent;
  o.tile = {int(r.tileWidth), int(r.tileHeight)};
  ScreenPicture made;
  if (!MakeScreenPicture(picture, o, made, reason)) return BadUsage(call, reason);
  if (r.options.transparent >= 0)
    for (size_t p = 0; p < transparent.size(); ++p)
      transparent[p] = transparent[p] || made.image.pixels[p] == r.options.transparent;
  const Sprite sprites = MakeSprite(made.image, transparent, uint8_t(layout.colours - 1));
  const uint32_t last = uint32_t(from + taken);
  std::vector<IndexedImage> tiles = CutTiles(sprites.picture, r.tileWidth, r.tileHeight, last);
  tiles.erase(tiles.begin(), tiles.begin() + ptrdiff_t(from));
  const std::vector<uint8_t> sheet = EncodeScreenSheet(layout, tiles);
  if (!WriteImageArray(r.out, sheet, r.force, reason)) return FileFailed(call, r.out, reason);
  if (!r.maskFile.empty()) {
    std::vector<IndexedImage> masks = CutTiles(sprites.mask, r.tileWidth, r.tileHeight, last);
    masks.erase(masks.begin(), masks.begin() + ptrdiff_t(from));
    if (!WriteImageArray(r.maskFile, EncodeScreenSheet(layout, masks), r.force, reason))
      return FileFailed(call, r.maskFile, reason);
  }
  PrintTiles(call, r.out, tiles.size(), r.tileWidth, r.tileHeight, ScreenArrayElements(layout, r.tileWidth, r.tileHeight),
             sheet.size(), first, r.maskFile, screen);
  if (std::string file; !WriteScreenColoursBeside(r.out, made, r.force, call.out, file, reason))
    return FileFailed(call, file, reason);
  return kExitOk;
}

}  // namespace

extern const Command kSheetCommand = {"sheet", "many tiles of one size in one file, with their table", kUsage,
                                      RunSheet};
