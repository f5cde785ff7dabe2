// qvl basic: a complete BASIC program that shows an image file and waits for a key, written
// to standard output.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "formats/basic_screens.h"
#include "formats/image_file.h"
#include "toolbox/basic/dialects.h"
#include "toolbox/basic/page_files.h"
#include "toolbox/basic/picture_program.h"
#include "toolbox/basic/screen_program.h"
#include "toolbox/basic/sprite_programs.h"
#include "toolbox/commands/screen_sprite.h"
#include "toolbox/cli/command_line.h"
#include "toolbox/commands/palette_option.h"
#include "toolbox/cli/files.h"
#include "toolbox/commands/basic_games.h"
#include "toolbox/cli/output_file.h"
#include "toolbox/commands/commands.h"
#include "toolbox/commands/full_screen.h"
#include "toolbox/commands/screen_image.h"

namespace fs = std::filesystem;

namespace {

constexpr char kUsage[] =
    "usage: qvl basic FILE.QVL [--dialect qbasic|gwbasic|pcbasic] [--at X,Y] [--screen N]\n"
    "       qvl basic SPRITE.QVL --sprite MASK.QVL [options]   the sprite through its mask, over stripes\n"
    "       qvl basic SHEET.QVL [--sprite MASKS.QVL] [options]  every tile of a sheet (qvl sheet)\n"
    "       qvl basic NAME1.QVL NAME2.QVL ... [options]         strips one below the other (qvl screen)\n"
    "       qvl basic NAME.PL0 NAME.PL1 NAME.PL2 NAME.PL3 [options]  planes (qvl screen --planes)\n"
    "       qvl basic NAME.SCR [--screen 2] [options]   a full SCREEN 1, 2 or 13 screen's memory (qvl screen)\n"
    "       qvl basic FILE.QVL [--sprite MASK.QVL] --routine [--prefix P] [--lines FIRST-LAST]\n"
    "         a loader to merge into a program of one's own\n"
    "       qvl basic --example BACKGROUND SPRITE.QVL MASK.QVL [SPRITE2.QVL MASK2.QVL] [options]\n"
    "         a game's loop: the sprites move over the background on SCREEN 9's two pages\n"
    "Writes to standard output a BASIC program that shows the picture and waits for a key.\n"
    "  --dialect  qbasic (QBasic, QuickBASIC, QB64; the default): BLOAD into an array\n"
    "             gwbasic (GW-BASIC, BASICA): line numbers, BLOAD; above 32,767 array bytes\n"
    "               the program reads the file in strips as for PC-BASIC\n"
    "             pcbasic (PC-BASIC): reads the file with OPEN \"R\", FIELD, GET and CVI\n"
    "  --at X,Y   the picture's top-left corner (default: the middle of the screen)\n"
    "  --routine  the loader alone, to merge: for QBasic a SUB (CALL LoadP(P())), for GW-BASIC\n"
    "             and PC-BASIC a block of lines entered with GOSUB (default --lines 1000-1999),\n"
    "             its variables all beginning with --prefix P (default: from the file's name); a\n"
    "             sheet's tiles go into arrays of their own, P0% to Pn%, drawn by a second entry;\n"
    "             --screen (or the colour file) says a file of SCREEN 1, 2, 7, 8 or 13\n"
    "  --example  the background (a picture, or NAME.PL0 of qvl screen --planes) behind one or\n"
    "             two sprites with their masks (qvl sprite), which move without flicker: each\n"
    "             frame is drawn on the page not shown; arrow keys steer the first, Esc ends\n"
    "  --screen   12 (640x480, the default for qbasic) or 9 (640x350, the default of GW-BASIC\n"
    "             and PC-BASIC); 7 or 8 for an image file of qvl prep, sprite or sheet --screen\n"
    "             7 or 8; 1, 2 and 13 for those of --screen 1, 2 and 13, which their colour\n"
    "             file NAME.PAL says for 1 and 13 (GW-BASIC and PC-BASIC have 1, 2, 7, 8 and 9;\n"
    "             QBasic all)\n"
    "  --palette FILE.PAL  the palette the picture is shown in (default: FILE.PAL beside\n"
    "             FILE.QVL when there is one, which qvl make writes for a picture of its own\n"
    "             palette): the program sets it with PALETTE USING before the PUT and puts the\n"
    "             default back with PALETTE before it ends\n"
    "A sheet with NAME.ANI beside it (qvl sheet of an animation's frames) is played as an animation:\n"
    "each tile a frame, shown for its delay, in a loop until a key.\n"
    "The file's name in the program is its DOS name; keep the file beside the program.\n";

// What to say of a file prepared for SCREEN `prepared` (`how` tells: "its 400 rows", "its palette
// LOGO.PAL") when the dialect lacks that screen, or nothing when it has it.
std::optional<std::string> PreparedForAnotherScreen(const Dialect& dialect, int prepared, const std::string& how) {
  const BasicScreen* screen = ScreenNumbered(prepared);
  if (!screen || dialect.HasScreen(prepared)) return std::nullopt;
  std::string with;
  for (const Dialect& d : Dialects())
    if (d.HasScreen(prepared)) with += (with.empty() ? "" : " or ") + std::string(d.option);
  const std::string own = std::to_string(dialect.defaultScreen);
  return "prepared for SCREEN " + std::to_string(prepared) + " (" + how + "), which " + std::string(dialect.title) +
         " has not: " + (with.empty() ? "" : "use --dialect " + with + ", or ") + "prepare it for SCREEN " + own +
         " (qvl prep --screen " + own + ")";
}

// The program of a sprite and its mask, a sheet, strips or planes (sprite_programs.h): the files
// named read, with their DOS names, into `request`. Its exit status, or nothing when the files are
// one picture for the picture's own program.
std::optional<int> WriteProgramOfFiles(const CommandCall& call, const std::vector<std::string>& names,
                                       const std::optional<std::string>& masksName, const std::string& givenPalette,
                                       SpriteBasicRequest request) {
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
  std::string program, reason, paletteFile;
  if (!FindPalette(names[0], givenPalette, request.palette, paletteFile, reason))
    return FileFailed(call, names[0], "its palette " + paletteFile + ": " + reason);
  std::vector<BesideFile> beside;
  const std::optional<std::string> prepared =
      request.palette ? PreparedForAnotherScreen(DialectOf(request.dialect), request.palette->screen,
                                                 "its palette " + paletteFile)
                      : std::nullopt;
  switch (WriteSpriteBasic(request, program, reason, &beside)) {
    case SpriteBasic::NotMine: return std::nullopt;
    case SpriteBasic::Failed: return FileFailed(call, prepared ? names[0] : "", prepared ? *prepared : reason);
    case SpriteBasic::Written: break;
  }
  if (prepared) std::fprintf(call.err, "qvl basic: %s: %s\n", names[0].c_str(), prepared->c_str());
  if (!WriteBesideFiles(call, fs::path(names[0]).parent_path(), beside)) return kExitFileFailed;
  std::fwrite(program.data(), 1, program.size(), call.out);
  return kExitOk;
}

// A whole screen's array of SCREEN 1, 2, 7 or 8 at (0, 0) in a dialect whose BLOAD cannot fill the
// array (PC-BASIC's fills none, GW-BASIC's none above 32,767 bytes: a full SCREEN 8): the screen's
// display memory written beside it (as qvl screen writes it) and the program that BLOADs that, in
// place of reading the array in records. Nothing for any other.
std::optional<int> WriteFullScreenMemory(const CommandCall& call, const std::string& file, const ScreenLayout& layout,
                                         const IndexedImage& picture, const std::string& dosName, int x, int y,
                                         const std::optional<ScreenColours>& colours, BasicDialect dialect) {
  const Dialect& d = DialectOf(dialect);
  // Where the dialect's BLOAD fills the array whole, the program keeps to the array.
  const uint64_t bytes = ScreenArrayBytes(layout, picture.width, picture.height);
  if ((d.fill != ArrayFill::Records && bytes <= d.largestWholePicture) || x != 0 || y != 0) return std::nullopt;
  const std::vector<BesideFile> memory = FullScreenMemoryOf(layout, picture, dosName);
  if (memory.empty()) return std::nullopt;
  if (!WriteBesideFiles(call, fs::path(file).parent_path(), memory)) return kExitFileFailed;
  ScreenMemoryRequest r;
  r.dialect = dialect;
  r.screen = layout.screen.number;
  r.colours = colours;
  for (const BesideFile& f : memory) r.files.push_back(f.dosName);
  const std::string program = ScreenMemoryProgram(r);
  std::fwrite(program.data(), 1, program.size(), call.out);
  return kExitOk;
}

// The program of one image file of a packed screen (SCREEN 1, 2 or 13); nothing for a file of the
// planar screens, which the picture program shows.
std::optional<int> WritePackedProgram(const CommandCall& call, const std::string& file, std::optional<int> screen,
                                      std::optional<int> atX, std::optional<int> atY, const std::string& givenColours,
                                      const PictureRequest& picture) {
  const auto fail = [&](const std::string& why) { return FileFailed(call, file, why); };
  std::string error;
  const std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(file, error);
  if (!bytes) return fail("cannot read it: " + error);
  std::optional<ScreenColours> colours;
  std::string coloursFile;
  if (!FindScreenColours(file, givenColours, colours, coloursFile, error))
    return fail("its colours " + coloursFile + ": " + error);
  MemoryImage memory;
  if (!ReadMemoryImage(*bytes, memory, error) || !ReadByToolboxScreens(memory.data, screen.value_or(0), colours))
    return std::nullopt;
  ScreenImage image;
  if (!ReadScreenImage(*bytes, screen.value_or(0), colours, image, error)) return fail("not an image file: " + error);
  if (image.layout->Planar()) return std::nullopt;
  const BasicScreen& target = image.layout->screen;
  const Dialect& dialect = DialectOf(picture.dialect);
  if (!dialect.HasScreen(target.number))
    return BadUsage(call, std::string(dialect.title) + " has no SCREEN " + std::to_string(target.number) +
                              ": use --dialect qbasic");
  const std::optional<std::string> dosName = DosFileName(fs::path(file).filename().string());
  if (!dosName)
    return fail("not a DOS name, which the program could not open: rename it to at most 8 letters or digits, "
                "then .QVL");
  const int width = int(image.picture.width), height = int(image.picture.height);
  if (width > target.width || height > target.height)
    return fail(std::to_string(width) + " x " + std::to_string(height) + " pixels do not fit on SCREEN " +
                std::to_string(target.number) + " (" + std::to_string(target.width) + "x" +
                std::to_string(target.height) + ")");
  PackedPictureRequest r;
  r.dialect = picture.dialect;
  r.dosName = *dosName;
  r.screen = target.number;
  r.width = image.picture.width;
  r.height = image.picture.height;
  r.length = image.file.header.length;
  r.x = atX.value_or((target.width - width) / 2);
  r.y = atY.value_or((target.height - height) / 2);
  if (r.x + width > target.width || r.y + height > target.height)
    return BadUsage(call, "at (" + std::to_string(r.x) + ", " + std::to_string(r.y) + ") the " +
                              std::to_string(width) + " x " + std::to_string(height) +
                              " picture would reach past the screen's edge; it fits at x 0 to " +
                              std::to_string(target.width - width) + ", y 0 to " +
                              std::to_string(target.height - height));
  r.colours = image.colours;
  if (const std::optional<int> status = WriteFullScreenMemory(call, file, *image.layout, image.picture, *dosName,
                                                             r.x, r.y, r.colours, picture.dialect))
    return *status;
  const std::string program = PackedPictureProgram(r);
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
  bool example = false, routine = false;
  std::string prefix, lines;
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
      if (!hasValue) return usage("--screen needs a screen: " + ScreenNumbersText());
      int number = 0;
      std::string why;
      if (!ParseScreenNumber(call.args[++i], number, why)) return usage(why);
      screen = number;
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
    } else if (a == "--example") {
      example = true;
    } else if (a == "--routine") {
      routine = true;
    } else if (a == "--prefix") {
      if (!hasValue) return usage("--prefix needs the letters the routine's names begin with");
      prefix = std::string(call.args[++i]);
    } else if (a == "--lines") {
      if (!hasValue) return usage("--lines needs FIRST-LAST");
      lines = std::string(call.args[++i]);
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
  if ((!prefix.empty() || !lines.empty()) && !routine) return usage("--prefix and --lines are for --routine");
  if (routine) {
    if (example || !files.empty() || atX || !givenPalette.empty())
      return usage("--routine takes one file (with --sprite, its masks), --dialect, --screen, --prefix and --lines");
    if (!lines.empty() && !dialect.lineNumbers)
      return usage(std::string(dialect.title) + " numbers no lines: its routine is a SUB");
    if (screen && !dialect.HasScreen(*screen))
      return usage(std::string(dialect.title) + " has no SCREEN " + std::to_string(*screen));
    return WriteRoutine(call, *file, masks, request.dialect, prefix, lines, screen);
  }
  if (example) {
    if (masks || screen.value_or(9) != 9 || !givenPalette.empty())
      return usage("--example draws on SCREEN 9 and takes its sprites' masks after them");
    files.insert(files.begin(), *file);
    return WriteExampleGame(call, files, request.dialect, atX.value_or(-1), atY.value_or(0));
  }
  // The display memory of a full screen of SCREEN 1, 2, 7, 8 or 13 (qvl screen --screen N).
  if (std::string unread; !masks)
    if (const auto bytes = ReadWholeFile(*file, unread); bytes && !ToolboxScreensOfMemory(*bytes).empty()) {
      if (atX) return usage("--at places a picture: a full screen's display memory fills the screen");
      std::vector<std::string> all = {*file};
      all.insert(all.end(), files.begin(), files.end());
      return WriteScreenMemoryBasic(call, all, screen.value_or(0), givenPalette, request.dialect);
    }
  if (screen && !dialect.HasScreen(*screen))
    return usage(std::string(dialect.title) + " has no SCREEN " + std::to_string(*screen) + ": use --screen " +
                 std::to_string(dialect.defaultScreen));
  request.screen = screen.value_or(dialect.defaultScreen);
  if (files.empty())
    if (const std::optional<int> status =
            WriteScreenSheetBasic(call, *file, masks.value_or(""), screen, atX, atY, givenPalette, request.dialect))
      return *status;
  if (files.empty() && !masks) {
    if (const std::optional<int> status = WritePackedProgram(call, *file, screen, atX, atY, givenPalette, request))
      return *status;
    if (const std::optional<int> status = WriteAnimationIfAny(call, *file, request.dialect, request.screen,
                                                             atX.value_or(-1), atY.value_or(0), givenPalette))
      return *status;
  }
  if (files.empty() && masks)
    if (const std::optional<int> status =
            WriteScreenSpriteBasic(call, *file, *masks, screen, atX, atY, givenPalette, request.dialect))
      return *status;
  files.insert(files.begin(), *file);
  if (masks) files.push_back(*masks);
  SpriteBasicRequest several;
  several.dialect = request.dialect;
  several.at = atX.has_value();
  several.x = atX.value_or(0);
  several.y = atY.value_or(0);
  several.screen = request.screen;
  several.screenGiven = screen.has_value();
  if (const std::optional<int> status = WriteProgramOfFiles(call, files, masks, givenPalette, several)) return *status;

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
  const BasicScreen& target = ScreenLayoutNumbered(request.screen)->screen;
  if (image.width > unsigned(target.width) || image.height > unsigned(target.height)) {
    std::string why = std::to_string(image.width) + " x " + std::to_string(image.height) +
                      " pixels do not fit on SCREEN " + std::to_string(target.number) + " (" +
                      std::to_string(target.width) + "x" + std::to_string(target.height) + ")";
    // A screen of the table they fit, which the dialect lacks: the one they were prepared for.
    for (const BasicScreen& s : kBasicScreens)
      if (image.width <= unsigned(s.width) && image.height <= unsigned(s.height) && !dialect.HasScreen(s.number)) {
        if (const std::optional<std::string> prepared =
                PreparedForAnotherScreen(dialect, s.number, "its " + std::to_string(image.height) + " rows"))
          why += ": " + *prepared;
        break;
      }
    return fail(why);
  }
  std::optional<ScreenPalette> palette;
  std::string paletteFile;
  // SCREEN 7 and 8 show the 16 default colours: a palette of SCREEN 9 or 12 is not theirs.
  const bool takesPalette = request.screen == 9 || request.screen == 12;
  if (takesPalette && !FindPalette(*file, givenPalette, palette, paletteFile, error))
    return fail("its palette " + paletteFile + ": " + error);
  std::optional<std::string> prepared;
  if (palette) {
    prepared = PreparedForAnotherScreen(dialect, palette->screen, "its palette " + paletteFile);
    ScreenPalette onScreen;
    if (!PaletteForScreen(*palette, request.screen, onScreen, error))
      return fail(prepared ? *prepared
                           : "its palette " + paletteFile + " is for SCREEN " + std::to_string(palette->screen) +
                                 ": " + error);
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
  if (request.screen == 7 || request.screen == 8) {
    IndexedImage whole;
    if (DecodeGetPutArray(image.array(), whole, error))
      if (const std::optional<int> status =
              WriteFullScreenMemory(call, *file, *ScreenLayoutNumbered(request.screen), whole, *dosName, request.x,
                                    request.y, std::nullopt, request.dialect))
        return *status;
  }
  if (PageLayout layout; PicturePageLayout(request, layout)) {
    std::vector<IndexedImage> pictures;
    if (!PicturesOfArrays(image.array(), 1, 0, pictures, error)) return fail(error);
    if (!WriteBesideFiles(call, fs::path(*file).parent_path(), PageFilesOf(*dosName, layout, pictures)))
      return kExitFileFailed;
  }
  const std::string program = PictureProgram(request);
  std::fwrite(program.data(), 1, program.size(), call.out);
  // Written all the same (its palette's levels are the screen's), but its pixels show taller.
  if (prepared) std::fprintf(call.err, "qvl basic: %s: %s\n", file->c_str(), prepared->c_str());
  return kExitOk;
}

}  // namespace

extern const Command kBasicCommand = {
    "basic", "a BASIC program (QBasic, GW-BASIC or PC-BASIC) that shows an image file", kUsage, RunBasic};
