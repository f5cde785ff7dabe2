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
#include "formats/screen_arrays.h"
#include "formats/screen_memory.h"
#include "formats/terminal_text.h"
#include "toolbox/basic/dialects.h"
#include "toolbox/cli/command_line.h"
#include "toolbox/cli/files.h"
#include "toolbox/cli/output_file.h"
#include "toolbox/commands/commands.h"
#include "toolbox/commands/picture_commands.h"
#include "toolbox/commands/screen_prep.h"
#include "toolbox/screen_picture.h"
#include "toolbox/sprites/source.h"
#include "toolbox/sprites/sprites.h"

namespace {

// NAME9.QVL must still be a DOS name.
constexpr size_t kLongestScreenName = 7;

const std::string kUsage = std::string(
    "usage: qvl screen IN NAME [--planes] [--screen 9|12] [prep options]\n"
    "       qvl screen IN NAME --screen 1|2|7|8|13 [--array] [prep options]\n\n"
    "Makes a full screen (640x480 for --screen 12, the default, or 640x350 for --screen 9) from a\n"
    "16-colour bitmap of that size or any picture, prepared to fill as much of the screen as its\n"
    "aspect allows (centred on black). Writes horizontal strips NAME1.QVL, NAME2.QVL, ..., each an\n"
    "image array of at most 32,767 bytes, for qvl basic NAME1.QVL NAME2.QVL ... to PUT one below\n"
    "the other. NAME has at most 7 letters.\n\n"
    "Options:\n"
    "  --planes             write the four planes of display memory instead, NAME.PL0 to\n"
    "                       NAME.PL3, to BLOAD into segment A000h one by one with the\n"
    "                       Sequencer's map mask set\n\n"
    "With --screen 1|2|7|8|13 the picture fills as much of that screen (320x200 or 640x200, pixels\n"
    "1.2 or 2.4 times as tall as wide) as its shape allows, on black, made without the converter as\n"
    "qvl prep --screen N makes its pictures, and the files are the screen's display memory, the\n"
    "fastest load in every dialect: NAME.SCR for SCREEN 1 and 2 (the CGA buffer at B800h, 16,384\n"
    "bytes) and 13 (64,000 bytes at A000h), NAME.PL0 to NAME.PL3 for SCREEN 7 and 8 (a plane each\n"
    "for A000h); NAME.PAL beside them for SCREEN 1 and 13.\n"
    "  --array              write NAME.QVL instead: the whole screen as one GET/PUT array\n"
    "  --cga-palette 0|1, --background N   SCREEN 1's colours (qvl help prep)\n") +
    std::string(kPrepOptionsHelp) + std::string(kPaletteOptionsHelp) + kPaletteBeside;

bool ValidScreenName(const std::string& base) {
  return !base.empty() && base.size() <= kLongestScreenName &&
         std::all_of(base.begin(), base.end(), [](char c) {
           return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
         });
}

// Why NAME, the files' name without their endings, is refused (`why` says what its length is
// for), or nothing.
std::optional<std::string> RefusedScreenName(const std::string& name, const std::string& why) {
  const size_t slash = name.find_last_of('/');
  const std::string base = name.substr(slash == std::string::npos ? 0 : slash + 1);
  if (ValidScreenName(base)) return std::nullopt;
  return "NAME '" + base + "' must be 1 to 7 letters, digits, _ or -" + why + ": e.g. " +
         SuggestedDosName(base, "").substr(0, kLongestScreenName);
}

std::string Hex4(unsigned v) {
  char text[8];
  std::snprintf(text, sizeof text, "%04Xh", v & 0xFFFF);
  return text;
}

// A full screen of SCREEN 1, 2, 7, 8 or 13: the picture sized to fill as much of it as its shape
// allows (as qvl prep --screen N sizes for --fit of the whole screen), centred on attribute 0, then
// written as the screen's display memory or (--array) as one GET/PUT array.
int RunToolboxScreen(const CommandCall& call, int number, std::span<const std::string_view> args) {
  CommonOptions options;
  CgaChoice cga;
  bool array = false;
  std::vector<std::string> files;
  std::string error;
  const auto own = [&](std::string_view arg, size_t& i, std::string& why) {
    if (arg == "--array") {
      array = true;
      return OptionParse::Taken;
    }
    if (arg == "--planes") return OptionParse::Taken;  // the display memory is the default
    return ParseCgaOption(arg, args, i, cga, why);
  };
  if (!ReadArguments(args, false, options, files, error, own)) return BadUsage(call, error);
  if (files.size() != 2) return BadUsage(call, "give a picture to read and the NAME of the files to write");
  const std::string& in = files[0];
  const std::string& name = files[1];
  if (const std::optional<std::string> refused = RefusedScreenName(name, "")) return BadUsage(call, *refused);
  const ScreenLayout& layout = *ScreenLayoutNumbered(number);
  const uint32_t width = uint32_t(layout.screen.width), height = uint32_t(layout.screen.height);
  if (const std::optional<std::string> refused = RefusedColourOptions(number, options.palette, cga))
    return BadUsage(call, *refused);
  if (options.prep.transparent >= 0)
    return BadUsage(call, "--transparent is for sprites: a full screen has none");
  if (options.prep.size == SizeRule::Exact && (options.prep.width > int(width) || options.prep.height > int(height)))
    return BadUsage(call, "--size " + std::to_string(options.prep.width) + "x" + std::to_string(options.prep.height) +
                              " is larger than SCREEN " + std::to_string(number) + " (" + std::to_string(width) +
                              "x" + std::to_string(height) + ")");
  // Without --fit or --size the box is the whole screen: a small picture is enlarged to fill it.
  if (options.prep.size == SizeRule::Auto) {
    options.prep.size = SizeRule::Fit;
    options.prep.width = int(width);
    options.prep.height = int(height);
  }
  std::vector<std::string> outputs;
  if (array) {
    outputs.push_back(name + ".QVL");
  } else if (ScreenMemoryFiles(layout) == 1) {
    outputs.push_back(name + ".SCR");
  } else {
    for (int p = 0; p < ScreenMemoryFiles(layout); ++p) outputs.push_back(name + ".PL" + std::to_string(p));
  }
  std::vector<std::string> extensions;  // what the rules of each output point into
  for (const std::string& file : outputs) extensions.push_back(file.substr(file.rfind('.')));
  const auto rulesOf = [&](size_t k) {
    return array ? ImageFileOutput(false) : OutputRules{extensions[k], "a file of display memory", false, true};
  };
  for (size_t k = 0; k < outputs.size(); ++k)
    if (const std::string refusal = OutputRefusal(outputs[k], rulesOf(k)); !refusal.empty())
      return FileFailed(call, outputs[k], refusal);

  LinearPicture picture;
  if (!ReadPicture(in, ScreenPlan(layout, options.prep), picture, error)) return FileFailed(call, in, error);
  ScreenPictureOptions o = ScreenPictureOptionsOf(options, number, cga);
  // SCREEN 1's attribute 0 is its background: black where the picture leaves the screen's edges.
  if (number == 1 && cga.background < 0 && (uint32_t(picture.width) < width || uint32_t(picture.height) < height))
    o.background = 0;
  ScreenPicture made;
  if (!MakeScreenPicture(picture, o, made, error)) return BadUsage(call, error);
  IndexedImage screen{width, height, std::vector<uint8_t>(size_t(width) * height, 0)};
  const uint32_t left = (width - made.image.width) / 2, top = (height - made.image.height) / 2;
  for (uint32_t y = 0; y < made.image.height; ++y)
    std::copy_n(made.image.pixels.begin() + ptrdiff_t(size_t(y) * made.image.width), made.image.width,
                screen.pixels.begin() + ptrdiff_t(size_t(top + y) * width + left));
  std::fprintf(call.out, "%s: %u x %u at (%u, %u) of SCREEN %d (%u x %u)\n", TerminalText(in).c_str(),
               made.image.width, made.image.height, left, top, number, width, height);

  std::string reason;
  std::string command = "qvl basic";
  if (array) {
    const std::vector<uint8_t> bytes = EncodeScreenArray(layout, screen);
    if (!WriteImageArray(outputs[0], bytes, false, reason)) return FileFailed(call, outputs[0], reason);
    std::fprintf(call.out, "%s: SCREEN %d, %u x %u, %zu array bytes, %s\n", TerminalText(outputs[0]).c_str(), number,
                 width, height, bytes.size(), ScreenArrayDim(layout, width, height).c_str());
    command += " " + TerminalText(outputs[0]);
  } else {
    const std::vector<std::vector<uint8_t>> memory = EncodeScreenMemory(layout, screen);
    const uint16_t segment = ScreenMemorySegment(layout);
    for (size_t k = 0; k < outputs.size(); ++k) {
      if (!SaveOutput(outputs[k], WriteScreenMemoryImage(memory[k], segment), rulesOf(k), reason))
        return FileFailed(call, outputs[k], reason);
      const std::string what = outputs.size() == 1 ? "" : "plane " + std::to_string(k) + " of ";
      std::fprintf(call.out, "%s: %sSCREEN %d's display memory, %zu bytes for segment %s\n",
                   TerminalText(outputs[k]).c_str(), what.c_str(), number, memory[k].size(), Hex4(segment).c_str());
      command += " " + TerminalText(outputs[k]);
    }
  }
  // SCREEN 2's files are also SCREEN 1's (which a colour file beside says), and SCREEN 7's and
  // 8's planes tell their screen by their size; qvl basic is told SCREEN 2.
  if (number == 2) command += " --screen 2";
  std::fprintf(call.out, "%s writes a program that loads %s\n", command.c_str(), outputs.size() == 1 ? "it" : "them");
  if (std::string file; !WriteScreenColoursBeside(outputs[0], made, false, call.out, file, reason))
    return FileFailed(call, file, reason);
  return kExitOk;
}

int RunScreen(const CommandCall& given) {
  std::vector<std::string_view> args(given.args.begin(), given.args.end());
  if (const int number = TakeToolboxScreen(args)) return RunToolboxScreen(given, number, args);
  const CommandCall& call = given;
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
  if (const std::optional<std::string> refused = RefusedScreenName(name, ", so that NAME9.QVL is a DOS name"))
    return BadUsage(call, *refused);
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
      if (!SaveOutput(file, WriteScreenMemoryImage(planeBytes[p], kDisplaySegment),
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
