#include "toolbox/prep.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "formats/basic_screens.h"
#include "formats/converter_bitmap.h"
#include "formats/palette.h"
#include "toolbox/resample.h"

namespace {

// ---- Colour ----
struct Lab {
  float l, a, b;
};

// The cube root, in line: the C library's cbrtf, step for step (its split into mantissa and
// exponent, its quadratic first guess and one Halley step in double), so that every colour is
// chosen as before, at a fraction of the cost of the call. It equals std::cbrt on every float of
// magnitude up to 4 (checked over all of them); zeros, subnormals, infinities and NaN take the call.
[[gnu::always_inline]] inline float Cbrt(float x) {
  const uint32_t bits = std::bit_cast<uint32_t>(x);
  const uint32_t exponent = bits >> 23 & 0xFF;
  if (exponent == 0 || exponent == 0xFF) return std::cbrt(x);
  static constexpr double kCubeRootOfTwo = 1.2599210498948731648, kCubeRootOfFour = 1.5874010519681994748;
  static constexpr double kFactor[5] = {1 / kCubeRootOfFour, 1 / kCubeRootOfTwo, 1.0, kCubeRootOfTwo,
                                        kCubeRootOfFour};
  // |x| = mantissa * 2^e, mantissa in [0.5, 1).
  const int e = int(exponent) - 126;
  const float mantissa = std::bit_cast<float>((bits & 0x007FFFFFu) | 0x3F000000u);
  const float u = float(0.492659620528969547 + (0.697570460207922770 - 0.191502161678719066 * mantissa) * mantissa);
  const float u3 = u * u * u;
  const float root = float(u * (u3 + 2.0 * mantissa) / (2.0 * u3 + mantissa) * kFactor[2 + e % 3]);
  const float scale = std::bit_cast<float>(uint32_t(127 + e / 3) << 23);
  return (bits >> 31 ? -root : root) * scale;
}

Lab OklabOf(const float* rgb) {
  const float r = rgb[0], g = rgb[1], b = rgb[2];
  const float l = Cbrt(0.4122214708f * r + 0.5363325363f * g + 0.0514459929f * b);
  const float m = Cbrt(0.2119034982f * r + 0.6806995451f * g + 0.1073969566f * b);
  const float s = Cbrt(0.0883024619f * r + 0.2817188376f * g + 0.6299787005f * b);
  return {0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
          1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
          0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s};
}

float Distance2(const Lab& p, const Lab& q) {
  const float dl = p.l - q.l, da = p.a - q.a, db = p.b - q.b;
  return dl * dl + da * da + db * db;
}

// The display colours a pixel may take, in linear light and in OKLab.
struct Palette {
  int count = 0;
  std::array<uint8_t, 16> number{};
  std::array<std::array<float, 3>, 16> linear{};
  std::array<Lab, 16> lab{};
  std::array<float, 16> luminance{};

