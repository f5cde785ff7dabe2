// The image array of a 312x259 rectangle (40,408 bytes): capture at a left edge off the byte
// grid, put at x 327 (the view's place for that width), and the save and load of its file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "services/pc/adapter.h"
#include "services/pc/files.h"
#include "services/pc/machine.h"
#include "services/pc/video_bios.h"
#include "services/runtime/image_array.h"
#include "services/runtime/power_on.h"
#include "services/runtime/screen.h"

namespace {

// Fills a VGA screen with a known pattern, then times moving one rectangle between the screen, an
// image array and a file. StartVga must run before any capture, because it sets the mode and the
// plane contents that the capture reads. The put and file runs capture once outside the loop, so
// only their own work is timed.
constexpr int16_t kWidth = 312, kHeight = 259;

void StartVga() {
  PowerOn(*FindMachine("vga"));
  SetDisplayMode(kMode640x480);
  // Each plane has 80 x 480 = 38,400 bytes. The 11 added per plane keeps the planes from being
  // copies of one another.
  for (int p = 0; p < 4; ++p)
    for (uint32_t i = 0; i < 80u * 480; ++i) SetPlaneByte(p, uint16_t(i), uint8_t(i * 37 + p * 11));
}

void BM_Capture312x259(benchmark::State& state) {
  StartVga();
  ImageArray array(ImageArrayBytes(kWidth, kHeight) / 2);
  for (auto _ : state) {
    // Corners are inclusive, hence the -1: x runs from 3 to 314 and y from 56 to 314.
    CaptureImage(3, 56, int16_t(3 + kWidth - 1), int16_t(56 + kHeight - 1), array);
    benchmark::DoNotOptimize(array.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(array.size() * 2));
}
BENCHMARK(BM_Capture312x259)->Unit(benchmark::kMicrosecond);

void BM_Put312x259(benchmark::State& state) {
  StartVga();
  ImageArray array(ImageArrayBytes(kWidth, kHeight) / 2);
  CaptureImage(3, 56, int16_t(3 + kWidth - 1), int16_t(56 + kHeight - 1), array);
  for (auto _ : state) {
    // The right edge falls at 327 + 312 - 1 = 638, still on the 640-pixel screen and clear of the
    // captured area.
    PutImage(327, 56, array);
    benchmark::DoNotOptimize(gAdapter.count.writes);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(array.size() * 2));
}
BENCHMARK(BM_Put312x259)->Unit(benchmark::kMicrosecond);

void BM_SaveAndLoad312x259(benchmark::State& state) {
  const auto dir = std::filesystem::temp_directory_path() / ("quorvel-bench-qvl-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  StartVga();
  SetDriveFolder(dir);
  const uint32_t bytes = ImageArrayBytes(kWidth, kHeight);
  ImageArray array(bytes / 2), loaded(bytes / 2 + 1);
  CaptureImage(0, 56, int16_t(kWidth - 1), int16_t(56 + kHeight - 1), array);
  for (auto _ : state) {
    // 40,408 fits in 16 bits unsigned, but a larger rectangle could pass 65,535 and be cut short
    // by this cast.
    SaveImageFile("BENCH.QVL", array, uint16_t(bytes));
    LoadImageFile("BENCH.QVL", loaded);
    benchmark::DoNotOptimize(loaded.data());
  }
  // Doubled because each iteration both writes and reads the array's bytes.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes) * 2);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveAndLoad312x259)->Unit(benchmark::kMicrosecond);

}  // namespace
