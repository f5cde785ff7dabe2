#include "toolbox/commands/screen_prep.h"

#include <cstdio>

#include "formats/screen_arrays.h"
#include "formats/screen_colours.h"
#include "formats/screen_palette.h"
#include "formats/terminal_text.h"
#include "toolbox/cli/command_line.h"
#include "toolbox/cli/files.h"
#include "toolbox/cli/output_file.h"
#include "toolbox/commands/palette_option.h"
#include "toolbox/screen_picture.h"

namespace {

std::string ColoursLine(const ScreenPicture& p) {
  if (p.layout->screen.number == 1)
    return "COLOR " + std::to_string(p.colours->cga.background) + ", " + std::to_string(p.colours->cga.palette) +
           " (palette " + std::to_string(p.colours->cga.palette) + " on background " +
           std::to_string(p.colours->cga.background) + ")";
  return p.colours->dac == DefaultDacLevels() ? std::string("the default 256 colours")
                                              : std::string("256 colours of the picture's own");
}

}  // namespace

const std::string_view kScreenPrepHelp =
    "  SCREEN 1, 2, 7, 8 and 13 (--screen N): OUT is the image file itself (NAME.QVL), made\n"
    "  without the converter, sized for the screen (320x200 or 640x200, pixels 1.2 or 2.4\n"
    "  times as tall as wide); SCREEN 7 and 8 take the 16 default colours, 2 black and white,\n"
    "  13 the default 256 colours or with --palette own 256 of the picture's own, 1 the better\n"
    "  of the two CGA palettes on the better background:\n"
    "  --cga-palette 0|1    SCREEN 1: light green, red, yellow (0) or light cyan, magenta,\n"
    "                       white (1)\n"
    "  --background N       SCREEN 1: the background, display colour 0 to 15\n"
    "  SCREEN 1 and 13 leave their colours in NAME.PAL beside NAME.QVL, for qvl png and basic.\n";

OptionParse ParseCgaOption(std::string_view arg, std::span<const std::string_view> args, size_t& i, CgaChoice& cga,
                           std::string& error) {
  if (arg != "--cga-palette" && arg != "--background") return OptionParse::NotMine;
  const bool palette = arg == "--cga-palette";
  const std::optional<long> n = i < args.size() ? ParseNumber(args[i], 0, palette ? 1 : 15) : std::nullopt;
  if (!n) {
    error = palette ? "--cga-palette takes 0 or 1" : "--background takes a display colour 0 to 15";
    return OptionParse::Bad;
  }
  (palette ? cga.palette : cga.background) = int(*n);
  ++i;
  return OptionParse::Taken;
}

int TakeToolboxScreen(std::vector<std::string_view>& args) {
  int screen = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    auto [name, value, inlineValue] = SplitOptionWord(args[i]);
    if (name != "--screen" || (!inlineValue && i + 1 >= args.size())) continue;
    if (!inlineValue) value = args[i + 1];
    const std::optional<long> n = ParseNumber(value, 0, 99);
    if (!n || !ToolboxWritesScreen(int(*n))) continue;
    screen = int(*n);
    args.erase(args.begin() + ptrdiff_t(i), args.begin() + ptrdiff_t(i) + (inlineValue ? 1 : 2));
    --i;
  }
  return screen;
}

std::optional<std::string> RefusedColourOptions(int screen, const PaletteOption& palette, const CgaChoice& cga) {
  const std::string s = "SCREEN " + std::to_string(screen);
  if (palette.choice.kind == PaletteChoice::File) return s + " takes --palette default or own, not a file";
  if (palette.choice.kind == PaletteChoice::Own && screen != 13)
    return s + " has fixed colours: --palette own is for SCREEN 12, 9 and 13";
  if ((cga.palette >= 0 || cga.background >= 0) && screen != 1) return "--cga-palette and --background are for SCREEN 1";
  return std::nullopt;
}

ScreenPictureOptions ScreenPictureOptionsOf(const CommonOptions& options, int screen, const CgaChoice& cga) {
  ScreenPictureOptions o;
  o.prep = options.prep;
  o.screen = screen;
  o.cgaPalette = cga.palette;
  o.background = cga.background;
  o.ownColours = options.palette.choice.kind == PaletteChoice::Own;
  return o;
}

bool WriteScreenColoursBeside(const std::string& imageFile, const ScreenPicture& made, bool force, FILE* out,
                              std::string& file, std::string& reason) {
  if (!made.colours) return RemoveStaleColours(imageFile, file, reason);
  file = WithoutExtension(imageFile) + ".PAL";
  if (!SaveOutput(file, EncodeColourFile(*made.colours), OutputRules{".PAL", "a colour file", force}, reason))
    return false;
  std::fprintf(out, "%s: %s, which qvl basic sets\n", TerminalText(file).c_str(), ColoursLine(made).c_str());
  return true;
}

int RunScreenPrep(const CommandCall& call, const CommonOptions& options, const CgaChoice& cga,
                  const std::vector<std::string>& files, bool force) {
  const ScreenLayout& layout = *ScreenLayoutNumbered(options.prep.screen);
  const int number = layout.screen.number;
  if (const std::optional<std::string> refused = RefusedColourOptions(number, options.palette, cga))
    return BadUsage(call, *refused);
  if (options.prep.transparent >= 0 || options.transparent >= 0)
    return BadUsage(call, "--transparent is for SCREEN 9 and 12 (the converter's screens)");
  if (options.prep.size == SizeRule::Exact &&
      (options.prep.width > layout.screen.width || options.prep.height > layout.screen.height))
    return BadUsage(call, "--size " + std::to_string(options.prep.width) + "x" + std::to_string(options.prep.height) +
                              " is larger than SCREEN " + std::to_string(number) + " (" +
                              std::to_string(layout.screen.width) + "x" + std::to_string(layout.screen.height) + ")");
  const std::string& in = files[0];
  const std::string& out = files[1];
  if (const auto refused = OutputsRefused({out}, force)) return FileFailed(call, refused->first, refused->second);
  LinearPicture picture;
  std::string reason;
  if (!ReadPicture(in, ScreenPlan(layout, options.prep), picture, reason)) return FileFailed(call, in, reason);
  const ScreenPictureOptions o = ScreenPictureOptionsOf(options, number, cga);
  ScreenPicture made;
  if (!MakeScreenPicture(picture, o, made, reason)) return BadUsage(call, reason);
  const std::vector<uint8_t> array = EncodeScreenArray(layout, made.image);
  if (!WriteImageArray(out, array, force, reason)) return FileFailed(call, out, reason);
  std::fprintf(call.out, "%s: SCREEN %d, %u x %u, %zu array bytes, %s\n", TerminalText(out).c_str(), number,
               made.image.width, made.image.height, array.size(),
               ScreenArrayDim(layout, made.image.width, made.image.height).c_str());
  if (std::string file; !WriteScreenColoursBeside(out, made, force, call.out, file, reason))
    return FileFailed(call, file, reason);
  return kExitOk;
}
