// The prep pipeline's own steps on a 320x200 picture (a smooth field of every hue with fine
// detail, like a photograph's): resampling from 640x400, and each dithering method; and the
// resampling of ever larger pictures to the converter's size, whose time should grow with the
// pixel count and no faster. Whole commands against ImageMagick, netpbm and ffmpeg:
// bench/prep-quality, bench/prep-vs-tools.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

#include "toolbox/prep.h"

namespace {

LinearPicture Field(int w, int h) {
  LinearPicture p;
  p.width = w;
  p.height = h;
  p.rgba.reserve(size_t(w) * size_t(h) * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double u = double(x) / w, v = double(y) / h, detail = 0.1 * std::sin(x * 0.7) * std::cos(y * 0.9);
      for (double c : {u + detail, v - detail, 1 - u * v + detail, 1.0})
        p.rgba.push_back(uint16_t(std::lround(std::clamp(c, 0.0, 1.0) * 65535)));
    }
  return p;
}

void ResampleTo320x200(benchmark::State& state) {
  const LinearPicture big = Field(640, 400);
  for (auto _ : state) benchmark::DoNotOptimize(Resample(big, 320, 200).rgba.data());
  state.SetItemsProcessed(state.iterations() * 320 * 200);
}
BENCHMARK(ResampleTo320x200);

void ResampleToConverterSize(benchmark::State& state) {
  const int w = int(state.range(0)), h = w * 3 / 4;
  const LinearPicture big = Field(w, h);
  const PictureSize size = TargetSize(w, h, PrepOptions{});
  for (auto _ : state) benchmark::DoNotOptimize(Resample(big, size.width, size.height).rgba.data());
  state.SetItemsProcessed(state.iterations() * int64_t(w) * h);
}
BENCHMARK(ResampleToConverterSize)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

void Dither320x200(benchmark::State& state) {
  const LinearPicture picture = Field(320, 200);
  PrepOptions o;
  o.dither = Dither(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(ChooseColours(picture, o).pixels.data());
  state.SetItemsProcessed(state.iterations() * 320 * 200);
}
BENCHMARK(Dither320x200)
    ->Arg(int(Dither::Diffusion))
    ->Arg(int(Dither::Atkinson))
    ->Arg(int(Dither::Ordered4))
    ->Arg(int(Dither::Ordered8))
    ->Arg(int(Dither::None));

}  // namespace
