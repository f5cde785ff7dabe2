// The page's program: the converter, live on the page's canvas or run for the toolbox, and the
// toolbox's commands, over emscripten's in-memory files. The page (web/page.js) calls these
// functions; nothing runs at the start.
#include <emscripten.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/converter_state.h"
#include "app/program.h"
#include "draw/detect_display.h"
#include "host/display/headless_host.h"
#include "host/png/png_writer.h"
#include "host/terminal/key_script.h"
#include "host/terminal/options.h"
#include "host/web/page_host.h"
#include "services/pc/files.h"
#include "services/pc/machine.h"
#include "services/pc/platform.h"
#include "services/runtime/console.h"
#include "services/runtime/power_on.h"
#include "services/runtime/program_end.h"
#include "toolbox/commands/dispatcher.h"
#include "toolbox/picture.h"
#include "toolbox/picture_frames.h"

namespace {

constexpr int kFatalErrorExitCode = 255;
constexpr int kBadOptionsExitCode = 2;
// Where the toolbox finds the converter: the page's own, run in this program (the file is a
// marker, since the toolbox looks for the program before it runs it).
constexpr const char* kConverterPath = "/bin/quorvel";

LiveHost gLive;
bool gLiveRuns = false;

// The converter until it ends; a lack of memory anywhere in it is the program's error 7, as in
// the native program.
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

// The machine switched on for a run, with the converter's own start state: the page runs the
// converter many times in one program, where the native one runs it once.
void SwitchOn(const MachineProfile& machine, const std::string& drive, const std::string& commandLine) {
  PowerOn(machine);
  ResetDisplayDetection();
  ResetConverterState();
  if (!drive.empty()) SetDriveFolder(drive);
  SetCommandLine(commandLine);
}

// Standard output or error sent to a file for a while, and back.
class Redirected {
 public:
  Redirected(int descriptor, const char* file) : descriptor_(descriptor) {
    std::fflush(nullptr);
    saved_ = dup(descriptor);
    const int to = open(file, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (to >= 0) {
      dup2(to, descriptor);
      close(to);
    }
  }
  ~Redirected() {
    std::fflush(nullptr);
    if (saved_ >= 0) {
      dup2(saved_, descriptor_);
      close(saved_);
    }
  }
  Redirected(const Redirected&) = delete;
  Redirected& operator=(const Redirected&) = delete;

 private:
  int descriptor_, saved_ = -1;
};

std::string WholeFile(const char* name) {
  std::string text;
  if (FILE* in = std::fopen(name, "rb")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) text.append(buffer, n);
    std::fclose(in);
  }
  return text;
}

// The toolbox's run of the converter (qvl make's): the converter's own command line, headless,
// in this program; its outputs caught as a child's would be. There is no clock to stop it by:
// headless, it ends when its key script does.
ToolboxRun RunConverterHere(const std::vector<std::string>& argv, int) {
  ToolboxRun run;
  std::vector<const char*> words;
  for (const std::string& word : argv) words.push_back(word.c_str());
  Options options;
  std::vector<KeyEvent> script;
  const MachineProfile* machine = nullptr;
  if (!ParseOptions(int(words.size()), words.data(), options, run.error) || !options.headless ||
      !(machine = FindMachine(options.adapter)) || !ParseKeyScript(options.keys, script, run.error)) {
    if (run.error.empty()) run.error = "the page runs the converter headless only, on a known adapter";
    return run;
  }
  run.started = true;
  HeadlessHost headless;
  headless.script = std::move(script);
  {
    const Redirected out(STDOUT_FILENO, "/tmp/converter.out"), err(STDERR_FILENO, "/tmp/converter.err");
    gHost = &headless;
    SwitchOn(*machine, options.driveFolder, options.commandLine);
    run.exitCode = RunToTheEnd();
    static QuietHost quiet;
    gHost = &quiet;
  }
  run.out = WholeFile("/tmp/converter.out");
  run.err = WholeFile("/tmp/converter.err");
  return run;
}

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at <= text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    lines.emplace_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

}  // namespace

