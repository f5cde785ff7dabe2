// qvl sprite: a sprite and its mask, to PUT over any background.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "formats/get_put_array.h"
#include "formats/terminal_text.h"
#include "toolbox/cli/command_line.h"
#include "toolbox/cli/output_file.h"
#include "toolbox/commands/commands.h"
#include "toolbox/commands/picture_commands.h"
#include "toolbox/commands/screen_prep.h"
#include "toolbox/commands/screen_sprite.h"
#include "toolbox/sprites/source.h"
#include "toolbox/sprites/sprites.h"

namespace {

const std::string kUsage = std::string(
    "usage: qvl sprite IN SPRITE.QVL MASK.QVL [--transparent N] [prep options]\n\n"
    "Makes a sprite and its mask. IN is a 16-colour bitmap as the converter takes it (its pixels of\n"
    "display colour N are transparent; N is 0 unless given) or any picture qvl prep reads (pixels\n"
    "whose alpha is below one half are transparent, and with --transparent N also those prepared\n"
    "to colour N; the picture is prepared as qvl prep does, with its options). SPRITE.QVL holds the\n"
    "picture with colour 0 where it is transparent; MASK.QVL has colour 15 there and 0 elsewhere:\n"
    "  PUT (x, y), M%, AND: PUT (x, y), S%, OR\n"
    "draws the sprite over any background. qvl basic SPRITE.QVL --sprite MASK.QVL writes a program\n"
    "that does it.\n"
    "With --screen 1|2|7|8|13 both are arrays of that screen, made without the converter as qvl\n"
    "prep --screen N makes its pictures (--cga-palette and --background for SCREEN 1, --palette own\n"
    "for 13); the mask holds every bit of a pixel (3, 1, 15 or 255) where the sprite is transparent.\n\n"
    "Options:\n"
    "  --transparent N      the display colour (0..15) that is transparent\n"
    "  --force              write the files whatever their names (else they must end in .QVL)\n") +
    PrepOptionsButTransparent();

int RunSprite(const CommandCall& given) {
  bool force = false;
  std::vector<std::string_view> args = WithoutForce(given.args, force);
  if (const int screen = TakeToolboxScreen(args)) return RunScreenSprite(given, screen, args, force);
  const CommandCall call{args, given.host, given.out, given.err, given.command};
  CommonOptions options;
  std::vector<std::string> files;
  std::string error;
    if (!ReadArguments(call.args, true, options, files, error, NoOwnOptions)) return BadUsage(call, error);
  if (files.size() != 3) return BadUsage(call, "give a picture to read, the sprite and the mask to write");
  if (const auto refused = OutputsRefused({files[1], files[2]}, force))
    return FileFailed(call, refused->first, refused->second);
  SourcePicture source;
  std::string reason;
  if (!ReadPaletteOption(options.palette, reason)) return FileFailed(call, options.palette.file, reason);
  if (!ReadSource(files[0], options.prep, options.palette.choice, options.transparent, Sizing::Converter, nullptr,
                  source, reason))
    return FileFailed(call, files[0], reason);
  const Sprite sprite = MakeSprite(source.image, source.transparent);
  const std::vector<uint8_t> picture = EncodeGetPutArray(sprite.picture);
  const std::vector<uint8_t> mask = EncodeGetPutArray(sprite.mask);
  if (!WriteImageArray(files[1], picture, force, reason)) return FileFailed(call, files[1], reason);
  if (!WriteImageArray(files[2], mask, force, reason)) return FileFailed(call, files[2], reason);
  std::fprintf(call.out, "%s: %s\n", TerminalText(files[1]).c_str(), ArrayLine(sprite.picture, picture.size()).c_str());
  std::fprintf(call.out, "%s: %s\n", TerminalText(files[2]).c_str(), ArrayLine(sprite.mask, mask.size()).c_str());
  const size_t clear = size_t(std::count_if(source.transparent.begin(), source.transparent.end(),
                                            [](uint8_t t) { return t != 0; }));
  std::fprintf(call.out, "transparent pixels: %zu of %zu\n", clear, source.transparent.size());
  if (!WritePaletteBeside(files[1], source.palette, force, call.out, reason)) return FileFailed(call, files[1], reason);
  return kExitOk;
}

}  // namespace

extern const Command kSpriteCommand = {"sprite", "a sprite and its mask, to draw over any background", kUsage,
                                       RunSprite};
