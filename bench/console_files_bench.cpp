// The console and file services at the sizes the program meets: a printed line on the
// graphics screen that scrolls the text window, 8192-byte reads of a bitmap at positions, and
// the name lookup (without regard to case) in a drive folder of many files.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "services/pc/files.h"
#include "services/pc/machine.h"
#include "services/pc/video_bios.h"
#include "services/runtime/console.h"
#include "services/runtime/file_statements.h"
#include "services/runtime/power_on.h"
#include "services/runtime/screen.h"

namespace {

namespace fs = std::filesystem;

// A folder under the temp folder for the run of one benchmark, removed afterwards.
struct BenchFolder {
  fs::path path;
  BenchFolder() {
    std::string name = "quorvel-bench-";
    name.append(std::to_string(::getpid()));
    path = fs::temp_directory_path() / name;
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~BenchFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

void BM_PrintLineScrolling(benchmark::State& state) {
  PowerOn(*FindMachine("vga"));
  SetDisplayMode(kMode640x480);
  const std::string line(60, 'Q');
  SetTextPosition(29, 1);
  for (auto _ : state) PrintLine(line);  // at the window's last row: every line scrolls
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrintLineScrolling);

void BM_ReadAtBlocks(benchmark::State& state) {
  BenchFolder folder;
  SetDriveFolder(folder.path);
  constexpr int kBlock = 8192;
  constexpr int kBlocks = 32;
  {
    std::ofstream out(folder.path / "PIC.BMP", std::ios::binary);
    std::string bytes(size_t(kBlock) * kBlocks, '\x5A');
    out.write(bytes.data(), std::streamsize(bytes.size()));
  }
  OpenBinary("PIC.BMP", 1);
  static uint8_t block[kBlock];
  int n = 0;
  for (auto _ : state) {
    ReadAt(1, 1 + int32_t(n) * kBlock, block, kBlock);
    n = (n + 1) % kBlocks;
    benchmark::DoNotOptimize(block[0]);
  }
  CloseAllFiles();
  state.SetBytesProcessed(int64_t(state.iterations()) * kBlock);
}
BENCHMARK(BM_ReadAtBlocks);

void BM_LookupInAFolderOfFiles(benchmark::State& state) {
  BenchFolder folder;
  SetDriveFolder(folder.path);
  const int files = int(state.range(0));
  for (int i = 0; i < files; ++i) {
    std::string name = "pic";
    name.append(std::to_string(i)).append(".bmp");
    std::ofstream(folder.path / name).put('x');
  }
  std::string wanted = "PIC";
  wanted.append(std::to_string(files / 2)).append(".BMP");
  fs::path host;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ResolveDosName(wanted, host));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LookupInAFolderOfFiles)->Arg(10)->Arg(1000);

}  // namespace
