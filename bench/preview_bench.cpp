// The preview of a 312x259 bitmap from a file on disk: DrawPreview alone (the caption, 5 block
// reads, 80,808 pixel plots), with the layout computed once beforehand.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "app/converter_state.h"
#include "services/pc/files.h"
#include "services/pc/machine.h"
#include "services/pc/video_bios.h"
#include "services/runtime/file_statements.h"
#include "services/runtime/power_on.h"
#include "services/runtime/screen.h"

namespace {

// Writes a patterned bitmap to a scratch folder, brings up the machine and converter state, and
// opens the file once for all iterations. The header check, layout, array size and preview storage
// come before the loop, so it repeats only the drawing. Storage, files and folder are released in
// that order afterwards.
void BM_Preview312x259(benchmark::State& state) {
  const auto dir = std::filesystem::temp_directory_path() / ("quorvel-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    // 118 bytes precede the pixels: 54 of headers and 16 palette entries of 4. A row of 312 4-bit
    // pixels takes 156 bytes, already a multiple of 4.
    std::vector<uint8_t> b(118 + 156 * 259, 0);
    b[0] = 'B';
    b[1] = 'M';
    b[10] = 118;
    b[18] = 312 & 0xFF, b[19] = 312 >> 8;
    b[22] = 259 & 0xFF, b[23] = 259 >> 8;
    for (size_t i = 118; i < b.size(); ++i) b[i] = uint8_t(i * 7 + i / 156);
    std::ofstream(dir / "BENCH.BMP", std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  }
  PowerOn(*FindMachine("vga"));
  ResetConverterState();
  SetDriveFolder(dir);
  gState.DisplayKind = 8;
  SetDisplayMode(kMode640x480);
  gState.SourceName = "BENCH.BMP";
  OpenBinary(gState.SourceName, 1);
  CheckBitmapHeader();
  ComputeLayout();
  ComputeArraySize();
  SetAsidePreviewStorage();
  for (auto _ : state) {
    // Positions count from 1, so offset 118 is position 119; setting it again starts each preview
    // at the first pixel byte.
    gState.DataPosition = 119;
    DrawPreview();
  }
  state.counters["blocks"] = double(gPreviewReads.count) / double(state.iterations());
  state.SetItemsProcessed(state.iterations() * 312 * 259);
  GiveBackPreviewStorage();
  CloseAllFiles();
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Preview312x259)->Unit(benchmark::kMillisecond);

}  // namespace
