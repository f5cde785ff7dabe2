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
#include "toolbox/commands/palette_option.h"

namespace {

constexpr char kUsage[] =
    "usage: qvl png FILE.QVL OUT.PNG [--palette FILE.PAL] [--force]\n"
    "Writes the picture of an image file as an 8-bit indexed PNG in the 16 colours the screen\n"
    "shows it in: those of the palette file given, else of FILE.PAL beside FILE.QVL (qvl make\n"
    "writes it for a picture of its own palette), else of the screen's default palette; each\n"
    "pixel's value is its colour number 0 to 15. An existing\n"
    "OUT.PNG is replaced only when the new one is complete; an OUT not named .PNG is refused\n"
    "unless --force.\n";

int RunPng(const CommandCall& call) {
  bool force = false;
  std::vector<std::string_view> args = WithoutForce(call.args, force);
  std::string given;
  for (size_t i = 0; i < args.size(); ++i)
    if (args[i] == "--palette") {
      if (i + 1 >= args.size()) return BadUsage(call, "--palette needs a palette file");
      given = std::string(args[i + 1]);
      args.erase(args.begin() + ptrdiff_t(i), args.begin() + ptrdiff_t(i) + 2);
      break;
    }
  for (const std::string_view a : args)
    if (a.starts_with('-')) return BadUsage(call, "unknown option '" + std::string(a) + "'");
  if (args.size() != 2) return BadUsage(call, "give one image file to read and one PNG file to write");
  const std::string in(args[0]), out(args[1]);
  const OutputRules rules{".PNG", "a PNG picture", force};
  const auto fail = [&](const std::string& file, const std::string& why) { return FileFailed(call, file, why); };
  if (const std::string refusal = OutputRefusal(out, rules); !refusal.empty()) return fail(out, refusal);
  std::string error;
  const std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(in, error);
  if (!bytes) return fail(in, "cannot read it: " + error);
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
