#include "toolbox/commands/screen_sprite.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <tuple>

#include "formats/image_file.h"
#include "formats/memory_image.h"
#include "formats/screen_arrays.h"
#include "formats/sheet.h"
#include "formats/terminal_text.h"
#include "toolbox/basic/animation_program.h"
#include "toolbox/basic/screen_program.h"
#include "toolbox/cli/command_line.h"
#include "toolbox/cli/files.h"
#include "toolbox/commands/frame_delays_file.h"
#include "toolbox/commands/full_screen.h"
#include "toolbox/commands/picture_commands.h"
#include "toolbox/commands/screen_image.h"
#include "toolbox/commands/screen_prep.h"
#include "toolbox/screen_picture.h"
#include "toolbox/sprites/sprites.h"

namespace fs = std::filesystem;

int RunScreenSprite(const CommandCall& call, int screen, std::span<const std::string_view> args, bool force) {
  CommonOptions options;
  CgaChoice cga;
  std::vector<std::string> files;
  std::string error;
  const auto own = [&](std::string_view arg, size_t& i, std::string& why) {
    return ParseCgaOption(arg, args, i, cga, why);
  };
  if (!ReadArguments(args, true, options, files, error, own)) return BadUsage(call, error);
  if (files.size() != 3) return BadUsage(call, "give a picture to read, the sprite and the mask to write");
  const ScreenLayout& layout = *ScreenLayoutNumbered(screen);
  if (options.transparent >= layout.colours)
    return BadUsage(call, "--transparent " + std::to_string(options.transparent) + ": SCREEN " +
                              std::to_string(screen) + " has attributes 0 to " + std::to_string(layout.colours - 1));
  if (const std::optional<std::string> refused = RefusedColourOptions(screen, options.palette, cga))
    return BadUsage(call, *refused);
  if (options.prep.size == SizeRule::Exact &&
      (options.prep.width > layout.screen.width || options.prep.height > layout.screen.height))
    return BadUsage(call, "--size " + std::to_string(options.prep.width) + "x" + std::to_string(options.prep.height) +
                              " is larger than SCREEN " + std::to_string(screen));
  if (const auto refused = OutputsRefused({files[1], files[2]}, force))
    return FileFailed(call, refused->first, refused->second);
  LinearPicture picture;
  if (!ReadPicture(files[0], ScreenPlan(layout, options.prep), picture, error))
    return FileFailed(call, files[0], error);
  // Transparent where the alpha is below one half, as for the 16-colour screens' sprites.
  std::vector<uint8_t> transparent(size_t(picture.width) * size_t(picture.height));
  for (size_t p = 0; p < transparent.size(); ++p) transparent[p] = picture.rgba[p * 4 + 3] < 32768;
  ScreenPictureOptions o = ScreenPictureOptionsOf(options, screen, cga);
  o.clear = transparent;
  ScreenPicture made;
  if (!MakeScreenPicture(picture, o, made, error)) return BadUsage(call, error);
  if (options.transparent >= 0)
    for (size_t p = 0; p < transparent.size(); ++p)
      transparent[p] = transparent[p] || made.image.pixels[p] == options.transparent;
  const Sprite sprite = MakeSprite(made.image, transparent, uint8_t(layout.colours - 1));
  const std::vector<uint8_t> pictureArray = EncodeScreenArray(layout, sprite.picture);
  const std::vector<uint8_t> maskArray = EncodeScreenArray(layout, sprite.mask);
  if (!WriteImageArray(files[1], pictureArray, force, error)) return FileFailed(call, files[1], error);
  if (!WriteImageArray(files[2], maskArray, force, error)) return FileFailed(call, files[2], error);
  const std::string dim = ScreenArrayDim(layout, sprite.picture.width, sprite.picture.height);
  for (size_t k = 1; k < 3; ++k)
    std::fprintf(call.out, "%s: SCREEN %d, %u x %u, %zu array bytes, %s\n", TerminalText(files[k]).c_str(), screen,
                 sprite.picture.width, sprite.picture.height, pictureArray.size(), dim.c_str());
  const size_t clear = size_t(std::count(transparent.begin(), transparent.end(), uint8_t(1)));
  std::fprintf(call.out, "transparent pixels: %zu of %zu\n", clear, transparent.size());
  if (std::string file; !WriteScreenColoursBeside(files[1], made, force, call.out, file, error))
    return FileFailed(call, file, error);
  return kExitOk;
}

