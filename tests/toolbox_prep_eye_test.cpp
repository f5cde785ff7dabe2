// What the eye expects of error diffusion onto the fixed 16 colours: a grey stays grey, a flat
// colour is shown with colours of its own hue, and every small area keeps its mean colour.
#include <gtest/gtest.h>

#include <array>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "formats/palette.h"
#include "toolbox/prep.h"

namespace {

struct Light {
  double r, g, b;  // linear
};

Light LinearOf(uint32_t srgb) {
  return {SrgbToLinear((srgb >> 16 & 0xFF) / 255.0), SrgbToLinear((srgb >> 8 & 0xFF) / 255.0),
          SrgbToLinear((srgb & 0xFF) / 255.0)};
}

Light DisplayLinear(uint8_t n) {
  const Rgb c = kDefaultPalette[n];
  return LinearOf(uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b);
}

// OKLab by its published matrices, apart from the program's own code.
std::array<double, 3> Oklab(const Light& c) {
  const double l = std::cbrt(0.4122214708 * c.r + 0.5363325363 * c.g + 0.0514459929 * c.b);
  const double m = std::cbrt(0.2119034982 * c.r + 0.6806995451 * c.g + 0.1073969566 * c.b);
  const double s = std::cbrt(0.0883024619 * c.r + 0.2817188376 * c.g + 0.6299787005 * c.b);
  return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
          1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
          0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

double OklabDistance(const Light& p, const Light& q) {
  const auto a = Oklab(p), b = Oklab(q);
  return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

template <typename F>
LinearPicture Picture(int w, int h, F colourAt) {
  LinearPicture p;
  p.width = w;
  p.height = h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const Light c = colourAt(x, y);
      for (double v : {c.r, c.g, c.b, 1.0}) p.rgba.push_back(uint16_t(std::lround(std::clamp(v, 0.0, 1.0) * 65535)));
    }
  return p;
}

LinearPicture Flat(int w, int h, uint32_t srgb) {
  return Picture(w, h, [&](int, int) { return LinearOf(srgb); });
}

struct Method {
  const char* name;
  Dither dither;
  ErrorSpace space;
};
const Method kDiffusion[] = {{"fs", Dither::Diffusion, ErrorSpace::Linear},
                             {"fs-oklab", Dither::Diffusion, ErrorSpace::Oklab},
                             {"atkinson", Dither::Atkinson, ErrorSpace::Linear},
                             {"atkinson-oklab", Dither::Atkinson, ErrorSpace::Oklab}};

PrepOptions With(const Method& m) {
  PrepOptions o;
  o.dither = m.dither;
  o.errorSpace = m.space;
  return o;
}

constexpr uint16_t kGreys = 1u << 0 | 1u << 7 | 1u << 8 | 1u << 15;
constexpr uint16_t Set(std::initializer_list<int> colours) {
  uint16_t s = 0;
  for (int n : colours) s = uint16_t(s | 1u << n);
  return s;
}

std::string Used(const IndexedImage& d) {
  std::array<int, 16> count{};
  for (uint8_t n : d.pixels) ++count[n];
  std::string text;
  for (int n = 0; n < 16; ++n)
    if (count[size_t(n)]) text += " " + std::to_string(n) + ":" + std::to_string(count[size_t(n)]);
  return text;
}

// A grey picture with the look of a photograph: smooth shading, edges and fine texture.
Light PhotoGrey(int x, int y) {
  const double v = 0.45 + 0.3 * std::sin(x * 0.05) * std::cos(y * 0.07) + 0.1 * std::sin(x * 0.9 + y * 1.7) +
                   ((x / 23 + y / 17) % 2 ? 0.12 : -0.12);
  const double l = std::pow(std::clamp(v, 0.0, 1.0), 2.2);
  return {l, l, l};
}

TEST(PrepEye, AGreySourceTakesOnlyTheFourGreys) {
  struct Case {
    const char* name;
    LinearPicture picture;
  };
  const Case cases[] = {
      {"flat 101010", Flat(64, 32, 0x101010)},
      {"flat 5A5A5A", Flat(64, 32, 0x5A5A5A)},
      {"flat 808080", Flat(64, 32, 0x808080)},
      {"flat C8C8C8", Flat(64, 32, 0xC8C8C8)},
      {"ramp", Picture(256, 24, [](int x, int) { const double l = SrgbToLinear(x / 255.0); return Light{l, l, l}; })},
      {"photo-like", Picture(160, 100, PhotoGrey)},
  };
  for (const Case& c : cases)
    for (const Method& m : kDiffusion) {
      const IndexedImage d = ChooseColours(c.picture, With(m));
      uint16_t used = 0;
      for (uint8_t n : d.pixels) used = uint16_t(used | 1u << n);
      EXPECT_EQ(used & ~kGreys, 0) << c.name << " by " << m.name << " used" << Used(d);
    }
}

// Flat fills on and between the display colours. Each may be shown with colours of a hue near
// its own, black and the greys: a red never with brown or magenta, a tan or a hair colour never
// with green or cyan.
TEST(PrepEye, AFlatColourIsShownWithColoursOfItsOwnHue) {
  struct Case {
    uint32_t srgb;
    uint16_t allowed;
  };
  const uint16_t reds = Set({4, 12}) | kGreys, blues = Set({1, 9}) | kGreys;
  const uint16_t browns = Set({4, 6, 12, 14}) | kGreys;  // brown between the reds and yellow
  const Case cases[] = {
      {0xC00000, reds},
      {0xE00000, reds},
      {0xFF3030, reds},
      {0x800000, reds},
      {0xC08040, browns},                        // tan
      {0x887451, Set({6, 14}) | kGreys},         // dark blond hair: muted, between brown and yellow
      {0xB08060, browns},                        // light wood
      {0x0000C0, blues},
      {0x3030E0, blues},
      {0x00C000, Set({2, 10}) | kGreys},
      {0xC000C0, Set({5, 13}) | kGreys},
      {0x00C0C0, Set({3, 11}) | kGreys},
      {0xAA5500, Set({6})},                      // a display colour stays itself
  };
  for (const Case& c : cases)
    for (const Method& m : kDiffusion) {
      if (m.space == ErrorSpace::Oklab) continue;  // carried in OKLab, the error is not bounded the same way
      const IndexedImage d = ChooseColours(Flat(64, 32, c.srgb), With(m));
      int stray = 0;
      for (uint8_t n : d.pixels) stray += !(c.allowed >> n & 1);
      EXPECT_EQ(stray, 0) << std::hex << c.srgb << " by " << m.name << " used" << Used(d);
    }
}

// The reds in a flat #C00000: no brown at all, reds (and nothing but reds) for nearly all of it.
TEST(PrepEye, ADeepRedStaysRed) {
  for (const uint32_t srgb : {0xC00000u, 0xE00000u}) {
    const IndexedImage d = ChooseColours(Flat(64, 32, srgb), PrepOptions{});
    int reds = 0;
    for (uint8_t n : d.pixels) reds += n == 4 || n == 12;
    EXPECT_GE(reds, int(d.pixels.size()) * 95 / 100) << std::hex << srgb << " used" << Used(d);
  }
}

// Each 16x16 block, shown, has nearly the mean colour (in linear light, then seen in OKLab) of the
// source's block: no cast in a flat or a gradient, no region drifting toward another hue. Within
// 0.06: a bright red lies beyond what the reds reach (AA0000 and FF5555 cannot show E00000
// without some of FF5555's green and blue), and is the farthest of these by a little.
TEST(PrepEye, EveryBlockKeepsItsMeanColour) {
  struct Case {
    const char* name;
    LinearPicture picture;
  };
  auto mix = [](uint32_t from, uint32_t to, double t) {
    const Light a = LinearOf(from), b = LinearOf(to);
    return Light{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
  };
  const Case cases[] = {
      {"deep red", Flat(64, 32, 0xC00000)},
      {"bright red", Flat(64, 32, 0xE00000)},
      {"skin", Picture(128, 64, [&](int x, int y) { return mix(0xE0B090, 0x905030, (x + y) / 190.0); })},
      {"crema", Picture(128, 64, [&](int x, int) { return mix(0xD8A060, 0x603010, x / 127.0); })},
      {"grey to green", Picture(128, 64, [&](int x, int) { return mix(0x808080, 0x40A040, x / 127.0); })},
      // Deep red past orange: the part without blue must not take on the blue of light yellow.
      {"deep red to yellow", Picture(128, 64, [&](int x, int) { return mix(0xC00000, 0xFFFF00, x / 127.0); })},
      {"red to blue", Picture(64, 128, [&](int, int y) { return mix(0xE6001A, 0x1A00E6, y / 127.0); })},
  };
  for (const Case& c : cases) {
    const IndexedImage d = ChooseColours(c.picture, PrepOptions{});
    double worst = 0;
    int worstX = 0, worstY = 0;
    for (int by = 0; by + 16 <= int(d.height); by += 16)
      for (int bx = 0; bx + 16 <= int(d.width); bx += 16) {
        Light shown{0, 0, 0}, source{0, 0, 0};
        for (int y = by; y < by + 16; ++y)
          for (int x = bx; x < bx + 16; ++x) {
            const Light s = DisplayLinear(d.At(uint32_t(x), uint32_t(y)));
            const uint16_t* p = c.picture.At(x, y);
            shown = {shown.r + s.r / 256, shown.g + s.g / 256, shown.b + s.b / 256};
            const double scale = 65535.0 * 256;
            source = {source.r + p[0] / scale, source.g + p[1] / scale, source.b + p[2] / scale};
          }
        const double e = OklabDistance(shown, source);
        if (e > worst) worst = e, worstX = bx, worstY = by;
      }
    EXPECT_LT(worst, 0.06) << c.name << ": the block at " << worstX << "," << worstY << " is off by " << worst;
  }
}

// The top of a red-to-blue gradient keeps its hue: red with a little magenta as it turns to blue,
// never brown, and the mean hue of the first rows within a few degrees of the source's.
TEST(PrepEye, TheTopOfARedToBlueGradientStaysRed) {
  auto mix = [](double t) {
    const Light a = LinearOf(0xE6001A), b = LinearOf(0x1A00E6);
    return Light{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
  };
  const LinearPicture p = Picture(128, 64, [&](int, int y) { return mix(y / 63.0); });
  const IndexedImage d = ChooseColours(p, PrepOptions{});
  constexpr int kRows = 8;
  Light shown{0, 0, 0}, source{0, 0, 0};
  int brown = 0;
  for (uint32_t y = 0; y < kRows; ++y)
    for (uint32_t x = 0; x < d.width; ++x) {
      brown += d.At(x, y) == 6;
      const Light s = DisplayLinear(d.At(x, y)), c = mix(y / 63.0);
      shown = {shown.r + s.r, shown.g + s.g, shown.b + s.b};
      source = {source.r + c.r, source.g + c.g, source.b + c.b};
    }
  EXPECT_EQ(brown, 0) << "used" << Used(d);
  const auto hue = [](const Light& c) {
    const auto lab = Oklab(c);
    return std::atan2(lab[2], lab[1]) * 180 / 3.14159265358979;
  };
  EXPECT_NEAR(hue(shown), hue(source), 4.0);
}

// A deep-sky photograph: black, a faint nebula of two hues, stars of several colours. Where the
// sky is black, and black around it, the picture shows black only: no coloured dot left by the
// error of a star nearby.
TEST(PrepEye, TheBlackOfADeepSkyTakesNoColouredDots) {
  constexpr int kW = 160, kH = 100;
  std::vector<Light> sky(size_t(kW) * kH, Light{0, 0, 0});
  auto add = [&](double cx, double cy, double r, double power, Light c) {
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const double g = std::exp(-std::pow(((x - cx) * (x - cx) + (y - cy) * (y - cy)) / (2 * r * r), power));
        Light& s = sky[size_t(y) * kW + size_t(x)];
        s = {s.r + g * c.r, s.g + g * c.g, s.b + g * c.b};
      }
  };
  add(50, 48, 15, 1.5, {0.12, 0.015, 0.035});
  add(108, 58, 17, 1.5, {0.02, 0.045, 0.14});
  const Light starColours[] = {{1, 1, 1}, {0.7, 0.8, 1}, {1, 0.85, 0.5}, {1, 0.5, 0.35}, {0.6, 0.7, 1}};
  uint32_t seed = 7;
  auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 8 & 0xFFFF; };
  for (int k = 0; k < 40; ++k) {
    const double x = next() % kW, y = next() % kH, bright = 0.2 + 0.8 * (next() / 65535.0);
    const Light c = starColours[next() % 5];
    add(x, y, 0.6 + 0.6 * (next() / 65535.0), 1, {c.r * bright, c.g * bright, c.b * bright});
  }
  const LinearPicture p = Picture(kW, kH, [&](int x, int y) { return sky[size_t(y) * kW + size_t(x)]; });
  const IndexedImage d = ChooseColours(p, PrepOptions{});
  int black = 0, dots = 0;
  for (int y = 2; y < kH - 2; ++y)
    for (int x = 2; x < kW - 2; ++x) {
      double around = 0;
      for (int v = -2; v <= 2; ++v)
        for (int u = -2; u <= 2; ++u) {
          const Light& s = sky[size_t(y + v) * kW + size_t(x + u)];
          around = std::max({around, s.r, s.g, s.b});
        }
      if (around > SrgbToLinear(6 / 255.0)) continue;
      ++black;
      dots += d.At(uint32_t(x), uint32_t(y)) != 0;
    }
  EXPECT_GT(black, kW * kH / 4);
  EXPECT_EQ(dots, 0) << "of " << black << " black pixels";
}

}  // namespace
