#include "toolbox/commands/command.h"

#include <string>

#include "formats/terminal_text.h"
#include "toolbox/cli/command_line.h"

std::string UsageLine(std::string_view usage) {
  std::string line;
  for (bool first = true; !usage.empty(); first = false) {
    const size_t end = usage.find('\n');
    std::string_view text = usage.substr(0, end);
    usage = end == std::string_view::npos ? std::string_view{} : usage.substr(end + 1);
    const size_t start = text.find_first_not_of(' ');
    if (!first && (start == 0 || start == std::string_view::npos || text[start] != '[')) break;
    if (!first) {
      text.remove_prefix(start);
      line += ' ';
    }
    line += text;
  }
  return line;
}

int BadUsage(const CommandCall& call, std::string_view problem) {
  const std::string name(call.command.name);
  std::fprintf(call.err, "qvl %s: %s\n%s  (qvl help %s tells more)\n", name.c_str(), TerminalText(problem).c_str(),
               UsageLine(call.command.usage).c_str(), name.c_str());
  return kExitBadUsage;
}

int FileFailed(const CommandCall& call, std::string_view file, std::string_view reason) {
  const std::string name(call.command.name);
  if (file.empty())
    std::fprintf(call.err, "qvl %s: %s\n", name.c_str(), TerminalText(reason).c_str());
  else
    std::fprintf(call.err, "qvl %s: %s: %s\n", name.c_str(), TerminalText(file).c_str(), TerminalText(reason).c_str());
  return kExitFileFailed;
}
