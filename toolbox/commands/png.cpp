// qvl png: an image file's picture as an indexed PNG in the colours the screen shows it in (its
// palette file's, else the default palette's), whose pixel values are the display colour numbers.
#include <cstdio>
#include <string>
#include <vector>

#include "formats/image_file.h"
#include "formats/palette.h"
#include "toolbox/cli/files.h"
#include "toolbox/cli/output_file.h"
#include "toolbox/commands/commands.h"
#include "toolbox/commands/full_screen.h"
#include "toolbox/commands/palette_option.h"
#include "toolbox/commands/screen_image.h"

namespace {

constexpr char kUsage[] =
    "usage: qvl png FILE.QVL OUT.PNG [--palette FILE.PAL] [--screen N] [--force]\n"
    "Writes the picture of an image file as an 8-bit indexed PNG in the 16 colours the screen\n"
    "shows it in: those of the palette file given, else of FILE.PAL beside FILE.QVL (qvl make\n"
    "writes it for a picture of its own palette), else of the screen's default palette; each\n"
    "pixel's value is its colour number 0 to 15. An existing\n"
    "OUT.PNG is replaced only when the new one is complete; an OUT not named .PNG is refused\n"
    "unless --force. FILE.QVL or OUT.PNG - is standard input or output.\n"
    "An image file of SCREEN 1, 2, 7, 8 or 13 (qvl prep --screen N) is shown in that screen's\n"
    "colours (SCREEN 1 and 13: those of its colour file NAME.PAL), each pixel's value its\n"
    "attribute. The bytes tell a planar array (SCREEN 7 to 12) from a packed one (1, 2, 13), and\n"
    "the colour file tells SCREEN 1 and 13; --screen N says which screen's layout to read where\n"
    "neither does (a SCREEN 2 file).\n"
    "A full screen's display memory (qvl screen --screen 1|2|7|8|13: NAME.SCR, or NAME.PL0 with\n"
    "NAME.PL1 to NAME.PL3 beside it) is shown whole; SCREEN 2's NAME.SCR takes --screen 2.\n";

int RunPng(const CommandCall& call) {
  bool force = false;
  std::vector<std::string_view> args = WithoutForce(call.args, force);
  std::string given;
  int screen = 0;
  for (size_t i = 0; i < args.size();)
    if (args[i] == "--palette" || args[i] == "--screen") {
      if (i + 1 >= args.size())
        return BadUsage(call, args[i] == "--palette" ? "--palette needs a palette file" : "--screen needs a number");
      std::string why;
      if (args[i] == "--palette")
        given = std::string(args[i + 1]);
      else if (!ParseScreenNumber(args[i + 1], screen, why))
        return BadUsage(call, why);
      args.erase(args.begin() + ptrdiff_t(i), args.begin() + ptrdiff_t(i) + 2);
    } else {
      ++i;
    }
  for (const std::string_view a : args)
    if (a.size() > 1 && a.starts_with('-')) return BadUsage(call, "unknown option '" + std::string(a) + "'");
  if (args.size() != 2) return BadUsage(call, "give one image file to read and one PNG file to write");
  const std::string in(args[0]), out(args[1]);
  const OutputRules rules{".PNG", "a PNG picture", force, false, true};
  const auto fail = [&](const std::string& file, const std::string& why) { return FileFailed(call, file, why); };
  if (const std::string refusal = OutputRefusal(out, rules); !refusal.empty()) return fail(out, refusal);
  std::string error;
  const std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(in, error);
  if (!bytes) return fail(in, "cannot read it: " + error);
  std::optional<ScreenColours> colours;
  std::string coloursFile;
  if (!FindScreenColours(in, given, colours, coloursFile, error)) return fail(coloursFile, error);
  // A full screen's display memory: its one file, or its plane 0 to 3 with the others beside it.
  if (!ToolboxScreensOfMemory(*bytes).empty()) {
    ScreenMemoryRead read;
    std::string file;
    if (!ReadScreenMemory({in}, screen, given, true, read, file, error)) return fail(file, error);
    const std::vector<Rgb> shown =
        ShownScreenColours(read.layout->screen.number, read.colours ? &*read.colours : nullptr);
    std::vector<uint8_t> png;
    if (!call.host.encodeIndexedPng(int(read.screen.width), int(read.screen.height), read.screen.pixels.data(),
                                    shown.data(), int(shown.size()), png, error))
      return fail(out, "cannot write it: " + error);
    if (!SaveOutput(out, png, rules, error)) return fail(out, error);
    return kExitOk;
  }
  MemoryImage memory;
  if (ReadMemoryImage(*bytes, memory, error) && ReadByToolboxScreens(memory.data, screen, colours)) {
    ScreenImage any;
    if (!ReadScreenImage(*bytes, screen, colours, any, error)) return fail(in, "not an image file: " + error);
    const int number = any.layout->screen.number;
    const std::vector<Rgb> shown = ShownScreenColours(number, any.colours ? &*any.colours : nullptr);
    std::vector<uint8_t> png;
    if (!call.host.encodeIndexedPng(int(any.picture.width), int(any.picture.height), any.picture.pixels.data(),
                                    shown.data(), int(shown.size()), png, error))
      return fail(out, "cannot write it: " + error);
    if (!SaveOutput(out, png, rules, error)) return fail(out, error);
    return kExitOk;
  }
  ImageFile image;
  if (!ReadImageFile(*bytes, image, error)) return fail(in, "not an image file: " + error);
  IndexedImage picture;
  if (!DecodeGetPutArray(image.array(), picture, error)) return fail(in, error);
  std::optional<ScreenPalette> own;
  std::string paletteFile;
  if (!FindPalette(in, given, own, paletteFile, error)) return fail(paletteFile, error);
  const std::array<Rgb, 16> shown = own ? ShownColours(*own) : kDefaultPalette;
  std::vector<uint8_t> png;
  if (!call.host.encodeIndexedPng(int(picture.width), int(picture.height), picture.pixels.data(), shown.data(),
                                  int(shown.size()), png, error))
    return fail(out, "cannot write it: " + error);
  if (!SaveOutput(out, png, rules, error)) return fail(out, error);
  return kExitOk;
}

}  // namespace

extern const Command kPngCommand = {"png", "an image file's picture as an indexed PNG", kUsage, RunPng};
