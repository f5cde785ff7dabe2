// qvl prep: any picture to the 4-bit bitmap the converter takes.
#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "formats/bmp4.h"
#include "formats/terminal_text.h"
#include "toolbox/commands/palette_option.h"
#include "toolbox/cli/command_line.h"
#include "toolbox/cli/files.h"
#include "toolbox/cli/output_file.h"
#include "toolbox/commands/commands.h"
#include "toolbox/commands/picture_commands.h"
#include "toolbox/commands/screen_prep.h"
#include "toolbox/prep.h"
#include "toolbox/screen_picture.h"

namespace {

const std::string kUsage = std::string(
    "usage: qvl prep IN OUT.BMP [options]\n"
    "       qvl prep IN OUT.QVL --screen 1|2|7|8|13 [options]\n\n"
    "Turns a " + PictureFormatList() + " picture into the 16-colour\n"
    "bitmap the converter takes. A picture that fits the converter (at most 639 columns, 259 rows\n"
    "and a 65,535-byte image array) keeps its pixels; a larger one is scaled down to the largest\n"
    "size that fits. Each pixel gets the nearest display colour by perceptual distance (OKLab),\n"
    "dithered. OUT is replaced only when the whole new bitmap is written; an OUT not named .BMP\n"
    "is refused unless --force. IN or OUT - is standard input or output.\n\n"
    "Flat art is not dithered unless --dither asks: a picture that keeps its size, has 2 to 16\n"
    "colours (a logo, pixel art), and whose colours each have a screen colour of their own nearest\n"
    "(a grey a grey) gets that colour for each, so a flat colour stays flat. One line says what\n"
    "was done (the sizes, the screen, the method, the palette) unless --quiet.\n\n"
    "Options:\n"
    "  --force              write OUT whatever its name\n"
    "  --quiet              no line on what was done\n") + std::string(kPrepOptionsHelp) +
    std::string(kPaletteOptionsHelp) + std::string(kScreenPrepHelp) +
    "The bitmap's colour table holds the palette, so that viewers show what the screen will;\n"
    "qvl make writes it beside the image file as NAME.PAL, for qvl basic to set.\n";

// Flat art (a logo, pixel art) is drawn in a few flat colours, which dithering only breaks up.
// A picture counts as flat when it keeps its size, its opaque pixels have 2 to kFlatColours
// colours (a swatch of one colour is how that colour dithers), and the nearest screen colour of
// each is a colour of its own (no two merge) and a grey for a grey: then every colour stays one
// flat colour. Returns the number of colours, 0 when the picture is not flat.
constexpr size_t kFlatColours = 16;
size_t FlatColours(const LinearPicture& picture, const PrepOptions& options) {
  constexpr uint16_t kHalfAlpha = 0x8000, kOpaque = 0xFFFF, kGreyTolerance = 0x0100;
  std::set<std::array<uint16_t, 3>> seen;
  for (size_t i = 0; i + 3 < picture.rgba.size() && seen.size() <= kFlatColours; i += 4)
    if (picture.rgba[i + 3] >= kHalfAlpha) seen.insert({picture.rgba[i], picture.rgba[i + 1], picture.rgba[i + 2]});
  if (seen.size() < 2 || seen.size() > kFlatColours) return 0;
  LinearPicture colours{int(seen.size()), 1, {}};
  for (const auto& c : seen) colours.rgba.insert(colours.rgba.end(), {c[0], c[1], c[2], kOpaque});
  PrepOptions nearest = options;
  nearest.dither = Dither::None;
  const IndexedImage chosen = ChooseColours(colours, nearest);
  std::set<uint8_t> used;
  size_t k = 0;
  for (const auto& c : seen) {
    const uint8_t n = chosen.pixels[k++];
    if (!used.insert(n).second) return 0;
    const auto spread = std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]});
    const Rgb& shown = options.palette[n];
    if (spread <= kGreyTolerance && !(shown.r == shown.g && shown.g == shown.b)) return 0;
  }
  return seen.size();
}

std::string MethodWords(Dither dither) {
  switch (dither) {
    case Dither::Diffusion: return "Floyd-Steinberg dithering";
    case Dither::Atkinson: return "Atkinson dithering";
    case Dither::Ordered4: return "ordered 4x4 dithering";
    case Dither::Ordered8: return "ordered 8x8 dithering";
    case Dither::None: break;
  }
  return "no dithering";
}