  int Nearest(const Lab& c) const {
    int best = 0;
    float bestDistance = Distance2(c, lab[0]);
    for (int i = 1; i < count; ++i) {
      const float d = Distance2(c, lab[size_t(i)]);
      if (d < bestDistance) bestDistance = d, best = i;
    }
    return best;
  }
};

Palette PaletteOf(uint16_t colours, const std::array<Rgb, 16>& shown) {
  Palette p;
  for (int n = 0; n < 16; ++n) {
    if (!(colours >> n & 1)) continue;
    const size_t i = size_t(p.count++);
    p.number[i] = uint8_t(n);
    const Rgb c = shown[size_t(n)];
    p.linear[i] = {float(SrgbToLinear(c.r / 255.0)), float(SrgbToLinear(c.g / 255.0)),
                   float(SrgbToLinear(c.b / 255.0))};
    p.lab[i] = OklabOf(p.linear[i].data());
    p.luminance[i] = 0.2126f * p.linear[i][0] + 0.7152f * p.linear[i][1] + 0.0722f * p.linear[i][2];
  }
  return p;
}

// The picture as the colours to show, linear RGB a pixel, and which pixels are transparent.
struct Source {
  int width = 0, height = 0;
  std::vector<float> rgb;
  std::vector<uint8_t> clear;
};

Source SourceOf(const LinearPicture& picture, bool transparency) {
  Source s;
  s.width = picture.width;
  s.height = picture.height;
  const size_t n = size_t(s.width) * size_t(s.height);
  s.rgb.resize(n * 3);
  s.clear.assign(n, 0);
  for (size_t p = 0; p < n; ++p) {
    const uint16_t* px = &picture.rgba[p * 4];
    // Without a transparent colour the picture is shown over black.
    const float cover = transparency ? 1.0f : px[3] / 65535.0f;
    for (size_t c = 0; c < 3; ++c) s.rgb[p * 3 + c] = px[c] / 65535.0f * cover;
    s.clear[p] = transparency && px[3] < 32768;
  }
  return s;
}

struct Spread {
  int dx, dy;
  float weight;
};
constexpr Spread kFloydSteinberg[] = {{1, 0, 7 / 16.f}, {-1, 1, 3 / 16.f}, {0, 1, 5 / 16.f}, {1, 1, 1 / 16.f}};
constexpr Spread kAtkinson[] = {{1, 0, 1 / 8.f}, {2, 0, 1 / 8.f}, {-1, 1, 1 / 8.f},
                                {0, 1, 1 / 8.f}, {1, 1, 1 / 8.f}, {0, 2, 1 / 8.f}};

// Below this chroma (OKLab) a source counts as grey and is shown with the greys alone: a grey
// photograph takes no coloured speck.
constexpr float kGreyChroma = 0.02f;
// Where the source has (next to) none of a channel, the wanted colour is looked at with that
// channel at most this far below black. Further down, OKLab's cube roots turn the carried deficit
// into a strong hue of the opposite kind: a deep red's deficit of green and blue reads as yellow
// and picks brown. The error itself is carried whole.
constexpr float kSeenBelowBlack = -0.05f, kNoneOfAChannel = 0.02f;

// Error diffusion along serpentine rows: each pixel takes the palette colour nearest (in OKLab)
// to its own colour plus the error carried to it (a grey source: the nearest grey), and passes on
// what that choice missed, measured in linear light or in OKLab.
void Diffuse(const Source& s, const Palette& pal, bool fixedGreys, std::span<const Spread> kernel,
             ErrorSpace space, std::vector<uint8_t>& chosen) {
  constexpr int kPad = 2, kRows = 3;
  const int stride = s.width + 2 * kPad;
  std::vector<float> error(size_t(stride) * kRows * 3, 0.0f);
  auto errorAt = [&](int x, int y) { return &error[(size_t(y % kRows) * size_t(stride) + size_t(x + kPad)) * 3]; };
  // The palette's greys; with none among the colours allowed, a grey source takes any colour. A
  // palette of the picture's own may hold near-greys that show a grey better: there every colour
  // may be chosen.
  uint16_t greys = 0;
  for (int i = 0; fixedGreys && i < pal.count; ++i)
    if (std::hypot(pal.lab[size_t(i)].a, pal.lab[size_t(i)].b) < 1e-3f) greys = uint16_t(greys | 1u << i);
  for (int y = 0; y < s.height; ++y) {
    const bool back = y % 2 == 1;
    for (int i = 0; i < s.width; ++i) {
      const int x = back ? s.width - 1 - i : i;
      const size_t p = size_t(y) * size_t(s.width) + size_t(x);
      float* e = errorAt(x, y);
      if (s.clear[p]) {
        e[0] = e[1] = e[2] = 0;
        continue;
      }
      const float* src = &s.rgb[p * 3];
      const Lab source = OklabOf(src);
      const float chroma = std::sqrt(source.a * source.a + source.b * source.b);
      const bool grey = greys != 0 && chroma < kGreyChroma;
      auto choose = [&](const Lab& w) {
        if (!grey) return pal.Nearest(w);
        int best = -1;
        float bestDistance = 0;
        for (int k = 0; k < pal.count; ++k) {
          if (!(greys >> k & 1)) continue;
          const float d = Distance2(w, pal.lab[size_t(k)]);
          if (best < 0 || d < bestDistance) bestDistance = d, best = k;
        }
        return best;
      };
      float want[3];
      int best;
      if (space == ErrorSpace::Linear) {
        // The carried error may take a colour a little past black and white, no further: dark
        // and bright areas keep their mean, and an error no colour can pay off does not grow.
        for (int c = 0; c < 3; ++c) want[c] = std::clamp(src[c] + e[c], -0.1f, 1.1f);
        float seen[3];
        for (int c = 0; c < 3; ++c) seen[c] = src[c] < kNoneOfAChannel ? std::max(want[c], kSeenBelowBlack) : want[c];
        best = choose(OklabOf(seen));
        for (int c = 0; c < 3; ++c) want[c] -= pal.linear[size_t(best)][size_t(c)];
        if (grey) {
          // A grey passes on light alone: a tint carried into a grey area would only wait there
          // for the first coloured pixel.
          const float light = 0.2126f * want[0] + 0.7152f * want[1] + 0.0722f * want[2];
          want[0] = want[1] = want[2] = light;
        }
      } else {
        const Lab w{source.l + e[0], source.a + e[1], source.b + e[2]};
        best = choose(w);
        const Lab& got = pal.lab[size_t(best)];
        want[0] = w.l - got.l, want[1] = w.a - got.a, want[2] = w.b - got.b;
        if (grey) want[1] = want[2] = 0;
      }
      chosen[p] = uint8_t(best);
      e[0] = e[1] = e[2] = 0;
      for (const Spread& k : kernel) {
        const int tx = back ? x - k.dx : x + k.dx;
        if (tx < 0 || tx >= s.width || y + k.dy >= s.height) continue;
        float* t = errorAt(tx, y + k.dy);
        for (int c = 0; c < 3; ++c) t[c] += want[c] * k.weight;
      }
    }
    // The row just finished becomes the row two below.
    float* done = errorAt(-kPad, y);
    std::fill(done, done + size_t(stride) * 3, 0.0f);
  }
}

// The Bayer threshold matrix of side n (a power of two), values 0..n*n-1.
int Bayer(int n, int x, int y) {
  // Each bit of the coordinates, the lowest first, gives the next two bits of the value, the
  // highest first: neighbours differ the most.
  int v = 0;
  for (int bit = 1; bit < n; bit *= 2) {
    const int bx = (x & bit) != 0, by = (y & bit) != 0;
    v = v * 4 + ((bx ^ by) << 1 | by);
  }
  return v;
}

// Ordered dithering for a fixed palette: for each pixel a mix of side*side palette colours
// whose mean in linear light is its colour (each next colour the nearest to what the mix
// still lacks), ordered by luminance; the Bayer matrix picks one of them.
void Order(const Source& s, const Palette& pal, int side, std::vector<uint8_t>& chosen) {
  const int mix = side * side;
  std::vector<int> candidates(static_cast<size_t>(mix));
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      const size_t p = size_t(y) * size_t(s.width) + size_t(x);
      if (s.clear[p]) continue;
      const float* src = &s.rgb[p * 3];
      float sum[3] = {0, 0, 0};
      for (int k = 0; k < mix; ++k) {
        float want[3];
        for (int c = 0; c < 3; ++c) want[c] = std::clamp(src[c] * float(k + 1) - sum[c], 0.0f, 1.0f);
        const int best = pal.Nearest(OklabOf(want));
        candidates[size_t(k)] = best;
        for (int c = 0; c < 3; ++c) sum[c] += pal.linear[size_t(best)][size_t(c)];
      }
      std::stable_sort(candidates.begin(), candidates.end(),
                       [&](int a, int b) { return pal.luminance[size_t(a)] < pal.luminance[size_t(b)]; });
      chosen[p] = uint8_t(candidates[size_t(Bayer(side, x, y))]);
    }
}

}  // namespace

