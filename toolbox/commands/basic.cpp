// qvl basic: a complete BASIC program that shows an image file and waits for a key, written
// to standard output.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "formats/basic_screens.h"
#include "formats/image_file.h"
#include "toolbox/basic/dialects.h"
#include "toolbox/basic/picture_program.h"
#include "toolbox/basic/sprite_programs.h"
#include "toolbox/cli/command_line.h"
#include "toolbox/commands/palette_option.h"
#include "toolbox/cli/files.h"
#include "toolbox/commands/commands.h"

namespace fs = std::filesystem;

namespace {

constexpr char kUsage[] =
    "usage: qvl basic FILE.QVL [--dialect qbasic|gwbasic|pcbasic] [--at X,Y] [--screen 9|12]\n"
    "       qvl basic SPRITE.QVL --sprite MASK.QVL [options]   the sprite through its mask, over stripes\n"
    "       qvl basic SHEET.QVL [--sprite MASKS.QVL] [options]  every tile of a sheet (qvl sheet)\n"
    "       qvl basic NAME1.QVL NAME2.QVL ... [options]         strips one below the other (qvl screen)\n"
    "       qvl basic NAME.PL0 NAME.PL1 NAME.PL2 NAME.PL3 [options]  planes (qvl screen --planes)\n"
    "Writes to standard output a BASIC program that shows the picture and waits for a key.\n"
    "  --dialect  qbasic (QBasic, QuickBASIC, QB64; the default): BLOAD into an array\n"
    "             gwbasic (GW-BASIC, BASICA): line numbers, BLOAD; above 32,767 array bytes\n"
    "               the program reads the file in strips as for PC-BASIC\n"
    "             pcbasic (PC-BASIC): reads the file with OPEN \"R\", FIELD, GET and CVI\n"
    "  --at X,Y   the picture's top-left corner (default: the middle of the screen)\n"
    "  --screen   12 (640x480, the default for qbasic) or 9 (640x350, the only one of GW-BASIC\n"
    "             and PC-BASIC)\n"
    "  --palette FILE.PAL  the palette the picture is shown in (default: FILE.PAL beside\n"
    "             FILE.QVL when there is one, which qvl make writes for a picture of its own\n"
    "             palette): the program sets it with PALETTE USING before the PUT and puts the\n"
    "             default back with PALETTE before it ends\n"
    "The file's name in the program is its DOS name; keep the file beside the program.\n";

// The program of a sprite and its mask, a sheet, strips or planes (sprite_programs.h): the files
// named read, with their DOS names, into `request`. Its exit status, or nothing when the files are
// one picture for the picture's own program.
std::optional<int> WriteProgramOfFiles(const CommandCall& call, const std::vector<std::string>& names,
                                       const std::optional<std::string>& masksName, SpriteBasicRequest request) {
  std::vector<SpriteBasicFile> files;
  for (const std::string& name : names) {
    std::string error;
    std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(name, error);
    if (!bytes) return FileFailed(call, name, "cannot read it: " + error);
    const std::optional<std::string> dosName = DosFileName(fs::path(name).filename().string());
    if (!dosName) return FileFailed(call, name, "not a DOS name, which the program could not open");
    files.push_back({*dosName, std::move(*bytes)});
  }
  std::optional<SpriteBasicFile> masks;
  if (masksName) {
    masks = std::move(files.back());
    files.pop_back();
  }
  request.files = std::move(files);
  request.masks = masks ? &*masks : nullptr;
  std::string program, reason;
  switch (WriteSpriteBasic(request, program, reason)) {
    case SpriteBasic::NotMine: return std::nullopt;
    case SpriteBasic::Failed: return FileFailed(call, "", reason);
    case SpriteBasic::Written: break;
  }
  std::fwrite(program.data(), 1, program.size(), call.out);
  return kExitOk;
}

int RunBasic(const CommandCall& call) {
  std::optional<std::string> file;
  std::vector<std::string> files;  // after the first
  std::optional<std::string> masks;
  PictureRequest request;
  std::optional<int> screen, atX, atY;
  std::string givenPalette;
  const auto usage = [&](const std::string& why) { return BadUsage(call, why); };
  for (size_t i = 0; i < call.args.size(); ++i) {
    const std::string_view a = call.args[i];
    const bool hasValue = i + 1 < call.args.size();
    if (a == "--dialect") {
      if (!hasValue) return usage("--dialect needs " + DialectOptions());
      const std::string_view d = call.args[++i];
      const Dialect* named = DialectNamed(d);
      if (!named) return usage("--dialect takes " + DialectOptions() + ", not '" + std::string(d) + "'");
      request.dialect = named->id;
    } else if (a == "--screen") {
      if (!hasValue) return usage("--screen needs 9 or 12");
      const std::string_view s = call.args[++i];
      if (s != "9" && s != "12") return usage("--screen takes 9 or 12, not '" + std::string(s) + "'");
      screen = s == "9" ? 9 : 12;
    } else if (a == "--at") {
      if (!hasValue) return usage("--at needs X,Y");
      const std::string_view at = call.args[++i];
      const size_t comma = at.find(',');
      const bool pair = comma != std::string_view::npos;
      const std::optional<long> x = pair ? ParseNumber(at.substr(0, comma), 0, 639) : std::nullopt;
      const std::optional<long> y = pair ? ParseNumber(at.substr(comma + 1), 0, 479) : std::nullopt;
      if (!x || !y) return usage("--at takes X,Y with X 0 to 639 and Y 0 to 479, not '" + std::string(at) + "'");
      atX = int(*x);
      atY = int(*y);
    } else if (a == "--palette") {
      if (!hasValue) return usage("--palette needs a palette file");
      givenPalette = std::string(call.args[++i]);
    } else if (a == "--sprite") {
      if (!hasValue) return usage("--sprite needs the file of the masks");
      masks = std::string(call.args[++i]);
    } else if (a.size() > 1 && a[0] == '-') {
      return usage("unknown option '" + std::string(a) + "'");
    } else if (file) {
      files.push_back(std::string(a));
    } else {
      file = std::string(a);
    }
  }
  if (!file) return usage("no image file named");
  const Dialect& dialect = DialectOf(request.dialect);
  if (screen && !dialect.HasScreen(*screen))
    return usage(std::string(dialect.title) + " has no SCREEN " + std::to_string(*screen) + ": use --screen " +
                 std::to_string(dialect.defaultScreen));
  request.screen = screen.value_or(dialect.defaultScreen);
  files.insert(files.begin(), *file);
  if (masks) files.push_back(*masks);
  SpriteBasicRequest several;
  several.dialect = request.dialect;
  several.at = atX.has_value();
  several.x = atX.value_or(0);
  several.y = atY.value_or(0);
  several.screen = request.screen;
  several.screenGiven = screen.has_value();
  if (const std::optional<int> status = WriteProgramOfFiles(call, files, masks, several)) return *status;

  const auto fail = [&](const std::string& why) { return FileFailed(call, *file, why); };
  std::string error;
  const std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(*file, error);
  if (!bytes) return fail("cannot read it: " + error);
  ImageFile image;
  if (!ReadImageFile(*bytes, image, error)) return fail("not an image file: " + error);
  const std::optional<std::string> dosName = DosFileName(fs::path(*file).filename().string());
  if (!dosName)
    return fail("not a DOS name, which the program could not open: rename it to at most 8 letters or digits, "
                "then .QVL");
  const BasicScreen& target = BasicScreenNumbered(request.screen);
  if (image.width > unsigned(target.width) || image.height > unsigned(target.height))
    return fail(std::to_string(image.width) + " x " + std::to_string(image.height) + " pixels do not fit on SCREEN " +
                std::to_string(target.number) + " (" + std::to_string(target.width) + "x" +
                std::to_string(target.height) + ")");
  std::optional<ScreenPalette> palette;
  std::string paletteFile;
  if (!FindPalette(*file, givenPalette, palette, paletteFile, error)) return fail("its palette " + paletteFile + ": " + error);
  if (palette) {
    ScreenPalette onScreen;
    if (!PaletteForScreen(*palette, request.screen, onScreen, error))
      return fail("its palette " + paletteFile + " is for SCREEN " + std::to_string(palette->screen) + ": " + error);
    request.palette = onScreen;
  }
  request.dosName = *dosName;
  request.width = image.width;
  request.height = image.height;
  request.length = image.file.header.length;
  request.x = atX.value_or((target.width - int(image.width)) / 2);
  request.y = atY.value_or((target.height - int(image.height)) / 2);
  if (request.x + int(image.width) > target.width || request.y + int(image.height) > target.height)
    return usage("at (" + std::to_string(request.x) + ", " + std::to_string(request.y) + ") the " +
                 std::to_string(image.width) + " x " + std::to_string(image.height) +
                 " picture would reach past the screen's edge; it fits at x 0 to " +
                 std::to_string(target.width - int(image.width)) + ", y 0 to " +
                 std::to_string(target.height - int(image.height)));
  const std::string program = PictureProgram(request);
  std::fwrite(program.data(), 1, program.size(), call.out);
  return kExitOk;
}

}  // namespace

extern const Command kBasicCommand = {
    "basic", "a BASIC program (QBasic, GW-BASIC or PC-BASIC) that shows an image file", kUsage, RunBasic};