std::optional<int> WriteScreenSpriteBasic(const CommandCall& call, const std::string& sprite, const std::string& mask,
                                          std::optional<int> screen, std::optional<int> atX, std::optional<int> atY,
                                          const std::string& givenColours, BasicDialect dialect) {
  std::string error;
  const std::optional<std::vector<uint8_t>> spriteBytes = ReadWholeFile(sprite, error);
  if (!spriteBytes) return FileFailed(call, sprite, "cannot read it: " + error);
  std::optional<ScreenColours> colours;
  std::string coloursFile;
  if (!FindScreenColours(sprite, givenColours, colours, coloursFile, error))
    return FileFailed(call, sprite, "its colours " + coloursFile + ": " + error);
  MemoryImage memory;
  if (!ReadMemoryImage(*spriteBytes, memory, error) || !ReadByToolboxScreens(memory.data, screen.value_or(0), colours))
    return std::nullopt;
  ScreenImage picture, cover;
  if (!ReadScreenImage(*spriteBytes, screen.value_or(0), colours, picture, error))
    return FileFailed(call, sprite, "not an image file: " + error);
  const int number = picture.layout->screen.number;
  const std::optional<std::vector<uint8_t>> maskBytes = ReadWholeFile(mask, error);
  if (!maskBytes) return FileFailed(call, mask, "cannot read it: " + error);
  if (!ReadScreenImage(*maskBytes, number, std::nullopt, cover, error))
    return FileFailed(call, mask, "not an image file of SCREEN " + std::to_string(number) + ": " + error);
  if (cover.picture.width != picture.picture.width || cover.picture.height != picture.picture.height)
    return FileFailed(call, mask, "the mask is " + std::to_string(cover.picture.width) + " x " +
                                      std::to_string(cover.picture.height) + ", the sprite " +
                                      std::to_string(picture.picture.width) + " x " +
                                      std::to_string(picture.picture.height));
  const Dialect& d = DialectOf(dialect);
  if (!d.HasScreen(number))
    return BadUsage(call, std::string(d.title) + " has no SCREEN " + std::to_string(number) + ": use --dialect qbasic");
  ScreenSpriteRequest r;
  for (const auto& [file, name] : {std::pair{&sprite, &r.sprite}, std::pair{&mask, &r.mask}}) {
    const std::optional<std::string> dosName = DosFileName(fs::path(*file).filename().string());
    if (!dosName)
      return FileFailed(call, *file,
                        "not a DOS name, which the program could not open: rename it to at most 8 letters or "
                        "digits, then .QVL");
    *name = *dosName;
  }
  const BasicScreen& target = picture.layout->screen;
  const int width = int(picture.picture.width), height = int(picture.picture.height);
  r.dialect = dialect;
  r.screen = number;
  r.width = picture.picture.width;
  r.height = picture.picture.height;
  r.length = picture.file.header.length;
  r.x = atX.value_or((target.width - width) / 2);
  r.y = atY.value_or((target.height - height) / 2);
  if (r.x < 0 || r.y < 0 || r.x + width > target.width || r.y + height > target.height)
    return BadUsage(call, "at (" + std::to_string(r.x) + ", " + std::to_string(r.y) + ") the " +
                              std::to_string(width) + " x " + std::to_string(height) +
                              " sprite would reach past the screen's edge; it fits at x 0 to " +
                              std::to_string(std::max(target.width - width, 0)) + ", y 0 to " +
                              std::to_string(std::max(target.height - height, 0)));
  r.colours = picture.colours;
  if (PageLayout layout; ScreenSpritePageLayout(r, layout)) {
    for (const auto& [file, name, bytes] : {std::tuple{&sprite, &r.sprite, &*spriteBytes},
                                            std::tuple{&mask, &r.mask, &*maskBytes}}) {
      MemoryImage image;
      std::vector<IndexedImage> pictures;
      if (!ReadMemoryImage(*bytes, image, error) || !PicturesOfArrays(image.data, 1, 0, pictures, error))
        return FileFailed(call, *file, error);
      if (!WriteBesideFiles(call, fs::path(*file).parent_path(), PageFilesOf(*name, layout, pictures)))
        return kExitFileFailed;
    }
  }
  const std::string program = ScreenSpriteProgram(r);
  std::fwrite(program.data(), 1, program.size(), call.out);
  return kExitOk;
}

