// The drawing primitives through the full register path: PlotPixel per call, DrawLine per pixel
// for each tracing routine, FillBox of the whole 640x480 screen, a 40-character text.
#include <benchmark/benchmark.h>

#include <string>

#include "draw/lines.h"
#include "draw/pixel.h"
#include "draw/text.h"
#include "services/pc/adapter.h"
#include "services/pc/memory.h"

namespace {

// Draws on an adapter reset to VGA before each timed loop, and hands a cell of the shared gAdapter
// to DoNotOptimize afterwards so that the drawing counts as used. The pixel run sweeps the rows
// left to right, changing colour once per row and starting again at the top after row 479. The
// line run takes its coordinates and label from two tables by the same index, and the text run
// must put a font in memory and point the vector at it first.
void PlotPixelPerCall(benchmark::State& state) {
  ResetAdapter(AdapterFamily::Vga);
  int16_t x = 0, y = 0, colour = 0;
  const uint16_t lineBytes = CurrentMode().bytesPerLine;
  for (auto _ : state) {
    PlotPixel(x, y, colour, lineBytes);
    if (++x == 640) {
      x = 0;
      if (++y == 480) y = 0;
      colour = int16_t((colour + 1) & 15);
    }
  }
  benchmark::DoNotOptimize(gAdapter.cell[0]);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PlotPixelPerCall);

// One line per routine, 400 pixels each.
struct LineArgs {
  int16_t x1, y1, x2, y2;
};
// The order must match kRoutineNames. Both ends count, so 100 to 499 and 40 to 439 are each 400
// pixels along the longer axis, the figure the per-pixel time divides by.
constexpr LineArgs kRoutineLines[6] = {
    {100, 100, 499, 250},  // x-major rightward
    {499, 100, 100, 250},  // x-major leftward
    {100, 40, 250, 439},   // y-major rightward
    {250, 40, 100, 439},   // y-major leftward
    {100, 200, 499, 200},  // horizontal run
    {300, 40, 300, 439},   // vertical run
};
const char* const kRoutineNames[6] = {"XMajorRight", "XMajorLeft", "YMajorRight",
                                      "YMajorLeft",  "Horizontal", "Vertical"};

void DrawLinePerPixel(benchmark::State& state) {
  const LineArgs& l = kRoutineLines[state.range(0)];
  state.SetLabel(kRoutineNames[state.range(0)]);
  ResetAdapter(AdapterFamily::Vga);
  uint16_t colour = 0;
  for (auto _ : state) {
    DrawLine(l.x1, l.y1, l.x2, l.y2, colour);
    colour = uint16_t((colour + 1) & 15);
  }
  benchmark::DoNotOptimize(gAdapter.cell[0]);
  // The rate is 400 times the iterations over the elapsed time, and kInvert turns it into seconds
  // per pixel: 4 us per line shows as 10 ns.
  state.counters["time_per_pixel"] = benchmark::Counter(
      400.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(DrawLinePerPixel)->DenseRange(0, 5);

void FillBoxWholeScreen(benchmark::State& state) {
  ResetAdapter(AdapterFamily::Vga);
  for (auto _ : state) FillBox(0, 0, 639, 479, 8);
  benchmark::DoNotOptimize(gAdapter.cell[0]);
}
BENCHMARK(FillBoxWholeScreen);

void DrawTextOpaque40(benchmark::State& state) {
  ResetAdapter(AdapterFamily::Vga);
  constexpr uint16_t kFontSegment = 0xC000, kFontOffset = 0x1000, kHeight = 16;
  // 256 glyphs of 16 bytes fill offsets 0x1000 to 0x1FFF.
  for (int i = 0; i < 256 * kHeight; ++i) PokeByte(kFontSegment, uint16_t(kFontOffset + i), uint8_t(i * 37));
  // A far pointer keeps its offset in the low word and its segment in the next.
  PokeWord(kVectorSegment, kGraphicsFontVector, kFontOffset);
  PokeWord(kVectorSegment, kGraphicsFontVector + 2, kFontSegment);
  PokeWord(kBiosDataSegment, kBiosFontHeight, kHeight);
  const std::string text = "Enter: make the image file   Esc: end   ";
  for (auto _ : state) DrawTextOpaque(3, 20, text, 0x080F);
  benchmark::DoNotOptimize(gAdapter.cell[0]);
}
BENCHMARK(DrawTextOpaque40);

}  // namespace