bool FitsConverter(int width, int height) {
  return width >= 1 && height >= 1 && width <= kConverterWidestViewable && height <= kConverterTallest &&
         int64_t(GetPutArrayBytes(uint32_t(width), uint32_t(height))) <= kConverterLargestArray;
}

PictureSize TargetSize(int width, int height, const PrepOptions& o) {
  if (o.size == SizeRule::Exact) return {o.width, o.height};
  if (o.size == SizeRule::Auto && FitsConverter(width, height)) return {width, height};
  // Rows per column as the screen shows the picture: on the 640x350 screen a pixel is 480/350
  // times as tall as wide, so the picture needs 350/480 as many rows.
  const double rowsPerColumn = double(height) / width * BasicScreenNumbered(o.screen).RowsPerSquare();
  const int boxWidth = o.size == SizeRule::Fit ? o.width : kConverterWidestViewable;
  const int boxHeight = o.size == SizeRule::Fit ? o.height : kConverterTallest;
  for (int w = std::min(boxWidth, kConverterWidestViewable); w >= 1; --w) {
    const int h = std::max(1, int(std::lround(w * rowsPerColumn)));
    if (h <= boxHeight && FitsConverter(w, h)) return {w, h};
  }
  return {};
}

LinearPicture Resample(const LinearPicture& picture, int width, int height) {
  if (width == picture.width && height == picture.height) return picture;
  LinearPicture out;
  RowResampler resampler(picture.width, picture.height, width, height, width, height, out);
  for (int y = 0; y < picture.height && resampler.Push(picture.At(0, y));) ++y;
  return out;
}

