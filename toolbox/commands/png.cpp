// qvl png: an image file's picture as an indexed PNG in the default palette's colours, whose
// pixel values are the display colour numbers.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "formats/image_file.h"
#include "formats/palette.h"
#include "toolbox/commands/commands.h"
#include "toolbox/cli/files.h"

namespace fs = std::filesystem;

const char kPngUsage[] =
    "usage: qvl png FILE.QVL OUT.PNG\n"
    "Writes the picture of an image file as an 8-bit indexed PNG in the 16 colours of the\n"
    "screen's default palette; each pixel's value is its colour number 0 to 15. An existing\n"
    "OUT.PNG is replaced only when the new one is complete.\n";

int RunPng(const QvlCall& call) {
  if (call.args.size() != 2 || call.args[0].starts_with("-") || call.args[1].starts_with("-")) {
    std::fprintf(call.err, "qvl png: give one image file and one PNG file\n\n%s", kPngUsage);
    return kQvlBadUsage;
  }
  const std::string in(call.args[0]), out(call.args[1]);
  const auto fail = [&](const std::string& file, const std::string& why) {
    std::fprintf(call.err, "qvl png: %s: %s\n", Printable(file).c_str(), Printable(why).c_str());
    return kQvlFileFailed;
  };
  std::string error;
  const std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(in, error);
  if (!bytes) return fail(in, "cannot read it: " + error);
  ImageFile image;
  if (!ReadImageFile(*bytes, image, error)) return fail(in, "not an image file: " + error);
  IndexedImage picture;
  if (!DecodeGetPutArray(image.array(), picture, error)) return fail(in, error);
  ToolboxColour palette[16];
  for (int i = 0; i < 16; ++i) palette[i] = {kDefaultPalette[i].r, kDefaultPalette[i].g, kDefaultPalette[i].b};
  const fs::path temporary = TemporaryBeside(out);
  if (!call.host.writeIndexedPng(temporary.string(), int(picture.width), int(picture.height), picture.pixels.data(),
                                 palette, 16, error)) {
    std::error_code ec;
    fs::remove(temporary, ec);
    return fail(out, "cannot write it: " + error);
  }
  std::error_code ec;
  fs::rename(temporary, out, ec);
  if (ec) {
    fs::remove(temporary, ec);
    return fail(out, "cannot write it: " + ec.message());
  }
  return kQvlOk;
}
