#include "toolbox/commands/dispatcher.h"

#include "formats/terminal_text.h"
#include "toolbox/cli/command_line.h"
#include "toolbox/commands/commands.h"

namespace {

constexpr const Command* kCommands[] = {&kPrepCommand,  &kMakeCommand,   &kInfoCommand,  &kPngCommand,
                                        &kBasicCommand, &kSpriteCommand, &kSheetCommand, &kScreenCommand};

void PrintOverview(std::FILE* to) {
  std::fputs("usage: qvl COMMAND [ARGS...]\n"
             "       qvl COMMAND --help\n\n"
             "Commands:\n",
             to);
  for (const Command* c : kCommands)
    std::fprintf(to, "  %-8.*s %.*s\n", int(c->name.size()), c->name.data(), int(c->summary.size()),
                 c->summary.data());
}

bool WantsHelp(std::span<const std::string_view> args) {
  for (std::string_view a : args)
    if (a == "--help" || a == "-h") return true;
  return false;
}

}  // namespace

std::span<const Command* const> Commands() { return kCommands; }

int RunQvl(std::span<const std::string_view> args, const ToolboxHost& host, std::FILE* out, std::FILE* err) {
  if (args.empty()) {
    PrintOverview(err);
    return kExitBadUsage;
  }
  if (args[0] == "--help" || args[0] == "-h") {
    PrintOverview(out);
    return kExitOk;
  }
  for (const Command* c : kCommands) {
    if (c->name != args[0]) continue;
    const auto rest = args.subspan(1);
    if (WantsHelp(rest)) {
      std::fwrite(c->usage.data(), 1, c->usage.size(), out);
      return kExitOk;
    }
    return c->run(CommandCall{rest, host, out, err, *c});
  }
  std::fprintf(err, "qvl: unknown command '%s'\n\n", TerminalText(args[0]).c_str());
  PrintOverview(err);
  return kExitBadUsage;
}
