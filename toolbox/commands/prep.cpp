// qvl prep: any picture to the 4-bit bitmap the converter takes.
#include <optional>
#include <string>
#include <vector>

#include "formats/bmp4.h"
#include "toolbox/commands/palette_option.h"
#include "toolbox/cli/output_file.h"
#include "toolbox/commands/commands.h"
#include "toolbox/commands/picture_commands.h"
#include "toolbox/prep.h"

namespace {

const std::string kUsage = std::string(
    "usage: qvl prep IN OUT.BMP [options]\n\n"
    "Turns a " + PictureFormatList() + " picture into the 16-colour\n"
    "bitmap the converter takes. A picture that fits the converter (at most 639 columns, 259 rows\n"
    "and a 65,535-byte image array) keeps its pixels; a larger one is scaled down to the largest\n"
    "size that fits. Each pixel gets the nearest display colour by perceptual distance (OKLab),\n"
    "dithered. OUT is replaced only when the whole new bitmap is written; an OUT not named .BMP\n"
    "is refused unless --force.\n\n"
    "Options:\n"
    "  --force              write OUT whatever its name\n") + std::string(kPrepOptionsHelp) +
    std::string(kPaletteOptionsHelp) +
    "The bitmap's colour table holds the palette, so that viewers show what the screen will;\n"
    "qvl make writes it beside the image file as NAME.PAL, for qvl basic to set.\n";

int RunPrep(const CommandCall& call) {
  CommonOptions common;
  std::vector<std::string> files;
  bool force = false;
  const std::vector<std::string_view> args = WithoutForce(call.args, force);
  std::string error;
  if (!ReadArguments(args, false, common, files, error, NoOwnOptions)) return BadUsage(call, error);
  PrepOptions options = common.prep;
  PaletteOption& palette = common.palette;
  if (files.size() != 2) return BadUsage(call, "give one picture to read and one bitmap to write");
  if (options.size == SizeRule::Exact && !FitsConverter(options.width, options.height))
    return BadUsage(call, "--size " + std::to_string(options.width) + "x" + std::to_string(options.height) +
                              " is larger than the converter takes (at most 639 columns, 259 rows"
                              " and a 65,535-byte image array)");
  const uint16_t opaque = options.transparent >= 0 ? uint16_t(options.colours & ~(1u << options.transparent))
                                                   : options.colours;
  if (opaque == 0) return BadUsage(call, "no display colour is left for the pixels that are not transparent");

  const std::string& in = files[0];
  const std::string& out = files[1];
  const OutputRules rules{".BMP", "a bitmap", force};
  if (std::string refusal = OutputRefusal(out, rules); !refusal.empty()) return FileFailed(call, out, refusal);
  std::string reason;
  if (!ReadPaletteOption(palette, reason)) return FileFailed(call, palette.file, reason);
  LinearPicture picture;
  if (!ReadPicture(in, PrepPlan(options), picture, reason)) return FileFailed(call, in, reason);
  ScreenPalette chosen;
  if (!ChoosePalette(picture, options, palette.choice, chosen, reason)) return FileFailed(call, palette.file, reason);
  options.palette = ShownColours(chosen);
  const IndexedImage image = ChooseColours(picture, options);
  const std::vector<uint8_t> bitmap = EncodeBmp4(int(image.width), int(image.height), image.pixels, options.palette);
  if (!SaveOutput(out, bitmap, rules, reason)) return FileFailed(call, out, reason);
  return kExitOk;
}

}  // namespace

extern const Command kPrepCommand = {"prep", "any picture to the 16-colour bitmap the converter takes", kUsage,
                                     RunPrep};
