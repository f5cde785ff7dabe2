#include "toolbox/palette_search.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "toolbox/oklab.h"
#include "toolbox/parallel.h"

namespace {

float Linear(uint8_t v) { return float(SrgbToLinear(v / 255.0)); }

Lab LabOfLevels(int screen, const std::array<uint8_t, 3>& l) {
  return OklabOf(Linear(ShownLevel(screen, l[0])), Linear(ShownLevel(screen, l[1])), Linear(ShownLevel(screen, l[2])));
}

// The levels of the screen nearest to a colour given in OKLab.
std::array<uint8_t, 3> NearestLevels(int screen, const Lab& c) {
  float rgb[3];
  LinearOf(c, rgb);
  std::array<uint8_t, 3> l{};
  const int high = HighestLevel(screen);
  for (size_t k = 0; k < 3; ++k) {
    const double encoded = LinearToSrgb(std::clamp(double(rgb[k]), 0.0, 1.0));
    l[k] = uint8_t(std::clamp(int(std::lround(encoded * high)), 0, high));
  }
  return l;
}

// The picture as the dithering sees it: the colour of each pixel that is not transparent.
std::vector<Lab> Samples(const LinearPicture& picture, bool transparency) {
  const size_t n = size_t(picture.width) * size_t(picture.height);
  // Every pixel up to this many; beyond, an even spread of them: the clusters change little, and
  // each of the search's clusterings costs a quarter of one over a 320x200 picture's every pixel.
  constexpr size_t kMostSamples = 16000;
  const size_t step = std::max<size_t>(1, n / kMostSamples);
  std::vector<Lab> samples;
  samples.reserve(n / step + 1);
  for (size_t p = 0; p < n; p += step) {
    const uint16_t* px = &picture.rgba[p * 4];
    if (transparency && px[3] < 32768) continue;
    const float cover = transparency ? 1.0f : px[3] / 65535.0f;
    samples.push_back(OklabOf(px[0] / 65535.0f * cover, px[1] / 65535.0f * cover, px[2] / 65535.0f * cover));
  }
  return samples;
}

// A small generator of its own, so that the search gives the same palette everywhere.
struct Random {
  uint64_t state = 0x9E3779B97F4A7C15u;
  double Next() {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return double(state >> 11) / double(uint64_t(1) << 53);
  }
};

// k-means in OKLab: `fixed` centres attract pixels but stay; `count` free centres are seeded
// k-means++ style (the generator started from `seed`) and moved to the mean of their pixels.
std::vector<Lab> Cluster(const std::vector<Lab>& samples, const std::vector<Lab>& fixed, int count,
                         std::vector<size_t>& sizes, uint64_t seed) {
  std::vector<Lab> centres;
  sizes.assign(size_t(count), 0);
  if (samples.empty() || count == 0) {
    for (int k = 0; k < count; ++k) centres.push_back({float(k + 1) / float(count + 1), 0, 0});
    return centres;
  }
  Random random;
  random.state += seed * 0x2545F4914F6CDD1Du;
  std::vector<float> nearest(samples.size(), 1e9f);
  const auto closer = [&](const Lab& c) {
    for (size_t i = 0; i < samples.size(); ++i) nearest[i] = std::min(nearest[i], Distance2(samples[i], c));
  };
  for (const Lab& f : fixed) closer(f);
  if (fixed.empty()) {
    centres.push_back(samples[size_t(random.Next() * double(samples.size())) % samples.size()]);
    closer(centres.back());
  }
  while (int(centres.size()) < count) {
    double total = 0;
    for (float d : nearest) total += d;
    size_t pick = 0;
    if (total > 0) {
      double target = random.Next() * total;
      while (pick + 1 < samples.size() && (target -= nearest[pick]) > 0) ++pick;
    } else {
      pick = size_t(random.Next() * double(samples.size())) % samples.size();
    }
    centres.push_back(samples[pick]);
    closer(centres.back());
  }
  std::vector<double> sum(size_t(count) * 3);
  for (int round = 0; round < 16; ++round) {
    std::fill(sum.begin(), sum.end(), 0.0);
    std::fill(sizes.begin(), sizes.end(), 0);
    for (const Lab& s : samples) {
      float best = 1e9f;
      int which = -1;
      for (const Lab& f : fixed) best = std::min(best, Distance2(s, f));
      for (int k = 0; k < count; ++k) {
        const float d = Distance2(s, centres[size_t(k)]);
        if (d < best) best = d, which = k;
      }
      if (which < 0) continue;
      sum[size_t(which) * 3] += s.l, sum[size_t(which) * 3 + 1] += s.a, sum[size_t(which) * 3 + 2] += s.b;
      ++sizes[size_t(which)];
    }
    for (size_t k = 0; k < size_t(count); ++k)
      if (sizes[k])
        centres[k] = {float(sum[k * 3] / double(sizes[k])), float(sum[k * 3 + 1] / double(sizes[k])),
                      float(sum[k * 3 + 2] / double(sizes[k]))};
  }
  return centres;
}

// The colours of the palette in 8 bits as the dithering takes them.
std::array<Rgb, 16> Shown(const ScreenPalette& p) { return ShownColours(p); }

// The Gaussian blur of a linear picture (three channels), reflecting at the edges.
std::vector<float> Blur(std::vector<float> rgb, int width, int height, double sigma) {
  const int radius = std::max(1, int(std::ceil(3 * sigma)));
  std::vector<float> kernel(size_t(2 * radius + 1));
  float total = 0;
  for (int k = -radius; k <= radius; ++k)
    total += kernel[size_t(k + radius)] = float(std::exp(-k * k / (2 * sigma * sigma)));
  for (float& k : kernel) k /= total;
  const auto reflect = [](int i, int n) {
    while (i < 0 || i >= n) i = i < 0 ? -i - 1 : 2 * n - i - 1;
    return i;
  };
  // Both passes sum whole runs of floats a tap at a time, which the compiler vectorizes: along a
  // row the three channels of a pixel are three floats apart, down the columns a row is one run.
  const size_t rowFloats = size_t(width) * 3;
  std::vector<float> line((size_t(width) + 2 * size_t(radius)) * 3), out(rowFloats);
  for (int y = 0; y < height; ++y) {
    float* row = &rgb[size_t(y) * rowFloats];
    for (int i = -radius; i < width + radius; ++i)
      std::copy_n(row + size_t(reflect(i, width)) * 3, 3, &line[size_t(i + radius) * 3]);
    std::fill(out.begin(), out.end(), 0.0f);
    for (size_t k = 0; k < kernel.size(); ++k) {
      const float w = kernel[k], *from = &line[k * 3];
      for (size_t j = 0; j < rowFloats; ++j) out[j] += w * from[j];
    }
    std::copy(out.begin(), out.end(), row);
  }
  std::vector<float> columns(rgb.size(), 0.0f);
  for (int y = 0; y < height; ++y) {
    float* to = &columns[size_t(y) * rowFloats];
    for (int k = -radius; k <= radius; ++k) {
      const float w = kernel[size_t(k + radius)], *from = &rgb[size_t(reflect(y + k, height)) * rowFloats];
      for (size_t j = 0; j < rowFloats; ++j) to[j] += w * from[j];
    }
  }
  return columns;
}

std::vector<float> SourceLinear(const LinearPicture& picture) {
  const size_t n = size_t(picture.width) * size_t(picture.height);
  std::vector<float> rgb(n * 3);
  for (size_t p = 0; p < n; ++p)
    for (size_t c = 0; c < 3; ++c)
      rgb[p * 3 + c] = picture.rgba[p * 4 + c] / 65535.0f * (picture.rgba[p * 4 + 3] / 65535.0f);
  return rgb;
}

std::vector<Lab> LabOfEach(const std::vector<float>& rgb) {
  std::vector<Lab> lab(rgb.size() / 3);
  for (size_t p = 0; p < lab.size(); ++p)
    lab[p] = OklabOf(std::max(rgb[p * 3], 0.f), std::max(rgb[p * 3 + 1], 0.f), std::max(rgb[p * 3 + 2], 0.f));
  return lab;
}

double MeanDistance(const std::vector<Lab>& seenSource, const std::vector<float>& shownRgb, int width, int height,
                    double sigma) {
  const std::vector<Lab> seen = LabOfEach(Blur(shownRgb, width, height, sigma));
  double total = 0;
  for (size_t p = 0; p < seen.size(); ++p) total += std::sqrt(Distance2(seenSource[p], seen[p]));
  return seen.empty() ? 0.0 : 100.0 * total / double(seen.size());
}

std::vector<float> ShownLinear(const IndexedImage& shown, const std::array<Rgb, 16>& colours) {
  std::array<std::array<float, 3>, 16> linear{};
  for (size_t n = 0; n < 16; ++n) linear[n] = {Linear(colours[n].r), Linear(colours[n].g), Linear(colours[n].b)};
  std::vector<float> rgb(shown.pixels.size() * 3);
  for (size_t p = 0; p < shown.pixels.size(); ++p)
    for (size_t c = 0; c < 3; ++c) rgb[p * 3 + c] = linear[shown.pixels[p] & 15][c];
  return rgb;
}

IndexedImage Dithered(const LinearPicture& picture, PrepOptions options, const ScreenPalette& palette) {
  options.palette = Shown(palette);
  return ChooseColours(picture, options);
}

}  // namespace

