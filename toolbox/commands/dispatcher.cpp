#include "toolbox/commands/dispatcher.h"

#include "formats/terminal_text.h"
#include "toolbox/cli/command_line.h"
#include "toolbox/commands/commands.h"

namespace {

constexpr const Command* kCommands[] = {&kBuildCommand, &kPrepCommand,   &kMakeCommand,  &kInfoCommand,  &kPngCommand,
                                        &kBasicCommand, &kSpriteCommand, &kSheetCommand, &kScreenCommand};

void PrintOverview(std::FILE* to) {
  std::fputs("usage: qvl COMMAND [ARGS...]\n"
             "       qvl help [COMMAND]   (or qvl COMMAND --help)\n"
             "       qvl --version\n\n"
             "Commands:\n",
             to);
  for (const Command* c : kCommands)
    std::fprintf(to, "  %-8.*s %.*s\n", int(c->name.size()), c->name.data(), int(c->summary.size()),
                 c->summary.data());
}

const Command* FindCommand(std::string_view name) {
  for (const Command* c : kCommands)
    if (c->name == name) return c;
  return nullptr;
}

// An unknown command in two lines: what was typed, and the names to choose from.
int UnknownCommand(std::string_view name, std::FILE* err) {
  std::string names;
  for (const Command* c : kCommands) names += (names.empty() ? "" : ", ") + std::string(c->name);
  std::fprintf(err, "qvl: unknown command '%s'\ncommands: %s (qvl help tells more)\n", TerminalText(name).c_str(),
               names.c_str());
  return kExitBadUsage;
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
  if (args[0] == "--version") {
    std::fputs("qvl " QUORVEL_VERSION "\n", out);
    return kExitOk;
  }
  if (args[0] == "--help" || args[0] == "-h" || (args[0] == "help" && (args.size() == 1 || args[1] == "help"))) {
    PrintOverview(out);
    return kExitOk;
  }
  if (args[0] == "help") {
    if (args.size() > 2) {
      std::fputs("qvl help: name one command (qvl help lists them)\n", err);
      return kExitBadUsage;
    }
    const Command* c = FindCommand(args[1]);
    if (!c) return UnknownCommand(args[1], err);
    std::fwrite(c->usage.data(), 1, c->usage.size(), out);
    return kExitOk;
  }
  const Command* c = FindCommand(args[0]);
  if (!c) return UnknownCommand(args[0], err);
  const auto rest = args.subspan(1);
  if (WantsHelp(rest)) {
    std::fwrite(c->usage.data(), 1, c->usage.size(), out);
    return kExitOk;
  }
  return c->run(CommandCall{rest, host, out, err, *c});
}
