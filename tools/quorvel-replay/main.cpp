// quorvel-replay: performs a conformance operation list on the emulated adapter and video BIOS.
// `quorvel-replay OPS.BIN OUTDIR [--adapter vga|ega] [--run-paths]`: exit code 0 when done, 2 for
// a malformed list (one asking for too much among them) or wrong arguments, 1 when a file cannot
// be read or written. The dumps are written to PLANES.BIN as they are made. --run-paths prints
// how often the list's runs took each way through the adapter's display memory runs.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/terminal_text.h"
#include "host/terminal/console_io.h"
#include "replay/replay.h"
#include "services/pc/machine.h"

namespace {

namespace fs = std::filesystem;

bool WriteFile(const fs::path& file, const std::vector<uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  out.close();
  return bool(out);
}

// PLANES.BIN written dump by dump into a file beside it, which takes its name only when the
// run is complete: a run that fails leaves the files of an earlier run as they were.
struct PlanesFile {
  fs::path folder;
  FILE* out = nullptr;
  bool failed = false;

  fs::path Final() const { return folder / "PLANES.BIN"; }
  fs::path Partial() const { return folder / "PLANES.BIN.part"; }
  bool Write(std::span<const uint8_t> dump) {
    if (!out) {
      std::error_code ec;
      fs::create_directories(folder, ec);
      out = std::fopen(Partial().c_str(), "wb");
    }
    failed = !out || std::fwrite(dump.data(), 1, dump.size(), out) != dump.size();
    return !failed;
  }
  // Closes the partial file; true when every byte reached it.
  bool Close() {
    if (out && std::fclose(out) != 0) failed = true;
    out = nullptr;
    return !failed;
  }
  void Discard() {
    Close();
    std::error_code ec;
    fs::remove(Partial(), ec);
  }
};

std::string Usage() {
  return "usage: quorvel-replay OPS.BIN OUTDIR [--adapter vga|ega] [--run-paths]\nA list may ask for at most " +
         std::to_string(kMostDumps) + " plane dumps and " + std::to_string(kMostLoggedBytes) + " logged bytes.\n";
}

// What the command says about a name from its command line, made harmless for the terminal.
std::string Shown(std::string_view text) { return TerminalText(text); }

int ReplayCommand(int argc, char** argv) {
  std::vector<std::string_view> positional;
  std::string_view adapter = "vga";
  bool runPaths = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--run-paths") {
      runPaths = true;
    } else if (arg == "--adapter" && i + 1 < argc) {
      adapter = argv[++i];
    } else if (arg.starts_with("--adapter=")) {
      adapter = arg.substr(10);
    } else if (arg.starts_with("-")) {
      std::fprintf(stderr, "quorvel-replay: unknown option %s\n%s", Shown(arg).c_str(), Usage().c_str());
      return 2;
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 2) {
    std::fputs(Usage().c_str(), stderr);
    return 2;
  }
  const MachineProfile* machine = FindMachine(adapter);
  if (!machine || !machine->hasEgaVga) {
    std::fprintf(stderr, "quorvel-replay: --adapter %s: not an EGA or VGA machine\n%s", Shown(adapter).c_str(),
                 Usage().c_str());
    return 2;
  }
  const fs::path opsFile(positional[0]), outDir(positional[1]);
  const std::string opsName = Shown(opsFile.native()), outName = Shown(outDir.native());

  std::ifstream in(opsFile, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "quorvel-replay: cannot read %s\n", opsName.c_str());
    return 1;
  }
  const std::vector<uint8_t> list((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    std::fprintf(stderr, "quorvel-replay: cannot read %s\n", opsName.c_str());
    return 1;
  }

  PlanesFile planes{outDir};
  const ReplayResult result =
      ReplayOperations(list, *machine, [&](std::span<const uint8_t> dump) { return planes.Write(dump); });
  if (!result.ok || !planes.Close()) {
    planes.Discard();
    if (planes.failed) {
      std::fprintf(stderr, "quorvel-replay: cannot write into %s\n", outName.c_str());
      return 1;
    }
    std::fprintf(stderr, "quorvel-replay: %s: %s\n", opsName.c_str(), result.error.c_str());
    return result.malformed ? 2 : 1;
  }

  std::error_code ec;
  fs::create_directories(outDir, ec);
  if (!WriteFile(outDir / "LOG.BIN", result.log) ||
      (result.dumps > 0 && (fs::rename(planes.Partial(), planes.Final(), ec), ec))) {
    planes.Discard();
    std::fprintf(stderr, "quorvel-replay: cannot write into %s\n", outName.c_str());
    return 1;
  }
  // No dump: no PLANES.BIN, as on the DOS side (an older one would be mistaken for this run's).
  if (result.dumps == 0) fs::remove(planes.Final(), ec);
  std::printf("quorvel-replay: %u operations, %zu logged bytes, %llu plane bytes\n", result.operations,
              result.log.size(), static_cast<unsigned long long>(result.dumps) * kDumpBytes);
  if (runPaths)
    for (const RunPathCount& path : result.runPaths)
      std::printf("run path: %.*s: %llu calls, %llu bytes\n", int(path.name.size()), path.name.data(),
                  static_cast<unsigned long long>(path.calls), static_cast<unsigned long long>(path.bytes));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (!ReopenClosedStandardStreams()) {
    std::fputs("quorvel-replay: a standard stream is closed and /dev/null cannot be opened in its place\n", stderr);
    return 1;
  }
  try {
    return ReplayCommand(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("quorvel-replay: out of memory\n", stderr);
    return 1;
  }
}