IndexedImage ChooseColours(const LinearPicture& picture, const PrepOptions& o) {
  const bool transparency = o.transparent >= 0;
  uint16_t usable = o.colours;
  if (transparency) usable = uint16_t(usable & ~(1u << o.transparent));
  if (usable == 0) usable = 1;  // callers check; never an empty palette here
  const Palette pal = PaletteOf(usable, o.palette);
  const bool fixedGreys = o.palette == kDefaultPalette;
  const Source s = SourceOf(picture, transparency);
  std::vector<uint8_t> chosen(size_t(s.width) * size_t(s.height), 0);
  switch (o.dither) {
    case Dither::Diffusion: Diffuse(s, pal, fixedGreys, kFloydSteinberg, o.errorSpace, chosen); break;
    case Dither::Atkinson: Diffuse(s, pal, fixedGreys, kAtkinson, o.errorSpace, chosen); break;
    case Dither::Ordered4: Order(s, pal, 4, chosen); break;
    case Dither::Ordered8: Order(s, pal, 8, chosen); break;
    case Dither::None:
      for (size_t p = 0; p < chosen.size(); ++p) chosen[p] = uint8_t(pal.Nearest(OklabOf(&s.rgb[p * 3])));
      break;
  }
  IndexedImage image;
  image.width = uint32_t(s.width);
  image.height = uint32_t(s.height);
  image.pixels.resize(chosen.size());
  for (size_t p = 0; p < chosen.size(); ++p)
    image.pixels[p] = s.clear[p] ? uint8_t(o.transparent) : pal.number[chosen[p]];
  return image;
}

PlanPicture PrepPlan(const PrepOptions& o) {
  return [o](int width, int height, PicturePlan& plan, std::string& reason) {
    const PictureSize size = TargetSize(width, height, o);
    if (size.width == 0) {
      reason = "cannot be scaled to a size the converter takes";
      return false;
    }
    plan = {size.width, size.height, 0, 0};
    return true;
  };
}

bool PrepPicture(const std::filesystem::path& file, const PrepOptions& o, IndexedImage& image, std::string& reason) {
  LinearPicture picture;
  if (!ReadPicture(file, PrepPlan(o), picture, reason)) return false;
  image = ChooseColours(picture, o);
  return true;
}

bool PrepPicture(std::span<const uint8_t> file, const PrepOptions& o, IndexedImage& image, std::string& reason) {
  LinearPicture picture;
  if (!ReadPicture(file, PrepPlan(o), picture, reason)) return false;
  image = ChooseColours(picture, o);
  return true;
}
