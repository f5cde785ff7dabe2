// The cost of the adapter's register path: one display byte read and written under a bit mask,
// and a whole-screen flood fill of colour 8 in the 640x480 mode.
#include <benchmark/benchmark.h>

#include "services/pc/adapter.h"
#include "services/pc/machine.h"
#include "services/pc/video_bios.h"
#include "services/runtime/power_on.h"
#include "services/runtime/screen.h"

namespace {

void BM_DisplayByteReadWrite(benchmark::State& state) {
  PowerOn(*FindMachine("vga"));
  SetDisplayMode(kMode640x480);
  OutPortWord(kGcIndexPort, 0x0205);  // write mode 2
  uint16_t offset = 0;
  uint8_t mask = 0x80;
  for (auto _ : state) {
    OutPortWord(kGcIndexPort, uint16_t(mask << 8 | kGcBitMask));
    benchmark::DoNotOptimize(ReadDisplay(offset));
    WriteDisplay(offset, uint8_t(offset));
    offset = uint16_t(offset + 1);
    mask = uint8_t(mask >> 1 | mask << 7);
  }
  benchmark::DoNotOptimize(gAdapter.cell[1]);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DisplayByteReadWrite);

void BM_FloodFillWholeScreen(benchmark::State& state) {
  PowerOn(*FindMachine("vga"));
  SetDisplayMode(kMode640x480);
  for (auto _ : state) {
    state.PauseTiming();
    ClearScreen();
    state.ResumeTiming();
    FloodFill(320, 150, 8, 8);
  }
  if (PixelColour(639, 479) != 8) state.SkipWithError("the flood did not reach the corner");
}
BENCHMARK(BM_FloodFillWholeScreen)->Unit(benchmark::kMillisecond);

}  // namespace
