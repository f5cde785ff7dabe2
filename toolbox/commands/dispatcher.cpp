#include "toolbox/commands/command.h"

#include "toolbox/commands/commands.h"
#include "toolbox/cli/files.h"

#include <string>
#include <vector>

#include "toolbox/commands/prep.h"
#include "toolbox/commands/sprite.h"

namespace {

void PrintOverview(std::FILE* to) {
  std::fputs("usage: qvl COMMAND [ARGS...]\n"
             "       qvl COMMAND --help\n\n"
             "Commands:\n",
             to);
  for (const QvlCommand& c : QvlCommands())
    std::fprintf(to, "  %-8.*s %.*s\n", int(c.name.size()), c.name.data(), int(c.summary.size()),
                 c.summary.data());
}

bool WantsHelp(std::span<const std::string_view> args) {
  for (std::string_view a : args)
    if (a == "--help" || a == "-h") return true;
  return false;
}

}  // namespace

std::span<const QvlCommand> QvlCommands() {
  static const std::vector<QvlCommand> kCommands = {
      {"prep", kPrepSummary, kPrepUsage, RunPrepCommand},
      {"make", "bitmaps into image files, exactly as the converter makes them", kMakeUsage, RunMake},
      {"info", "what an image file holds: header, size, DIM line, the screens it fits", kInfoUsage, RunInfo},
      {"png", "an image file's picture as an indexed PNG", kPngUsage, RunPng},
      {"basic", "a BASIC program (QBasic, GW-BASIC or PC-BASIC) that shows an image file", kBasicUsage, RunBasic},
      {"sprite", kSpriteSummary, kSpriteUsage, RunSpriteCommand},
      {"sheet", kSheetSummary, kSheetUsage, RunSheetCommand},
      {"screen", kScreenSummary, kScreenUsage, RunScreenCommand},
  };
  return kCommands;
}

int RunQvl(std::span<const std::string_view> args, const ToolboxHost& host, std::FILE* out, std::FILE* err) {
  if (args.empty()) {
    PrintOverview(err);
    return kQvlBadUsage;
  }
  if (args[0] == "--help" || args[0] == "-h") {
    PrintOverview(out);
    return kQvlOk;
  }
  for (const QvlCommand& c : QvlCommands()) {
    if (c.name != args[0]) continue;
    const auto rest = args.subspan(1);
    if (WantsHelp(rest)) {
      std::fwrite(c.usage.data(), 1, c.usage.size(), out);
      return kQvlOk;
    }
    return c.run(QvlCall{rest, host, out, err});
  }
  std::fprintf(err, "qvl: unknown command '%s'\n\n", Printable(args[0]).c_str());
  PrintOverview(err);
  return kQvlBadUsage;
}
