#include "toolbox/prep.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "formats/basic_screens.h"
#include "formats/converter_bitmap.h"
#include "formats/palette.h"
#include "toolbox/oklab.h"
#include "toolbox/resample.h"

namespace {

// ---- Colour ----
// The display colours a pixel may take, in linear light and in OKLab.
struct Palette {
  int count = 0;
  std::array<uint8_t, 16> number{};
  std::array<std::array<float, 3>, 16> linear{};
  std::array<Lab, 16> lab{};
  std::array<float, 16> luminance{};
  std::array<float, 16> chroma{}, hue{};  // hue in radians, as atan2(b, a)
  std::array<Lab, 16> wantedLab{};  // as OklabOfWanted sees the colour, for the diffusion's choice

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
    p.chroma[i] = Chroma(p.lab[i]);
    p.hue[i] = std::atan2(p.lab[i].b, p.lab[i].a);
    p.wantedLab[i] = OklabOfWanted(p.linear[i].data());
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
// Up to this chroma a source is shown with the greys and the colours within kNearHue of its hue:
// a muted colour (hair, wood, a shadow) takes no speck of a far hue, such as green in a brown.
constexpr float kPi = 3.14159265f;
constexpr float kMutedChroma = 0.08f, kNearHue = 50 * kPi / 180, kSameHue = 8 * kPi / 180;
// How much a colour's chroma away from the source's hue weighs against it, beside its OKLab
// distance from the wanted colour: a tan is shown with brown, yellow and red, not with green.
constexpr float kOffHueWeight = 0.25f;
// How far past black and white the carried error may take the wanted colour: dark and bright
// areas keep their mean, and an error no colour could pay off does not grow.
constexpr float kCarriedBeyond = 0.2f;

// The faces of the palette's hull in linear light: the colours a mix of palette colours gives.
// Outward normals; a colour p is inside when n.p <= d for every face.
struct Face {
  float n[3], d;
};

std::vector<Face> HullOf(const Palette& pal) {
  std::vector<Face> faces;
  const auto& c = pal.linear;
  for (int i = 0; i < pal.count; ++i)
    for (int j = i + 1; j < pal.count; ++j)
      for (int k = j + 1; k < pal.count; ++k) {
        const auto &a = c[size_t(i)], &b = c[size_t(j)], &e = c[size_t(k)];
        const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {e[0] - a[0], e[1] - a[1], e[2] - a[2]};
        Face f{{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]}, 0};
        const float length = std::sqrt(f.n[0] * f.n[0] + f.n[1] * f.n[1] + f.n[2] * f.n[2]);
        if (length < 1e-6f) continue;  // three colours on a line
        for (float& x : f.n) x /= length;
        f.d = f.n[0] * a[0] + f.n[1] * a[1] + f.n[2] * a[2];
        bool below = true, above = true;
        for (int q = 0; q < pal.count; ++q) {
          const auto& p = c[size_t(q)];
          const float t = f.n[0] * p[0] + f.n[1] * p[1] + f.n[2] * p[2] - f.d;
          below = below && t <= 1e-5f, above = above && t >= -1e-5f;
        }
        if (above) f = {{-f.n[0], -f.n[1], -f.n[2]}, -f.d};
        if (!(below || above)) continue;
        // Four or more colours in one plane give the same face more than once.
        const auto same = [&](const Face& g) {
          return std::abs(g.n[0] - f.n[0]) + std::abs(g.n[1] - f.n[1]) + std::abs(g.n[2] - f.n[2]) +
                     std::abs(g.d - f.d) < 1e-4f;
        };
        if (std::none_of(faces.begin(), faces.end(), same)) faces.push_back(f);
      }
  return faces;
}

// The colour the diffusion aims at for a source: the source itself when the palette can mix it,
// else the most colourful mixable colour on the way from it to the grey of its luminance, so
// that hue and light are kept and only the chroma no mix reaches is given up. (The nearest
// mixable colour would often lie on a face of another hue: a bright red's on the face of brown.)
void Mixable(const float* src, std::span<const Face> faces, float target[3]) {
  const float y = 0.2126f * src[0] + 0.7152f * src[1] + 0.0722f * src[2];
  float t = 1;
  for (const Face& f : faces) {
    const float toward = f.n[0] * (src[0] - y) + f.n[1] * (src[1] - y) + f.n[2] * (src[2] - y);
    const float room = f.d - (f.n[0] + f.n[1] + f.n[2]) * y;
    if (toward > 1e-9f && room < t * toward) t = std::max(0.0f, room / toward);
  }
  for (int c = 0; c < 3; ++c) target[c] = y + t * (src[c] - y);
}

// Error diffusion along serpentine rows: each pixel takes the palette colour nearest (in OKLab)
// to the colour it aims at plus the error carried to it, and passes on what that choice missed,
// measured in linear light or in OKLab. With the screen's default colours (hueRules) a grey
// source is shown with the greys, a muted one with colours near its hue, and any other colour
// weighs against its chroma off the source's hue.
void Diffuse(const Source& s, const Palette& pal, bool hueRules, std::span<const Spread> kernel,
             ErrorSpace space, std::vector<uint8_t>& chosen) {
  constexpr int kPad = 2, kRows = 3;
  const int stride = s.width + 2 * kPad;
  std::vector<float> error(size_t(stride) * kRows * 3, 0.0f);
  // The error rows of y, y + 1 and y + 2; the pads take what falls off the left and right edges,
  // and a row below the last is never read, so the spread needs no test.
  auto rowOf = [&](int y) { return &error[size_t(y % kRows) * size_t(stride) * 3 + size_t(kPad) * 3]; };
  // The palette's greys; with none among the colours allowed, a grey source takes any colour. A
  // palette of the picture's own may hold near-greys that show a grey better: there every colour
  // may be chosen, and the hue rules do not hold.
  uint16_t greys = 0;
  for (int i = 0; hueRules && i < pal.count; ++i)
    if (pal.chroma[size_t(i)] < 1e-3f) greys = uint16_t(greys | 1u << i);
  hueRules = greys != 0;
  const uint16_t all = uint16_t((1u << pal.count) - 1);
  const std::vector<Face> faces = hueRules && space == ErrorSpace::Linear ? HullOf(pal) : std::vector<Face>{};
  const float beyond = hueRules ? kCarriedBeyond : 0.1f;
  for (int y = 0; y < s.height; ++y) {
    const bool back = y % 2 == 1;
    float* const rows[kRows] = {rowOf(y), rowOf(y + 1), rowOf(y + 2)};
    for (int i = 0; i < s.width; ++i) {
      const int x = back ? s.width - 1 - i : i;
      const size_t p = size_t(y) * size_t(s.width) + size_t(x);
      float* e = rows[0] + size_t(x) * 3;
      if (s.clear[p]) {
        e[0] = e[1] = e[2] = 0;
        continue;
      }
      const float* src = &s.rgb[p * 3];
      // The source's own OKLab only where a rule or the error's space asks for it: the palette
      // search dithers hundreds of times.
      const Lab source = hueRules || space == ErrorSpace::Oklab ? OklabOf(src) : Lab{};
      const float chroma = hueRules ? Chroma(source) : 0;
      const bool grey = hueRules && chroma < kGreyChroma;
      uint16_t allowed = all;
      if (grey) {
        allowed = greys;
      } else if (hueRules && chroma < kMutedChroma) {
        // The colours within kNearHue of the source's hue, and the nearest hue on either side
        // with the colours of nearly its hue, so that the source lies between colours allowed.
        const float h = std::atan2(source.b, source.a);
        float above = kPi, below = -kPi;
        float offset[16];
        for (int k = 0; k < pal.count; ++k) {
          if (greys >> k & 1) continue;
          float d = pal.hue[size_t(k)] - h;
          d = d > kPi ? d - 2 * kPi : d < -kPi ? d + 2 * kPi : d;
          offset[k] = d;
          if (d >= 0) above = std::min(above, d);
          else below = std::max(below, d);
        }
        allowed = greys;
        for (int k = 0; k < pal.count; ++k) {
          if (greys >> k & 1) continue;
          const float d = offset[k];
          if (std::abs(d) <= kNearHue || (d >= 0 && d <= above + kSameHue) || (d < 0 && d >= below - kSameHue))
            allowed = uint16_t(allowed | 1u << k);
        }
      }
      const bool offHue = hueRules && !grey;
      auto choose = [&](const Lab& w) __attribute__((always_inline)) {
        int best = 0;
        float bestCost = Distance2(w, pal.wantedLab[0]);
        if (!hueRules) {
          for (int k = 1; k < pal.count; ++k)
            if (const float d = Distance2(w, pal.wantedLab[size_t(k)]); d < bestCost) bestCost = d, best = k;
          return best;
        }
        best = -1;
        for (int k = 0; k < pal.count; ++k) {
          if (!(allowed >> k & 1)) continue;
          const Lab& c = pal.lab[size_t(k)];
          float cost = Distance2(w, pal.wantedLab[size_t(k)]);
          if (offHue) cost += kOffHueWeight * (pal.chroma[size_t(k)] - (source.a * c.a + source.b * c.b) / chroma);
          if (best < 0 || cost < bestCost) bestCost = cost, best = k;
        }
        return best;
      };
      float want[3];
      int best;
      if (space == ErrorSpace::Linear) {
        float target[3];
        if (faces.empty())
          std::copy(src, src + 3, target);
        else
          Mixable(src, faces, target);
        for (int c = 0; c < 3; ++c) want[c] = std::clamp(target[c] + e[c], -beyond, 1 + beyond);
        best = choose(OklabOfWanted(want));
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
        float* t = rows[k.dy] + ptrdiff_t(back ? x - k.dx : x + k.dx) * 3;
        for (int c = 0; c < 3; ++c) t[c] += want[c] * k.weight;
      }
    }
    // The row just finished becomes the row two below.
    float* done = rows[0] - kPad * 3;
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

// The source's colours dithered as the options say, as indices into the palette.
void DitherSource(const Source& s, const Palette& pal, const PrepOptions& o, std::vector<uint8_t>& chosen) {
  const bool hueRules = o.palette == kDefaultPalette;
  switch (o.dither) {
    case Dither::Diffusion: Diffuse(s, pal, hueRules, kFloydSteinberg, o.errorSpace, chosen); break;
    case Dither::Atkinson: Diffuse(s, pal, hueRules, kAtkinson, o.errorSpace, chosen); break;
    case Dither::Ordered4: Order(s, pal, 4, chosen); break;
    case Dither::Ordered8: Order(s, pal, 8, chosen); break;
    case Dither::None:
      for (size_t p = 0; p < chosen.size(); ++p) chosen[p] = uint8_t(pal.Nearest(OklabOf(&s.rgb[p * 3])));
      break;
  }
}

// The width x height rectangle at (left, top) of a source, as a source of its own.
Source PartOf(const Source& s, int left, int top, int width, int height) {
  Source part;
  part.width = width;
  part.height = height;
  part.rgb.resize(size_t(width) * size_t(height) * 3);
  part.clear.resize(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y) {
    const size_t from = size_t(top + y) * size_t(s.width) + size_t(left), to = size_t(y) * size_t(width);
    std::copy_n(s.rgb.begin() + ptrdiff_t(from * 3), size_t(width) * 3, part.rgb.begin() + ptrdiff_t(to * 3));
    std::copy_n(s.clear.begin() + ptrdiff_t(from), width, part.clear.begin() + ptrdiff_t(to));
  }
  return part;
}

}  // namespace

bool FitsConverter(int width, int height) {
  return width >= 1 && height >= 1 && width <= kConverterWidestViewable && height <= kConverterTallest &&
         int64_t(GetPutArrayBytes(uint32_t(width), uint32_t(height))) <= kConverterLargestArray;
}

double RowsPerSquare(const PrepOptions& o) {
  return o.keepPixels ? 1.0 : BasicScreenNumbered(o.screen).RowsPerSquare();
}

PictureSize TargetSize(int width, int height, const PrepOptions& o) {
  if (o.size == SizeRule::Exact) return {o.width, o.height};
  if (width < 1 || height < 1) return {};
  const double rowsPerSquare = RowsPerSquare(o);
  if (o.size == SizeRule::Auto) {
    const int rows = std::max(1, int(std::lround(height * rowsPerSquare)));
    if (FitsConverter(width, rows)) return {width, rows};
  }
  const double rowsPerColumn = double(height) / width * rowsPerSquare;
  // Auto only ever shrinks: columns the picture does not have would add no detail.
  const int boxWidth = o.size == SizeRule::Fit ? o.width : width;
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
  const Source s = SourceOf(picture, transparency);
  std::vector<uint8_t> chosen(size_t(s.width) * size_t(s.height), 0);
  DitherSource(s, pal, o, chosen);
  IndexedImage image;
  image.width = uint32_t(s.width);
  image.height = uint32_t(s.height);
  image.pixels.resize(chosen.size());
  for (size_t p = 0; p < chosen.size(); ++p)
    image.pixels[p] = s.clear[p] ? uint8_t(o.transparent) : pal.number[chosen[p]];
  return image;
}

IndexedImage ChooseColoursInTiles(const LinearPicture& picture, const PrepOptions& o, std::span<const uint8_t> clear,
                                  PictureSize tile) {
  const Palette pal = PaletteOf(o.colours ? o.colours : uint16_t(1), o.palette);
  Source s = SourceOf(picture, false);
  for (size_t p = 0; p < s.clear.size(); ++p) s.clear[p] = p < clear.size() && clear[p];
  const int tileWidth = tile.width > 0 ? std::min(tile.width, s.width) : s.width;
  const int tileHeight = tile.height > 0 ? std::min(tile.height, s.height) : s.height;
  std::vector<uint8_t> chosen(size_t(s.width) * size_t(s.height), 0);
  if (tileWidth == s.width && tileHeight == s.height) {
    DitherSource(s, pal, o, chosen);
  } else {
    std::vector<uint8_t> part;
    for (int top = 0; top < s.height; top += tileHeight)
      for (int left = 0; left < s.width; left += tileWidth) {
        const Source piece =
            PartOf(s, left, top, std::min(tileWidth, s.width - left), std::min(tileHeight, s.height - top));
        part.assign(size_t(piece.width) * size_t(piece.height), 0);
        DitherSource(piece, pal, o, part);
        for (int y = 0; y < piece.height; ++y)
          std::copy_n(part.begin() + ptrdiff_t(size_t(y) * size_t(piece.width)), piece.width,
                      chosen.begin() + ptrdiff_t(size_t(top + y) * size_t(s.width) + size_t(left)));
      }
  }
  IndexedImage image;
  image.width = uint32_t(s.width);
  image.height = uint32_t(s.height);
  image.pixels.resize(chosen.size());
  for (size_t p = 0; p < chosen.size(); ++p) image.pixels[p] = s.clear[p] ? 0 : pal.number[chosen[p]];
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
