// qvl png: an image file's picture as an indexed PNG in the default palette's colours, whose
// pixel values are the display colour numbers.
#include <cstdio>
#include <string>
#include <vector>

#include "formats/image_file.h"
#include "formats/palette.h"
#include "toolbox/cli/files.h"
#include "toolbox/cli/output_file.h"
#include "toolbox/commands/commands.h"

namespace {

constexpr char kUsage[] =
    "usage: qvl png FILE.QVL OUT.PNG [--force]\n"
    "Writes the picture of an image file as an 8-bit indexed PNG in the 16 colours of the\n"
    "screen's default palette; each pixel's value is its colour number 0 to 15. An existing\n"
    "OUT.PNG is replaced only when the new one is complete; an OUT not named .PNG is refused\n"
    "unless --force.\n";

int RunPng(const CommandCall& call) {
  bool force = false;
  const std::vector<std::string_view> args = WithoutForce(call.args, force);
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
  std::vector<uint8_t> png;
  if (!call.host.encodeIndexedPng(int(picture.width), int(picture.height), picture.pixels.data(),
                                  kDefaultPalette.data(), int(kDefaultPalette.size()), png, error))
    return fail(out, "cannot write it: " + error);
  if (!SaveOutput(out, png, rules, error)) return fail(out, error);
  return kExitOk;
}

}  // namespace

extern const Command kPngCommand = {"png", "an image file's picture as an indexed PNG", kUsage, RunPng};
