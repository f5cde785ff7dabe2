// qvl build: from a picture to a program that shows it in one step. The steps are the toolbox's
// own commands run one after the other (prep and make for a picture, sprite, sheet or screen for
// the others, then basic), so that the files are the same bytes as those commands write.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "formats/basic_screens.h"
#include "formats/screen_arrays.h"
#include "formats/screen_memory.h"
#include "formats/terminal_text.h"
#include "toolbox/basic/dialects.h"
#include "toolbox/cli/command_line.h"
#include "toolbox/cli/files.h"
#include "toolbox/cli/output_file.h"
#include "toolbox/commands/commands.h"
#include "toolbox/commands/picture_commands.h"
#include "toolbox/screen_picture.h"
#include "toolbox/sprites/sprites.h"

namespace fs = std::filesystem;

namespace {

const std::string kUsage = std::string(
    "usage: qvl build PICTURE [--dialect qbasic|gwbasic|pcbasic] [--screen N] [--palette ...]\n"
    "                 [--sprite|--sheet WxH|--screen-full] [--name NAME] [--out DIR] [prep options]\n\n"
    "Makes in one step everything a BASIC program needs to show PICTURE, and the program:\n"
    "  a picture:      NAME.BMP (qvl prep), NAME.QVL (qvl make, through the converter), NAME.PAL\n"
    "                  with a palette of its own, NAME.BAS (qvl basic)\n"
    "  --sprite        NAME.QVL and its mask NAMEM.QVL (qvl sprite), NAME.BAS draws it through it\n"
    "  --sheet WxH     NAME.QVL of tiles W x H (qvl sheet), NAME.BAS shows every tile\n"
    "  --screen-full   the whole screen as strips NAME1.QVL, NAME2.QVL, ... (qvl screen); on\n"
    "                  SCREEN 1, 2 and 13 as its display memory NAME.SCR, on 7 and 8 as its planes\n"
    "                  NAME.PL0 to NAME.PL3 (qvl screen --screen N), BLOADed by the program\n"
    "Then prints the one command that runs the program.\n\n"
    "Options:\n"
    "  --dialect D          the BASIC the program is for: pcbasic (the default), gwbasic or qbasic\n"
    "  --screen N           the screen; by default the dialect's (SCREEN 9 for PC-BASIC and\n"
    "                       GW-BASIC, which have no SCREEN 12; SCREEN 12 for QBasic); a picture\n"
    "                       for SCREEN 1, 2, 7, 8 or 13 is NAME.QVL (and NAME.PAL for 1 and 13)\n"
    "                       of qvl prep --screen N, without the converter; so are its sprite\n"
    "                       (qvl sprite --screen N) and its sheet (qvl sheet --screen N)\n"
    "  --name NAME          the DOS name of the files (default: made from PICTURE's name: its\n"
    "                       letters and digits, upper case, at most 8, or 7 where a file adds one)\n"
    "  --out DIR            where the files go (default: the current folder); the program opens\n"
    "                       them from the folder it runs in\n"
    "  --palette, --dither, --fit, --size, --colours, --transparent and the other prep options\n"
    "                       go to the step that prepares the picture (qvl help prep)\n"
    "Every file named is replaced. Exit status 0 when all is made, 1 when a step failed, 2 for\n"
    "bad usage.\n");

enum class Kind { Picture, Sprite, Sheet, FullScreen };

// One step: another command run with these words, its report on standard output kept when
// `keepOut` (else only shown when the step fails).
int RunStep(const CommandCall& call, const Command& command, const std::vector<std::string>& words, bool keepOut,
            std::string* captured = nullptr) {
  const std::vector<std::string_view> args(words.begin(), words.end());
  char* text = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  if (!out) return FileFailed(call, "", "no memory for the report of qvl " + std::string(command.name));
  const int status = command.run(CommandCall{args, call.host, out, call.err, command});
  std::fclose(out);
  const std::string report(text, size);
  std::free(text);
  if (captured) *captured = report;
  if (keepOut || status != kExitOk) std::fwrite(report.data(), 1, report.size(), call.out);
  return status;
}

// The lines of a report but those that start with `prefix` (qvl make's summary of the one file,
// qvl screen's advice on the program that build writes itself).
std::string WithoutLines(const std::string& report, std::string_view prefix) {
  std::string kept;
  for (size_t at = 0, end; at < report.size(); at = end + 1) {
    end = report.find('\n', at);
    if (end == std::string::npos) end = report.size();
    const std::string_view line = std::string_view(report).substr(at, end - at);
    if (!line.starts_with(prefix)) (kept += line) += '\n';
  }
  return kept;
}

int RunBuild(const CommandCall& call) {
  std::vector<std::string> passed;  // prep's and the palette's options, as given
  std::optional<std::string> picture, name;
  const Dialect* dialect = DialectNamed("pcbasic");
  std::optional<int> screen;
  Kind kind = Kind::Picture;
  std::string tile;
  fs::path outDir = ".";
  const auto usage = [&](const std::string& why) { return BadUsage(call, why); };
  for (size_t i = 0; i < call.args.size();) {
    // A screen the converter does not write: prep writes its image file itself.
    if (const OptionWord word = SplitOptionWord(call.args[i]); word.name == "--screen") {
      const bool valueGiven = word.inlineValue || i + 1 < call.args.size();
      const std::optional<long> n =
          valueGiven ? ParseNumber(word.inlineValue ? word.value : call.args[i + 1], 0, 99) : std::nullopt;
      if (n && ToolboxWritesScreen(int(*n))) {
        screen = int(*n);
        i += word.inlineValue ? 1 : 2;
        continue;
      }
    }
    // The options the preparing step takes are checked here as it will check them.
    const size_t start = i;
    PaletteOption palette;
    CommonOptions common;
    std::string error;
    OptionParse shared = ParsePaletteOption(call.args, i, palette, error);
    if (shared == OptionParse::NotMine) shared = ParsePrepOption(call.args, i, common.prep, error);
    if (shared == OptionParse::Bad) return usage(error);
    if (shared == OptionParse::Taken) {
      const OptionWord word = SplitOptionWord(call.args[start]);
      if (word.name == "--screen") screen = common.prep.screen;
      else passed.insert(passed.end(), call.args.begin() + ptrdiff_t(start), call.args.begin() + ptrdiff_t(i));
      continue;
    }
    const std::string_view a = call.args[i++];
    const bool hasValue = i < call.args.size();
    if (a == "--dialect") {
      if (!hasValue) return usage("--dialect needs " + DialectOptions());
      dialect = DialectNamed(call.args[i]);
      if (!dialect) return usage("--dialect takes " + DialectOptions() + ", not '" + std::string(call.args[i]) + "'");
      ++i;
    } else if (a == "--cga-palette" || a == "--background") {
      // SCREEN 1's own choices, for prep to check.
      if (!hasValue) return usage(std::string(a) + " needs a number");
      passed.insert(passed.end(), {std::string(a), std::string(call.args[i++])});
    } else if (a == "--sprite") {
      kind = Kind::Sprite;
    } else if (a == "--screen-full") {
      kind = Kind::FullScreen;
    } else if (a == "--sheet") {
      uint32_t w = 0, h = 0;
      if (!hasValue || !ParseSize(call.args[i], w, h)) return usage("--sheet needs the tile's size WxH, such as 16x16");
      kind = Kind::Sheet;
      tile = std::string(call.args[i++]);
    } else if (a == "--name") {
      if (!hasValue) return usage("--name needs a DOS name, such as LOGO");
      name = std::string(call.args[i++]);
    } else if (a == "--out") {
      if (!hasValue) return usage("--out needs a folder");
      outDir = fs::path(call.args[i++]);
      std::error_code ec;
      if (!fs::is_directory(outDir, ec)) return usage("--out: no folder " + outDir.string());
    } else if (a.size() > 1 && a[0] == '-') {
      return usage("unknown option '" + std::string(a) + "'");
    } else if (picture) {
      return usage("give one picture");
    } else {
      picture = std::string(a);
    }
  }
  if (!picture) return usage("no picture named");
  const int shown = screen.value_or(dialect->defaultScreen);
  const bool toolboxScreen = ToolboxWritesScreen(shown);
  if (!dialect->HasScreen(shown)) {
    const ScreenLayout* target = ScreenLayoutNumbered(shown);
    return usage(target ? NoSuchScreen(target->screen)
                        : std::string(dialect->title) + " has no SCREEN " + std::to_string(shown));
  }

  // The mask's file and the strips add a letter or a digit to the name.
  const size_t longest = kind == Kind::Sprite || kind == Kind::FullScreen ? 7 : 8;
  std::string dos;
  if (name) {
    const std::optional<std::string> checked = DosFileName(*name + ".QVL");
    if (!checked || name->size() > longest || name->find('.') != std::string::npos)
      return usage("--name " + *name + ": give at most " + std::to_string(longest) +
                   " letters or digits, no extension: e.g. " +
                   SuggestedDosName(*name, "").substr(0, longest));
    dos = checked->substr(0, checked->size() - 4);
  } else {
    dos = SuggestedDosName(fs::path(*picture).filename().string(), "").substr(0, longest);
  }
  const auto in = [&](const std::string& file) { return (outDir / file).string(); };
  const std::string screenWord = std::to_string(shown);
  std::fprintf(call.out, "%s: the files are called %s (a DOS name)\n", TerminalText(*picture).c_str(), dos.c_str());

  std::vector<std::string> made;  // the image files, for qvl basic
  std::vector<std::string> basicWords;
  std::string report;
  int status = kExitOk;
  switch (kind) {
    case Kind::Picture: {
      if (toolboxScreen) {
        std::vector<std::string> prep = {*picture, in(dos + ".QVL"), "--screen", screenWord};
        prep.insert(prep.end(), passed.begin(), passed.end());
        if ((status = RunStep(call, kPrepCommand, prep, true)) != kExitOk) return status;
        basicWords = {in(dos + ".QVL")};
        break;
      }
      std::vector<std::string> prep = {*picture, in(dos + ".BMP"), "--screen", screenWord};
      prep.insert(prep.end(), passed.begin(), passed.end());
      if ((status = RunStep(call, kPrepCommand, prep, true)) != kExitOk) return status;
      status = RunStep(call, kMakeCommand, {in(dos + ".BMP"), "-j", "1"}, false, &report);
      if (status != kExitOk) return status;
      std::fputs(WithoutLines(report, "qvl make: ").c_str(), call.out);
      basicWords = {in(dos + ".QVL")};
      break;
    }
    case Kind::Sprite: {
      std::vector<std::string> sprite = {*picture, in(dos + ".QVL"), in(dos + "M.QVL"), "--screen", screenWord};
      sprite.insert(sprite.end(), passed.begin(), passed.end());
      if ((status = RunStep(call, kSpriteCommand, sprite, true)) != kExitOk) return status;
      basicWords = {in(dos + ".QVL"), "--sprite", in(dos + "M.QVL")};
      break;
    }
    case Kind::Sheet: {
      std::vector<std::string> sheet = {*picture, in(dos + ".QVL"), "--tile", tile, "--screen", screenWord};
      sheet.insert(sheet.end(), passed.begin(), passed.end());
      if ((status = RunStep(call, kSheetCommand, sheet, true)) != kExitOk) return status;
      basicWords = {in(dos + ".QVL")};
      break;
    }
    case Kind::FullScreen: {
      std::vector<std::string> full = {*picture, in(dos), "--screen", screenWord};
      full.insert(full.end(), passed.begin(), passed.end());
      if ((status = RunStep(call, kScreenCommand, full, false, &report)) != kExitOk) return status;
      std::fputs(WithoutLines(report, "qvl basic ").c_str(), call.out);
      if (toolboxScreen) {
        // The screen's display memory, the fastest load in every dialect (qvl screen --screen N).
        const ScreenLayout& layout = *ScreenLayoutNumbered(shown);
        if (ScreenMemoryFiles(layout) == 1) basicWords.push_back(in(dos + ".SCR"));
        for (int p = 0; ScreenMemoryFiles(layout) > 1 && p < ScreenMemoryFiles(layout); ++p)
          basicWords.push_back(in(dos + ".PL" + std::to_string(p)));
        break;
      }
      const BasicScreen* target = ScreenNumbered(shown);
      const IndexedImage whole{uint32_t(target->width), uint32_t(target->height),
                               std::vector<uint8_t>(size_t(target->width) * size_t(target->height), 0)};
      const size_t strips = CutStrips(whole, kStripBytes).size();
      for (size_t k = 1; k <= strips; ++k) basicWords.push_back(in(dos + std::to_string(k) + ".QVL"));
      break;
    }
  }

  basicWords.insert(basicWords.end(), {"--dialect", std::string(dialect->option), "--screen", screenWord});
  std::string program;
  if ((status = RunStep(call, kBasicCommand, basicWords, false, &program)) != kExitOk) return status;
  const std::string bas = in(dos + ".BAS");
  std::string reason;
  const std::vector<uint8_t> bytes(program.begin(), program.end());
  if (!SaveOutput(bas, bytes, OutputRules{".BAS", "a BASIC program", false, true}, reason))
    return FileFailed(call, bas, reason);
  std::fprintf(call.out, "%s: the %s program\n", TerminalText(bas).c_str(), std::string(dialect->title).c_str());

  const std::string folder = outDir == fs::path(".") ? std::string() : "cd " + TerminalText(outDir.string()) + " && ";
  const std::string file = dos + ".BAS";
  std::string run;
  switch (dialect->id) {
    case BasicDialect::PcBasic: run = folder + "pcbasic " + file; break;
    case BasicDialect::GwBasic: run = "in DOS, in the folder of the files: GWBASIC " + file; break;
    case BasicDialect::QBasic: run = "in DOS, in the folder of the files: QBASIC /RUN " + file; break;
  }
  std::fprintf(call.out, "run it: %s\n", run.c_str());
  return kExitOk;
}

}  // namespace

extern const Command kBuildCommand = {"build", "from a picture to a BASIC program that shows it, in one step", kUsage,
                                      RunBuild};