extern "C" {

// `qvl ARGS...`, the arguments one a line; what it writes goes to /tmp/qvl.out and /tmp/qvl.err.
// Refused (-1) while the live converter runs: both use the one emulated PC.
EMSCRIPTEN_KEEPALIVE int quorvel_page_qvl(const char* argumentLines) {
  if (gLiveRuns) return -1;
  ToolboxHost host;
  host.encodeIndexedPng = [](int width, int height, const uint8_t* pixels, const Rgb* palette, int paletteSize,
                             std::vector<uint8_t>& png, std::string& error) {
    return EncodeIndexedPng(width, height, pixels, palette, paletteSize, png, error);
  };
  host.runProgram = RunConverterHere;
  host.converterPath = kConverterPath;
  const std::vector<std::string> lines = Lines(argumentLines);
  std::vector<std::string_view> args(lines.begin(), lines.end());
  if (!args.empty() && args.back().empty()) args.pop_back();
  FILE* out = std::fopen("/tmp/qvl.out", "wb");
  FILE* err = std::fopen("/tmp/qvl.err", "wb");
  if (!out || !err) return kBadOptionsExitCode;
  int status = kFatalErrorExitCode;
  try {
    status = RunQvl(args, host, out, err);
  } catch (const std::bad_alloc&) {
    std::fputs("qvl: not enough memory\n", err);
  } catch (const std::exception& failure) {
    // The native program would end here; the page goes on, with the reason.
    std::fprintf(err, "qvl: %s\n", failure.what());
  }
  std::fclose(out);
  std::fclose(err);
  return status;
}

// The converter live on the canvas: ADAPTER, the drive's folder and the DOS command line. Returns
// the exit code when the program ends (the page's keys, or quorvel_page_stop).
EMSCRIPTEN_KEEPALIVE int quorvel_page_live(const char* adapter, const char* drive, const char* commandLine) {
  const MachineProfile* machine = FindMachine(adapter);
  if (!machine || gLiveRuns) return kBadOptionsExitCode;
  gLiveRuns = true;
  gLive.Begin();
  gHost = &gLive;
  SwitchOn(*machine, drive, commandLine);
  const int exitCode = RunToTheEnd();
  gLive.Present();
  static QuietHost quiet;
  gHost = &quiet;
  gLiveRuns = false;
  return exitCode;
}

// Keys typed on the page for the live converter, as a key script ({Enter}, {Esc}, characters).
// 0 when taken, 1 for a script that names no key (the reason on standard error).
EMSCRIPTEN_KEEPALIVE int quorvel_page_key(const char* script) {
  std::vector<KeyEvent> keys;
  std::string error;
  if (!ParseKeyScript(script, keys, error)) {
    std::fprintf(stderr, "quorvel: %s\n", error.c_str());
    return 1;
  }
  if (gLiveRuns) gLive.keys.insert(gLive.keys.end(), keys.begin(), keys.end());
  return 0;
}

// Ends the live converter at its next wait.
EMSCRIPTEN_KEEPALIVE void quorvel_page_stop() { gLive.stopAsked = true; }

// The largest picture the toolbox reads, for the page to refuse a larger one before the browser
// decodes it.
EMSCRIPTEN_KEEPALIVE double quorvel_page_largest_picture_pixels() { return double(kLargestPicturePixels); }
EMSCRIPTEN_KEEPALIVE double quorvel_page_longest_picture_side() { return double(kLongestPictureSide); }
// The most frames, and pixels of all frames together, a GIF gives a sheet: the page decodes no
// frame of a GIF that declares more.
EMSCRIPTEN_KEEPALIVE double quorvel_page_most_frames() { return double(kMostFrames); }
EMSCRIPTEN_KEEPALIVE double quorvel_page_most_frame_pixels() { return double(kMostFramePixels); }

}  // extern "C"

int main() {
  std::error_code ignored;  // without the marker, qvl make says the converter is missing
  std::filesystem::create_directories(std::filesystem::path(kConverterPath).parent_path(), ignored);
  std::FILE* marker = std::fopen(kConverterPath, "wb");
  if (marker) {
    std::fputs("the page's converter runs inside the page's program\n", marker);
    std::fclose(marker);
  }
  return 0;
}
