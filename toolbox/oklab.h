// OKLab (Björn Ottosson's perceptual colour space) from and to linear-light sRGB: the space in
// which prep chooses a pixel's colour and the palette search clusters and measures. In line,
// because both call it for every pixel of every trial.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

struct Lab {
  float l, a, b;
};

// The cube root, in line: the C library's cbrtf, step for step (its split into mantissa and
// exponent, its quadratic first guess and one Halley step in double), so that every colour is
// chosen as the call would choose it, at a fraction of the call's cost. It equals std::cbrt on
// every float of magnitude up to 4 (checked over all of them); zeros, subnormals, infinities and
// NaN take the call. Negative values have negative roots: a carried error may take a wanted
// colour below black.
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

// The cone responses' roots are taken by Root: Cbrt for OKLab itself.
template <float Root(float)>
[[gnu::always_inline]] inline Lab OklabBy(float r, float g, float b) {
  const float l = Root(0.4122214708f * r + 0.5363325363f * g + 0.0514459929f * b);
  const float m = Root(0.2119034982f * r + 0.6806995451f * g + 0.1073969566f * b);
  const float s = Root(0.0883024619f * r + 0.2817188376f * g + 0.6299787005f * b);
  return {0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
          1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
          0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s};
}

[[gnu::always_inline]] inline Lab OklabOf(float r, float g, float b) { return OklabBy<Cbrt>(r, g, b); }
[[gnu::always_inline]] inline Lab OklabOf(const float* rgb) { return OklabOf(rgb[0], rgb[1], rgb[2]); }

// The cube root down to kToe, then along its tangent there: it stays finite in slope and goes
// below zero gently. A cone response near or below zero belongs to no real colour, only to a
// colour wanted by a carried error, and the cube root's steepness there would read a small
// deficit of blue as a strong yellow (a deep red's deficits choose brown).
inline constexpr float kToe = 0.03f;
[[gnu::always_inline]] inline float ToedCbrt(float x) {
  constexpr float kRoot = 0.3107232505953859f, kSlope = 3.4524805621709533f;  // cbrt(kToe), 1 / (3 kToe^(2/3))
  return x >= kToe ? Cbrt(x) : kRoot + kSlope * (x - kToe);
}

// OKLab of a wanted colour, which may lie outside what any screen shows: the same as OklabOf for
// every colour whose cone responses are kToe or more, i.e. all but the darkest.
[[gnu::always_inline]] inline Lab OklabOfWanted(const float* rgb) { return OklabBy<ToedCbrt>(rgb[0], rgb[1], rgb[2]); }

// OKLab back to linear RGB, not clamped: a colour outside what a screen shows keeps its excess.
inline void LinearOf(const Lab& c, float rgb[3]) {
  const float l = c.l + 0.3963377774f * c.a + 0.2158037573f * c.b;
  const float m = c.l - 0.1055613458f * c.a - 0.0638541728f * c.b;
  const float s = c.l - 0.0894841775f * c.a - 1.2914855480f * c.b;
  const float l3 = l * l * l, m3 = m * m * m, s3 = s * s * s;
  rgb[0] = 4.0767416621f * l3 - 3.3077115913f * m3 + 0.2309699292f * s3;
  rgb[1] = -1.2684380046f * l3 + 2.6097574011f * m3 - 0.3413193965f * s3;
  rgb[2] = -0.0041960863f * l3 - 0.7034186147f * m3 + 1.7076147010f * s3;
}

[[gnu::always_inline]] inline float Distance2(const Lab& p, const Lab& q) {
  const float dl = p.l - q.l, da = p.a - q.a, db = p.b - q.b;
  return dl * dl + da * da + db * db;
}

// How colourful a colour is: its distance from the grey of its lightness.
inline float Chroma(const Lab& c) { return std::sqrt(c.a * c.a + c.b * c.b); }