std::optional<int> WriteScreenSheetBasic(const CommandCall& call, const std::string& sheet, const std::string& masks,
                                         std::optional<int> screen, std::optional<int> atX, std::optional<int> atY,
                                         const std::string& givenColours, BasicDialect dialect) {
  std::string error;
  const std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(sheet, error);
  if (!bytes) return FileFailed(call, sheet, "cannot read it: " + error);
  MemoryImage memory;
  if (!ReadMemoryImage(*bytes, memory, error)) return std::nullopt;
  std::optional<ScreenColours> colours;
  std::string coloursFile;
  if (!FindScreenColours(sheet, givenColours, colours, coloursFile, error))
    return FileFailed(call, sheet, "its colours " + coloursFile + ": " + error);
  int number = screen.value_or(colours ? colours->screen : 0);
  SheetLayout tiles;
  if (number == 0) {
    // A planar sheet or picture is one of SCREEN 9 and 12 unless --screen says 7 or 8; a packed
    // sheet says nothing of its screen.
    ImageFile planar;
    if (ReadSheet(memory.data, tiles, error) || (ReadImageFile(*bytes, planar, error) && planar.lengthMatches))
      return std::nullopt;
    std::vector<std::string> packed;
    for (const ScreenLayout& l : kScreenLayouts)
      if (!l.Planar() && ReadScreenSheet(l, memory.data, tiles, error))
        packed.push_back("SCREEN " + std::to_string(l.screen.number));
    if (packed.empty()) return std::nullopt;
    std::string which;
    for (size_t i = 0; i < packed.size(); ++i)
      which += (i == 0 ? "" : i + 1 == packed.size() ? " or " : ", ") + packed[i];
    return FileFailed(call, sheet, "its bytes are a sheet of " + which + ", which they cannot tell apart: give --screen");
  }
  if (!ToolboxWritesScreen(number)) return std::nullopt;
  const ScreenLayout& layout = *ScreenLayoutNumbered(number);
  // A sheet of an animation's frames (NAME.ANI beside it) is played; one frame is a picture.
  std::optional<std::vector<uint16_t>> delays;
  std::string delaysFile;
  if (masks.empty() && !FindDelays(sheet, delays, delaysFile, error)) return FileFailed(call, delaysFile, error);
  if (!ReadScreenSheet(layout, memory.data, tiles, error)) {
    GetPutSize size;
    if (!delays || !ScreenArraySize(layout, memory.data, size, error) || size.width == 0 || size.height == 0 ||
        (uint64_t(memory.header.length) + 1) / 2 != ScreenArrayElements(layout, size.width, size.height))
      return std::nullopt;
    tiles = {size.width, size.height, 1, uint32_t(ScreenArrayElements(layout, size.width, size.height))};
  }
  if (colours && colours->screen != number)
    return FileFailed(call, sheet, "its colour file " + coloursFile + " is for SCREEN " +
                                       std::to_string(colours->screen) + ", not " + std::to_string(number));
  ScreenSheetProgramRequest r;
  r.dialect = dialect;
  r.screen = number;
  r.layout = tiles;
  r.sheetBytes = memory.header.length;
  r.colours = colours;
  if (atX) r.left = *atX, r.top = *atY;
  if (!masks.empty()) {
    const std::optional<std::vector<uint8_t>> maskBytes = ReadWholeFile(masks, error);
    if (!maskBytes) return FileFailed(call, masks, "cannot read it: " + error);
    MemoryImage maskMemory;
    SheetLayout maskTiles;
    if (!ReadMemoryImage(*maskBytes, maskMemory, error) || !ReadScreenSheet(layout, maskMemory.data, maskTiles, error) ||
        maskTiles.width != tiles.width || maskTiles.height != tiles.height || maskTiles.pictures != tiles.pictures)
      return FileFailed(call, masks, "not a sheet of " + std::to_string(tiles.pictures) + " masks of " +
                                         std::to_string(tiles.width) + " x " + std::to_string(tiles.height) +
                                         " on SCREEN " + std::to_string(number));
    r.masksBytes = maskMemory.header.length;
  }
  for (const auto& [file, name] : {std::pair{&sheet, &r.sheet}, std::pair{&masks, &r.masks}}) {
    if (file->empty()) continue;
    const std::optional<std::string> dosName = DosFileName(fs::path(*file).filename().string());
    if (!dosName)
      return FileFailed(call, *file,
                        "not a DOS name, which the program could not open: rename it to at most 8 letters or "
                        "digits, then .QVL");
    *name = *dosName;
  }
  const Dialect& d = DialectOf(dialect);
  if (!d.HasScreen(number))
    return BadUsage(call, std::string(d.title) + " has no SCREEN " + std::to_string(number) + ": use --dialect qbasic");
  std::string program;
  if (delays) {
    if (delays->size() != tiles.pictures)
      return FileFailed(call, delaysFile, "holds " + std::to_string(delays->size()) + " delays, " + sheet + " " +
                                              std::to_string(tiles.pictures) + " frames");
    AnimationRequest a;
    a.dialect = dialect;
    a.screen = number;
    a.sheet = {r.sheet, tiles.width, tiles.height, r.sheetBytes};
    a.layout = tiles;
    a.delays = std::move(*delays);
    a.x = atX.value_or(std::max(0, (layout.screen.width - int(tiles.width)) / 2));
    a.y = atY.value_or(std::max(0, (layout.screen.height - int(tiles.height)) / 2));
    a.colours = colours;
    if (!AnimationProgram(a, program, error)) return FileFailed(call, sheet, error);
  } else if (!ScreenSheetProgram(r, program, error)) {
    return atX ? BadUsage(call, error) : FileFailed(call, sheet, error);
  }
  std::fwrite(program.data(), 1, program.size(), call.out);
  return kExitOk;
}