int RunPrep(const CommandCall& call) {
  CommonOptions common;
  std::vector<std::string> files;
  bool force = false, ditherAsked = false;
  std::vector<std::string_view> args = WithoutForce(call.args, force);
  const bool quiet = std::erase(args, std::string_view("--quiet")) > 0;
  for (const std::string_view a : args) ditherAsked = ditherAsked || SplitOptionWord(a).name == "--dither";
  // --screen of a screen the converter does not write is prep's own: the shared options keep
  // to the converter's screens.
  const int toolboxScreen = TakeToolboxScreen(args);
  std::string error;
  CgaChoice cga;
  const auto own = [&](std::string_view arg, size_t& i, std::string& why) {
    return ParseCgaOption(arg, args, i, cga, why);
  };
  if (!ReadArguments(args, false, common, files, error, own)) return BadUsage(call, error);
  if (toolboxScreen != 0) {
    common.prep.screen = toolboxScreen;
    if (files.size() != 2) return BadUsage(call, "give one picture to read and one image file to write");
    return RunScreenPrep(call, common, cga, files, force);
  }
  if (cga.palette >= 0 || cga.background >= 0) return BadUsage(call, "--cga-palette and --background are for SCREEN 1");
  PrepOptions options = common.prep;
  PaletteOption& palette = common.palette;
  if (files.size() != 2) return BadUsage(call, "give one picture to read and one bitmap to write");
  if (options.size == SizeRule::Exact && !FitsConverter(options.width, options.height))
    return BadUsage(call, "--size " + std::to_string(options.width) + "x" + std::to_string(options.height) +
                              " is larger than the converter takes (at most 639 columns, 259 rows"
                              " and a 65,535-byte image array): --fit " + std::to_string(options.width) + "x" +
                              std::to_string(options.height) + " gives the largest size that fits, or qvl screen "
                              "a full screen");
  const uint16_t opaque = options.transparent >= 0 ? uint16_t(options.colours & ~(1u << options.transparent))
                                                   : options.colours;
  if (opaque == 0) return BadUsage(call, "no display colour is left for the pixels that are not transparent");

  const std::string& in = files[0];
  const std::string& out = files[1];
  const OutputRules rules{".BMP", "a bitmap", force, true, true};
  if (std::string refusal = OutputRefusal(out, rules); !refusal.empty()) return FileFailed(call, out, refusal);
  std::string reason;
  if (!ReadPaletteOption(palette, reason)) return FileFailed(call, palette.file, reason);
  LinearPicture picture;
  int sourceWidth = 0, sourceHeight = 0;
  const PlanPicture planned = PrepPlan(options);
  const PlanPicture plan = [&](int width, int height, PicturePlan& chosen, std::string& why) {
    sourceWidth = width, sourceHeight = height;
    return planned(width, height, chosen, why);
  };
  if (!ReadPicture(in, plan, picture, reason)) return FileFailed(call, in, reason);
  const bool kept = picture.width == sourceWidth && picture.height == sourceHeight;
  ScreenPalette chosen;
  if (!ChoosePalette(picture, options, palette.choice, chosen, reason)) return FileFailed(call, palette.file, reason);
  options.palette = ShownColours(chosen);
  const size_t colours = kept && !ditherAsked ? FlatColours(picture, options) : 0;
  const bool flat = colours > 0;
  if (flat) options.dither = Dither::None;
  const IndexedImage image = ChooseColours(picture, options);
  const std::vector<uint8_t> bitmap = EncodeBmp4(int(image.width), int(image.height), image.pixels, options.palette);
  if (!SaveOutput(out, bitmap, rules, reason)) return FileFailed(call, out, reason);
  if (quiet) return kExitOk;
  std::string line = TerminalText(out) + ": " + std::to_string(sourceWidth) + " x " + std::to_string(sourceHeight);
  line += kept ? " kept" : " scaled to " + std::to_string(image.width) + " x " + std::to_string(image.height);
  line += ", SCREEN " + std::to_string(options.screen) + ", " + MethodWords(options.dither);
  if (flat) line += " (flat art: " + std::to_string(colours) + " colours; --dither fs dithers it)";
  switch (palette.choice.kind) {
    case PaletteChoice::Default: line += ", the default palette"; break;
    case PaletteChoice::Own: line += ", a palette of its own"; break;
    case PaletteChoice::File: line += ", the palette of " + TerminalText(palette.file); break;
  }
  // The bitmap itself may be on standard output.
  std::fprintf(out == kStandardStream ? call.err : call.out, "%s\n", line.c_str());
  return kExitOk;
}

}  // namespace

extern const Command kPrepCommand = {"prep", "any picture to the 16-colour bitmap the converter takes", kUsage,
                                     RunPrep};
