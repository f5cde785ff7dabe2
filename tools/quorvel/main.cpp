// The quorvel program: the options, the machine it runs on, the host screen (a window where
// there is a display, headless otherwise), then the converter until it ends.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>
#include <string>
#include <vector>

#include "app/program.h"
#include "formats/terminal_text.h"
#include "host/display/headless_host.h"
#include "host/display/window_host.h"
#include "host/terminal/console_io.h"
#include "host/terminal/key_script.h"
#include "host/terminal/options.h"
#include "services/pc/files.h"
#include "services/pc/keyboard.h"
#include "services/pc/machine.h"
#include "services/pc/platform.h"
#include "services/runtime/console.h"
#include "services/runtime/power_on.h"
#include "services/runtime/program_end.h"

namespace {

constexpr int kBadOptionsExitCode = 2;
constexpr const char* kNoMemoryToStart = "quorvel: not enough memory to start\n";
constexpr int kFatalErrorExitCode = 255;

// Memory held back from the start and given back when an allocation fails: the failure can
// then always be thrown (the exception itself needs memory), and the error report that
// follows has the little it needs.
constexpr size_t kReserveBytes = 256 * 1024;
void* gReserve = nullptr;

void GiveBackTheReserve() {
  std::free(gReserve);
  gReserve = nullptr;
  std::set_new_handler(nullptr);  // further failures throw at once
  throw std::bad_alloc();
}

std::string AdapterNames() {
  std::string names;
  for (const MachineProfile* m = Machines(); m->name; ++m) {
    if (!names.empty()) names += ", ";
    names += m->name;
  }
  return names;
}

// `why` may quote the command line: it is written as harmless terminal text.
int Refuse(const std::string& why) {
  std::fprintf(stderr, "quorvel: %s\n\n%s", TerminalText(why).c_str(),
               UsageText(AdapterNames(), KeyNamesText()).c_str());
  return kBadOptionsExitCode;
}

// The host the run shows itself on: the window unless headless was asked for or no window
// can be opened.
std::unique_ptr<Host> OpenHost(const Options& options, std::vector<KeyEvent> script) {
  if (!options.headless) {
    std::string error;
    if (auto window = OpenWindowHost(options.scale, error)) {
      window->script = std::move(script);
      window->keyDelayMs = options.keyDelayMs;
      window->snapshots.folder = options.snapFolder;
      return window;
    }
    std::fprintf(stderr, "quorvel: no window (%s): running headless\n", TerminalText(error).c_str());
  }
  auto headless = std::make_unique<HeadlessHost>();
  headless->script = std::move(script);
  headless->snapshots.folder = options.snapFolder;
  return headless;
}

// The folders the options name: drive C: must be an existing folder (a mistyped --drive is
// refused before the program starts, not reported as a DOS error); the screenshot folder is
// made when it is missing.
bool CheckFolders(const Options& options, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!options.driveFolder.empty() && !fs::is_directory(options.driveFolder, ec)) {
    error = "--drive: no folder " + options.driveFolder;
    return false;
  }
  if (!options.snapFolder.empty()) {
    fs::create_directories(options.snapFolder, ec);
    if (!fs::is_directory(options.snapFolder, ec)) {
      error = "--snap-dir: cannot make the folder " + options.snapFolder;
      return false;
    }
  }
  return true;
}

// The options, the folders, the host and the machine: everything before the converter starts.
// Returns kStarted when the converter can run, otherwise the exit code.
constexpr int kStarted = -1;
int Prepare(int argc, char** argv, std::unique_ptr<Host>& host) {
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, options, error)) return Refuse(error);
  if (options.help) {
    std::fputs(UsageText(AdapterNames(), KeyNamesText()).c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::fputs("quorvel " QUORVEL_VERSION "\n", stdout);
    return 0;
  }
  const MachineProfile* machine = FindMachine(options.adapter);
  if (!machine) return Refuse("unknown adapter '" + options.adapter + "'");
  std::vector<KeyEvent> script, typeAhead;
  if (!ParseKeyScript(options.keys, script, error)) return Refuse("--keys: " + error);
  if (!ParseKeyScript(options.typeAhead, typeAhead, error)) return Refuse("--type-ahead: " + error);
  if (!CheckFolders(options, error)) return Refuse(error);

  host = OpenHost(options, std::move(script));
  gHost = host.get();
  PowerOn(*machine);
  for (const KeyEvent& key : typeAhead) KeyboardEvent(key);
  if (!options.driveFolder.empty()) SetDriveFolder(options.driveFolder);
  SetCommandLine(options.commandLine);
  return kStarted;
}

// The converter until it ends; a lack of host memory anywhere in it is the program's error 7.
// The report runs outside the handler of the first failure, so that a second one (the
// report's own screenshot, say) ends the run with the report's exit code instead of aborting.
int RunToTheEnd() {
  try {
    RunConverter();
    return 0;
  } catch (const ProgramEnd& end) {
    return end.exitCode;
  } catch (const std::bad_alloc&) {
  }
  try {
    FatalError(ErrorCode::OutOfMemory);
  } catch (const ProgramEnd& end) {
    return end.exitCode;
  } catch (const std::bad_alloc&) {
    CloseAllFiles();
  }
  return kFatalErrorExitCode;
}

}  // namespace

int main(int argc, char** argv) {
  if (!ReopenClosedStandardStreams()) {
    std::fputs("quorvel: a standard stream is closed and /dev/null cannot be opened in its place\n", stderr);
    return kBadOptionsExitCode;
  }
  gReserve = std::malloc(kReserveBytes);
  if (!gReserve) {
    std::fputs(kNoMemoryToStart, stderr);
    return kBadOptionsExitCode;
  }
  std::set_new_handler(GiveBackTheReserve);
  std::unique_ptr<Host> host;
  int exitCode;
  try {
    exitCode = Prepare(argc, argv, host);
  } catch (const std::bad_alloc&) {
    std::fputs(kNoMemoryToStart, stderr);
    return kBadOptionsExitCode;
  }
  if (exitCode != kStarted) return exitCode;

  exitCode = RunToTheEnd();
  std::fflush(stdout);
  static QuietHost quiet;
  gHost = &quiet;
  host.reset();
  return exitCode;
}
