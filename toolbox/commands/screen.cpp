// qvl screen: a full screen as strips of image arrays, or as the planes of display memory.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "formats/basic_screens.h"
#include "formats/bmp4.h"
#include "formats/get_put_array.h"
#include "formats/memory_image.h"
#include "formats/terminal_text.h"
#include "toolbox/basic/dialects.h"
#include "toolbox/cli/command_line.h"
#include "toolbox/cli/files.h"
#include "toolbox/cli/output_file.h"
#include "toolbox/commands/commands.h"
#include "toolbox/commands/picture_commands.h"
#include "toolbox/sprites/source.h"
#include "toolbox/sprites/sprites.h"

namespace {

// NAME9.QVL must still be a DOS name.
constexpr size_t kLongestScreenName = 7;

const std::string kUsage = std::string(
    "usage: qvl screen IN NAME [--planes] [--screen 9|12] [prep options]\n\n"
    "Makes a full screen (640x480 for --screen 12, the default, or 640x350 for --screen 9) from a\n"
    "16-colour bitmap of that size or any picture, prepared to fill as much of the screen as its\n"
    "aspect allows (centred on black). Writes horizontal strips NAME1.QVL, NAME2.QVL, ..., each an\n"
    "image array of at most 32,767 bytes, for qvl basic NAME1.QVL NAME2.QVL ... to PUT one below\n"
    "the other. NAME has at most 7 letters.\n\n"
    "Options:\n"
    "  --planes             write the four planes of display memory instead, NAME.PL0 to\n"
    "                       NAME.PL3, to BLOAD into segment A000h one by one with the\n"
    "                       Sequencer's map mask set\n") +
    std::string(kPrepOptionsHelp) + std::string(kPaletteOptionsHelp) + kPaletteBeside;

int RunScreen(const CommandCall& call) {
  CommonOptions options;
  bool planes = false;
  std::vector<std::string> files;
  const auto screenOption = [&](std::string_view arg, size_t&, std::string&) {
    if (arg != "--planes") return OptionParse::NotMine;
    planes = true;
    return OptionParse::Taken;
  };
  std::string error;
  if (!ReadArguments(call.args, false, options, files, error, screenOption)) return BadUsage(call, error);
  if (files.size() != 2) return BadUsage(call, "give a picture to read and the NAME of the files to write");
  const std::string& in = files[0];
  const std::string& name = files[1];
  const size_t slash = name.find_last_of('/');
  const std::string base = name.substr(slash == std::string::npos ? 0 : slash + 1);
  if (base.empty() || base.size() > kLongestScreenName ||
      !std::all_of(base.begin(), base.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
      }))
    return BadUsage(call, "NAME '" + base + "' must be 1 to 7 letters, digits, _ or -, so that NAME9.QVL is a DOS "
                          "name: e.g. " + SuggestedDosName(base, "").substr(0, kLongestScreenName));
  const BasicScreen& target = BasicScreenNumbered(options.prep.screen);
  const uint32_t width = uint32_t(target.width), height = uint32_t(target.height);

