#include "toolbox/palette_search.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct Lab {
  float l, a, b;
};

// The cube root of x >= 0 to float precision: a first guess from the exponent's bits, then
// two Newton steps (libm's cbrtf is several times slower, and the search takes millions).
float CubeRoot(float x) {
  if (x <= 0.0f) return 0.0f;
  uint32_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  bits = bits / 3 + 0x2A514067u;
  float y;
  std::memcpy(&y, &bits, sizeof y);
  y = (2.0f * y + x / (y * y)) * (1.0f / 3.0f);
  y = (2.0f * y + x / (y * y)) * (1.0f / 3.0f);
  return y;
}

Lab OklabOf(float r, float g, float b) {
  const float l = CubeRoot(0.4122214708f * r + 0.5363325363f * g + 0.0514459929f * b);
  const float m = CubeRoot(0.2119034982f * r + 0.6806995451f * g + 0.1073969566f * b);
  const float s = CubeRoot(0.0883024619f * r + 0.2817188376f * g + 0.6299787005f * b);
  return {0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
          1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
          0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s};
}

// OKLab back to linear RGB (not clamped).
void LinearOf(const Lab& c, float rgb[3]) {
  const float l = c.l + 0.3963377774f * c.a + 0.2158037573f * c.b;
  const float m = c.l - 0.1055613458f * c.a - 0.0638541728f * c.b;
  const float s = c.l - 0.0894841775f * c.a - 1.2914855480f * c.b;
  const float l3 = l * l * l, m3 = m * m * m, s3 = s * s * s;
  rgb[0] = 4.0767416621f * l3 - 3.3077115913f * m3 + 0.2309699292f * s3;
  rgb[1] = -1.2684380046f * l3 + 2.6097574011f * m3 - 0.3413193965f * s3;
  rgb[2] = -0.0041960863f * l3 - 0.7034186147f * m3 + 1.7076147010f * s3;
}

float Distance2(const Lab& p, const Lab& q) {
  const float dl = p.l - q.l, da = p.a - q.a, db = p.b - q.b;
  return dl * dl + da * da + db * db;
}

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
  // Every pixel up to this many; beyond, an even spread of them: the clusters do not change.
  constexpr size_t kMostSamples = 40000;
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
// k-means++ style and moved to the mean of their pixels.
std::vector<Lab> Cluster(const std::vector<Lab>& samples, const std::vector<Lab>& fixed, int count,
                         std::vector<size_t>& sizes) {
  std::vector<Lab> centres;
  sizes.assign(size_t(count), 0);
  if (samples.empty() || count == 0) {
    for (int k = 0; k < count; ++k) centres.push_back({float(k + 1) / float(count + 1), 0, 0});
    return centres;
  }
  Random random;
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
  // One pass along rows or columns: `count` lines of `length` pixels, `step` floats apart.
  const auto pass = [&](std::vector<float>& data, int lines, int length, size_t lineStep, size_t step) {
    std::vector<float> line(size_t(length + 2 * radius) * 3);
    for (int l = 0; l < lines; ++l) {
      float* base = &data[size_t(l) * lineStep];
      for (int i = -radius; i < length + radius; ++i) {
        const float* from = base + size_t(reflect(i, length)) * step;
        float* to = &line[size_t(i + radius) * 3];
        to[0] = from[0], to[1] = from[1], to[2] = from[2];
      }
      for (int i = 0; i < length; ++i) {
        float r = 0, g = 0, b = 0;
        const float* at = &line[size_t(i) * 3];
        for (size_t k = 0; k < kernel.size(); ++k, at += 3) r += kernel[k] * at[0], g += kernel[k] * at[1], b += kernel[k] * at[2];
        float* to = base + size_t(i) * step;
        to[0] = r, to[1] = g, to[2] = b;
      }
    }
  };
  pass(rgb, height, width, size_t(width) * 3, 3);
  pass(rgb, width, height, 3, size_t(width) * 3);
  return rgb;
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

  std::vector<size_t> sizes;
  const std::vector<Lab> centres = Cluster(Samples(picture, transparency), fixed, int(free.size()), sizes);
  // Largest clusters first: on SCREEN 9, where two centres may snap to one of the 64 colours,
  // the larger keeps it and the other takes the next nearest.
  std::vector<size_t> order(centres.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return sizes[a] > sizes[b]; });
  std::vector<std::array<uint8_t, 3>> taken;
  for (int n = 0; n < 16; ++n)
    if (!(searched >> n & 1)) taken.push_back(palette.levels[size_t(n)]);
  for (size_t k = 0; k < order.size(); ++k) {
    std::array<uint8_t, 3> levels = NearestLevels(screen, centres[order[k]]);
    if (screen == 9) {
      float best = 1e9f;
      for (int c = 0; c < 64; ++c) {
        const std::array<uint8_t, 3> l = {uint8_t(c >> 4 & 3), uint8_t(c >> 2 & 3), uint8_t(c & 3)};
        if (std::find(taken.begin(), taken.end(), l) != taken.end()) continue;
        const float d = Distance2(LabOfLevels(9, l), centres[order[k]]);
        if (d < best) best = d, levels = l;
      }
    }
    taken.push_back(levels);
    palette.levels[size_t(free[k])] = levels;
  }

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
  double best = score(palette);
  // The default palette is the better start for some pictures (a grey one on SCREEN 9, whose
  // 64 colours hold only four greys).
  ScreenPalette start = DefaultScreenPalette(screen);
  if (const double s = score(start); s < best) best = s, palette = start;
  const std::vector<int> steps = screen == 9 ? std::vector<int>{1, 1} : std::vector<int>{6, 2, 1};
  for (const int step : steps)
    for (const int n : free)
      for (size_t c = 0; c < 3; ++c)
        for (const int sign : {-1, 1}) {
          ScreenPalette trial = palette;
          const int level = trial.levels[size_t(n)][c] + sign * step;
          if (level < 0 || level > HighestLevel(screen)) continue;
          trial.levels[size_t(n)][c] = uint8_t(level);
          if (screen == 9 && std::count(trial.levels.begin(), trial.levels.end(), trial.levels[size_t(n)]) > 1)
            continue;
          if (const double s = score(trial); s < best) {
            best = s, palette = trial;
            break;  // the other direction cannot be better too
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