double ViewingError(const LinearPicture& source, const IndexedImage& shown,
                    const std::array<Rgb, 16>& colours, double sigma) {
  const std::vector<Lab> s = LabOfEach(Blur(SourceLinear(source), source.width, source.height, sigma));
  return MeanDistance(s, ShownLinear(shown, colours), source.width, source.height, sigma);
}

ScreenPalette SearchOwnPalette(const LinearPicture& picture, const PrepOptions& options,
                               const OwnPaletteOptions& own) {
  const int screen = options.screen == 9 ? 9 : 12;
  ScreenPalette palette = DefaultScreenPalette(screen);
  const bool transparency = options.transparent >= 0;
  uint16_t usable = options.colours;
  if (transparency) usable = uint16_t(usable & ~(1u << options.transparent));
  uint16_t searched = usable;
  if (!own.freeBackground) searched = uint16_t(searched & ~1u);
  std::vector<int> free;
  std::vector<Lab> fixed;
  for (int n = 0; n < 16; ++n) {
    if (searched >> n & 1)
      free.push_back(n);
    else if (usable >> n & 1)
      fixed.push_back(LabOfLevels(screen, palette.levels[size_t(n)]));
  }
  if (free.empty() || picture.width <= 0 || picture.height <= 0) return palette;

  // The clusters from one seed, snapped to the screen's levels. k-means ends in a different
  // local optimum from each seed, and the dithering favours some of them clearly.
  const std::vector<Lab> samples = Samples(picture, transparency);
  const auto clustered = [&](uint64_t seed) {
    std::vector<size_t> sizes;
    const std::vector<Lab> centres = Cluster(samples, fixed, int(free.size()), sizes, seed);
    ScreenPalette snapped = DefaultScreenPalette(screen);
    // Largest clusters first: on SCREEN 9, where two centres may snap to one of the 64 colours,
    // the larger keeps it and the other takes the next nearest.
    std::vector<size_t> order(centres.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return sizes[a] > sizes[b]; });
    std::vector<std::array<uint8_t, 3>> taken;
    for (int n = 0; n < 16; ++n)
      if (!(searched >> n & 1)) taken.push_back(snapped.levels[size_t(n)]);
    for (size_t k = 0; k < order.size(); ++k) {
      std::array<uint8_t, 3> levels = NearestLevels(screen, centres[order[k]]);
      if (screen == 9) {
        float nearest = 1e9f;
        for (int c = 0; c < 64; ++c) {
          const std::array<uint8_t, 3> l = {uint8_t(c >> 4 & 3), uint8_t(c >> 2 & 3), uint8_t(c & 3)};
          if (std::find(taken.begin(), taken.end(), l) != taken.end()) continue;
          const float d = Distance2(LabOfLevels(9, l), centres[order[k]]);
          if (d < nearest) nearest = d, levels = l;
        }
      }
      taken.push_back(levels);
      snapped.levels[size_t(free[k])] = levels;
    }
    return snapped;
  };

  // Refinement against the dithered result: each searched colour is moved a step of levels in
  // each direction while the picture, dithered onto the palette, looks closer to the source.
  // The trials are made on the picture brought down to at most 160 columns, where a dithering
  // and its measure cost about a millisecond; the plan of trials is fixed, so is the time.
  constexpr int kTrialColumns = 160;
  const int scale = std::max(1, (picture.width + kTrialColumns - 1) / kTrialColumns);
  const LinearPicture small = scale > 1 ? Resample(picture, std::max(1, picture.width / scale),
                                                   std::max(1, picture.height / scale))
                                        : picture;
  const std::vector<Lab> seen = LabOfEach(Blur(SourceLinear(small), small.width, small.height, 1.0));
  const auto score = [&](const ScreenPalette& p) {
    const IndexedImage d = Dithered(small, options, p);
    return MeanDistance(seen, ShownLinear(d, Shown(p)), small.width, small.height, 1.0);
  };
  // The best start of a few clusterings and the default palette, which is the better one for
  // some pictures (a grey one on SCREEN 9, whose 64 colours hold only four greys). The starts
  // are made and scored at once, then taken in order.
  constexpr int kSeeds = 4;
  std::vector<ScreenPalette> starts(kSeeds + 1, palette);
  std::vector<double> scores(starts.size());
  RunEach(starts.size(), [&](size_t k) {
    if (k > 0) starts[k] = clustered(uint64_t(k - 1));
    scores[k] = score(starts[k]);
  });
  double best = scores[0];
  for (size_t k = 1; k < starts.size(); ++k)
    if (scores[k] < best) best = scores[k], palette = starts[k];

  // The moves in the order they are tried: each searched colour's channels, down a step then up.
  // A move is taken when it scores better than the palette so far, and then its other direction
  // is not tried (it cannot be better too). The next moves are scored at once against the
  // palette as it stands; those after a move that is taken are scored again from the new one,
  // so the palette is the one the moves tried one at a time give. A batch is at most one colour's
  // six moves: a larger one is mostly scored again after a move is taken.
  struct Move {
    int colour;
    size_t channel;
    int change;
  };
  const size_t batch = std::min<size_t>(Workers(), 6);
  const std::vector<int> steps = screen == 9 ? std::vector<int>{1, 1} : std::vector<int>{4, 1};
  for (const int step : steps) {
    std::vector<Move> moves;
    for (const int n : free)
      for (size_t c = 0; c < 3; ++c)
        for (const int sign : {-1, 1}) moves.push_back({n, c, sign * step});
    for (size_t i = 0; i < moves.size();) {
      const size_t count = std::min(batch, moves.size() - i);
      std::vector<std::optional<ScreenPalette>> trials(count);
      for (size_t j = 0; j < count; ++j) {
        const Move& m = moves[i + j];
        ScreenPalette trial = palette;
        const int level = trial.levels[size_t(m.colour)][m.channel] + m.change;
        if (level < 0 || level > HighestLevel(screen)) continue;
        trial.levels[size_t(m.colour)][m.channel] = uint8_t(level);
        if (screen == 9 && std::count(trial.levels.begin(), trial.levels.end(), trial.levels[size_t(m.colour)]) > 1)
          continue;
        trials[j] = trial;
      }
      std::vector<double> trialScores(count);
      RunEach(count, [&](size_t j) {
        if (trials[j]) trialScores[j] = score(*trials[j]);
      });
      size_t taken = count;
      for (size_t j = 0; j < count && taken == count; ++j)
        if (trials[j] && trialScores[j] < best) taken = j;
      if (taken == count) {
        i += count;
        continue;
      }
      best = trialScores[taken], palette = *trials[taken];
      const Move& m = moves[i + taken];
      i += taken + 1;
      if (m.change < 0 && i < moves.size() && moves[i].colour == m.colour && moves[i].channel == m.channel) ++i;
    }
  }
  return palette;
}

bool ChoosePalette(const LinearPicture& picture, const PrepOptions& options, const PaletteChoice& choice,
                   ScreenPalette& palette, std::string& reason) {
  const int screen = options.screen == 9 ? 9 : 12;
  switch (choice.kind) {
    case PaletteChoice::Default: palette = DefaultScreenPalette(screen); return true;
    case PaletteChoice::Own: palette = SearchOwnPalette(picture, options, choice.own); return true;
    case PaletteChoice::File: return PaletteForScreen(choice.file, screen, palette, reason);
  }
  return false;
}