  std::string reason;
  if (!ReadPaletteOption(options.palette, reason)) return FileFailed(call, options.palette.file, reason);
  std::optional<ScreenPalette> palette;
  IndexedImage screen{width, height, std::vector<uint8_t>(size_t(width) * height, 0)};
  IndexedImage picture;
  const std::optional<bool> converterBitmap = ReadIfConverterBitmap(in, picture, reason);
  if (!converterBitmap) return FileFailed(call, in, reason);
  if (*converterBitmap && picture.width == width && picture.height == height) {
    screen = picture;
    std::string unread;
    if (const std::optional<std::vector<uint8_t>> start = ReadFileStart(in, kBmp4PixelOffset, unread))
      palette = PaletteOfBitmap(*start);
  } else {
    // The size is chosen, and a size larger than the screen refused, before a pixel is decoded.
    bool tooLarge = false;
    const PlanPicture plan = [&](int wide, int tall, PicturePlan& p, std::string& why) {
      PictureSize size = FitInBox(wide, tall, int(width), int(height), options.prep);
      if (options.prep.size == SizeRule::Exact) size = {options.prep.width, options.prep.height};
      if (options.prep.size == SizeRule::Fit)
        size = FitInBox(wide, tall, options.prep.width, options.prep.height, options.prep);
      if (size.width > int(width) || size.height > int(height)) {
        tooLarge = true;
        why = std::to_string(size.width) + "x" + std::to_string(size.height) + " is larger than the screen (" +
              std::to_string(width) + "x" + std::to_string(height) + ")";
        return false;
      }
      p = {size.width, size.height, 0, 0};
      return true;
    };
    LinearPicture decoded;
    if (!ReadPicture(in, plan, decoded, reason))
      return tooLarge ? BadUsage(call, reason) : FileFailed(call, in, reason);
    ScreenPalette chosen;
    if (!ChoosePalette(decoded, options.prep, options.palette.choice, chosen, reason))
      return FileFailed(call, options.palette.file, reason);
    if (options.palette.choice.kind != PaletteChoice::Default) palette = chosen;
    options.prep.palette = ShownColours(chosen);
    // Without a transparent colour given, a pixel whose alpha is below one half shows the black
    // around the picture: colour 0, whatever the dithering did next to it.
    std::vector<uint8_t> clear;
    if (options.prep.transparent < 0)
      for (size_t i = 0; i < decoded.rgba.size() / 4; ++i) clear.push_back(decoded.rgba[i * 4 + 3] < 0x8000);
    const IndexedImage prepared = options.prep.transparent < 0 ? ChooseColoursInTiles(decoded, options.prep, clear, {})
                                                               : ChooseColours(decoded, options.prep);
    const uint32_t left = (width - prepared.width) / 2, top = (height - prepared.height) / 2;
    for (uint32_t y = 0; y < prepared.height; ++y)
      std::copy_n(prepared.pixels.begin() + ptrdiff_t(size_t(y) * prepared.width), prepared.width,
                  screen.pixels.begin() + ptrdiff_t(size_t(top + y) * width + left));
  }

  if (planes) {
    const auto planeBytes = ScreenPlanes(screen);
    for (int p = 0; p < 4; ++p) {
      const std::string file = name + ".PL" + std::to_string(p);
      const std::string extension = ".PL" + std::to_string(p);
      if (!SaveOutput(file, WriteMemoryImage(planeBytes[p], kDisplaySegment, 0),
                      OutputRules{extension, "a plane of display memory", false, true}, reason))
        return FileFailed(call, file, reason);
      std::fprintf(call.out, "%s: plane %d, %zu bytes for segment A000h\n", TerminalText(file).c_str(), p,
                   planeBytes[p].size());
    }
    std::fprintf(call.out, "qvl basic %s.PL0 %s.PL1 %s.PL2 %s.PL3 writes a program that loads them\n",
                 TerminalText(name).c_str(), TerminalText(name).c_str(), TerminalText(name).c_str(),
                 TerminalText(name).c_str());
    if (!WritePaletteBeside(name + ".PL0", palette, false, call.out, reason)) return FileFailed(call, name, reason);
    return kExitOk;
  }
  const std::vector<Strip> strips = CutStrips(screen, kStripBytes);
  for (size_t k = 0; k < strips.size(); ++k) {
    const std::string file = name + std::to_string(k + 1) + ".QVL";
    const std::vector<uint8_t> array = EncodeGetPutArray(strips[k].image);
    if (!WriteImageArray(file, array, false, reason)) return FileFailed(call, file, reason);
    std::fprintf(call.out, "%s: rows %u to %u, %s\n", TerminalText(file).c_str(), strips[k].top,
                 strips[k].top + strips[k].image.height - 1, ArrayLine(strips[k].image, array.size()).c_str());
  }
  std::string command = "qvl basic";
  for (size_t k = 0; k < strips.size(); ++k) {
    command += ' ';  // appended piece by piece: GCC 12 warns (-Wrestrict, wrongly) of " " + std::string
    command += TerminalText(name);
    command += std::to_string(k + 1);
    command += ".QVL";
  }
  std::fprintf(call.out, "%s writes a program that PUTs them one below the other\n", command.c_str());
  if (!WritePaletteBeside(name + "1.QVL", palette, false, call.out, reason)) return FileFailed(call, name, reason);
  return kExitOk;
}

}  // namespace

extern const Command kScreenCommand = {"screen", "a full screen as strips of image arrays, or as planes", kUsage,
                                       RunScreen};
