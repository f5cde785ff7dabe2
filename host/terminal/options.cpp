#include "host/terminal/options.h"

#include <charconv>
#include <string_view>

namespace {

bool ParseNumber(std::string_view text, int low, int high, int& value) {
  int parsed = 0;
  const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (fault != std::errc() || end != text.data() + text.size() || parsed < low || parsed > high) return false;
  value = parsed;
  return true;
}

}  // namespace

bool ParseOptions(int argc, const char* const* argv, Options& options, std::string& error) {
  int i = 1;
  for (; i < argc; ++i) {
    std::string_view word = argv[i];
    if (word == "--") {
      ++i;
      break;
    }
    // -h is the one short option; any other word with a single dash is a name.
    if (word == "-h") {
      options.help = true;
      continue;
    }
    if (word.size() < 3 || word.substr(0, 2) != "--") break;  // the name: the options are over
    std::string_view name = word, inlineValue;
    bool hasInlineValue = false;
    if (const size_t equals = word.find('='); equals != std::string_view::npos) {
      name = word.substr(0, equals);
      inlineValue = word.substr(equals + 1);
      hasInlineValue = true;
    }
    const auto flag = [&](bool& target) {
      if (hasInlineValue) {
        error = "option " + std::string(name) + " takes no value";
        return false;
      }
      target = true;
      return true;
    };
    const auto value = [&](std::string& target) {
      if (hasInlineValue) {
        target = inlineValue;
        return true;
      }
      if (i + 1 >= argc) {
        error = "option " + std::string(name) + " needs a value";
        return false;
      }
      target = argv[++i];
      return true;
    };
    const auto number = [&](int low, int high, int& target) {
      std::string text;
      if (!value(text)) return false;
      if (!ParseNumber(text, low, high, target)) {
        error = "option " + std::string(name) + " needs a number from " + std::to_string(low) + " to " +
                std::to_string(high) + ", not '" + text + "'";
        return false;
      }
      return true;
    };
    bool ok;
    if (name == "--adapter") ok = value(options.adapter);
    else if (name == "--headless") ok = flag(options.headless);
    else if (name == "--snap-dir") ok = value(options.snapFolder);
    else if (name == "--keys") ok = value(options.keys);
    else if (name == "--type-ahead") ok = value(options.typeAhead);
    else if (name == "--drive") ok = value(options.driveFolder);
    else if (name == "--scale") ok = number(1, 8, options.scale);
    else if (name == "--key-delay") ok = number(0, 600000, options.keyDelayMs);
    else if (name == "--help") ok = flag(options.help);
    else if (name == "--version") ok = flag(options.version);
    else {
      error = "unknown option " + std::string(name);
      ok = false;
    }
    if (!ok) return false;
  }
  std::string line;
  for (const int first = i; i < argc; ++i) {
    if (i > first) line += ' ';
    line += argv[i];
  }
  options.commandLine = line;
  return true;
}

std::string UsageText(const std::string& adapters, const std::string& keyNames) {
  return "Usage: quorvel [options] [--] [filename]\n"
         "Converts the 16-colour bitmap FILENAME.BMP on drive C: into the image file FILENAME.QVL.\n"
         "The words after the options, joined by blanks, are the program's command line.\n"
         "\n"
         "Options:\n"
         "  --adapter KIND     the PC's display adapter (default vga): " + adapters + "\n"
         "  --headless         no window: the screen in memory only, virtual time\n"
         "  --snap-dir DIR     screenshots DIR/0001.png, ... each time the program waits for input\n"
         "                     and when it leaves the graphics mode\n"
         "  --keys TEXT        keys pressed one at a time whenever the program waits for input;\n"
         "                     headless, a wait with no time limit after the last key ends the run\n"
         "                     with exit code 3\n"
         "  --type-ahead TEXT  keys put into the keyboard buffer before the program starts\n"
         "  --drive DIR        the folder that is drive C: (default: the current folder)\n"
         "  --scale N          the window's first size, N times 640x480 (default 1)\n"
         "  --key-delay MS     in a window, each scripted key waits MS milliseconds (default 0)\n"
         "  --help, -h         this text\n"
         "  --version          the program's version\n"
         "  --                 ends the options\n"
         "\n"
         "Keys: characters type themselves; {{ is a brace; names: " + keyNames + "\n"
         "Exit codes: 0 normal end, 255 fatal error, 2 bad options, 3 key script ended.\n";
}
