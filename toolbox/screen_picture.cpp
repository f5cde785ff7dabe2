#include "toolbox/screen_picture.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "formats/palette.h"
#include "toolbox/oklab.h"
#include "toolbox/palette_search.h"

namespace {

// ---- 256 colours: SCREEN 13 ----
// prep's dithering takes at most 16 colours; SCREEN 13's 256 (and SCREEN 2's two) are dithered
// here the same way: Floyd-Steinberg along serpentine rows, each pixel the colour nearest in OKLab
// to what it should show, the error carried as Carry says.
struct Colours {
  std::vector<std::array<float, 3>> linear;
  std::vector<Lab> lab;
  size_t Nearest(const Lab& c) const {
    size_t best = 0;
    float bestDistance = Distance2(c, lab[0]);
    for (size_t i = 1; i < lab.size(); ++i) {
      const float d = Distance2(c, lab[i]);
      if (d < bestDistance) bestDistance = d, best = i;
    }
    return best;
  }
};

Colours ColoursOf(const std::vector<Rgb>& shown) {
  Colours c;
  for (const Rgb& rgb : shown) {
    const std::array<float, 3> l = {float(SrgbToLinear(rgb.r / 255.0)), float(SrgbToLinear(rgb.g / 255.0)),
                                    float(SrgbToLinear(rgb.b / 255.0))};
    c.linear.push_back(l);
    c.lab.push_back(OklabOf(l.data()));
  }
  return c;
}

// The picture over black, linear RGB a pixel.
std::vector<float> LinearOverBlack(const LinearPicture& picture) {
  const size_t n = size_t(picture.width) * size_t(picture.height);
  std::vector<float> rgb(n * 3);
  for (size_t p = 0; p < n; ++p) {
    const uint16_t* px = &picture.rgba[p * 4];
    const float cover = px[3] / 65535.0f;
    for (size_t c = 0; c < 3; ++c) rgb[p * 3 + c] = px[c] / 65535.0f * cover;
  }
  return rgb;
}

// Where the error is carried, measured on the three photographs of bench/screens-quality: in linear
// light, bounded a little past black and white, for the default 256 (0.50 x ImageMagick's error on
// the same colours), but unbounded for black and white, whose two colours leave large errors that
// a bound would drop (0.56 x against 0.81 x); in OKLab for a picture's own 256, which lie close
// together, where linear light's large steps in the dark give speckles (0.83 x against 1.01 x).
enum class Carry { LinearBounded, LinearWhole, Oklab };

// The rectangle of `picture` at (left, top), `width` x `height`, dithered into `chosen` (the
// whole picture's attributes); pixels where `clear` is set take 0 and leave the error alone.
void DiffuseRectangle(const std::vector<float>& rgb, int pictureWidth, int left, int top, int w, int h,
                      std::span<const uint8_t> clear, const Colours& colours, Dither dither, Carry carry,
                      std::vector<uint8_t>& chosen) {
  const auto isClear = [&](size_t p) { return p < clear.size() && clear[p]; };
  if (dither == Dither::None || dither == Dither::Ordered4 || dither == Dither::Ordered8) {
    // Ordered dithering of 256 irregular colours has no order to follow: the nearest colour.
    for (int y = top; y < top + h; ++y)
      for (int x = left; x < left + w; ++x) {
        const size_t p = size_t(y) * size_t(pictureWidth) + size_t(x);
        chosen[p] = isClear(p) ? 0 : uint8_t(colours.Nearest(OklabOf(&rgb[p * 3])));
      }
    return;
  }
  std::vector<float> error(size_t(w + 2) * 2 * 3, 0.0f);
  auto errorAt = [&](int x, int y) { return &error[(size_t(y % 2) * size_t(w + 2) + size_t(x + 1)) * 3]; };
  for (int y = 0; y < h; ++y) {
    const bool back = y % 2 == 1;
    for (int i = 0; i < w; ++i) {
      const int x = back ? w - 1 - i : i;
      const size_t p = size_t(top + y) * size_t(pictureWidth) + size_t(left + x);
      float* e = errorAt(x, y);
      if (isClear(p)) {
        chosen[p] = 0;
        e[0] = e[1] = e[2] = 0;
        continue;
      }
      float want[3];
      size_t best = 0;
      if (carry == Carry::Oklab) {
        const Lab source = OklabOf(&rgb[p * 3]);
        const Lab wanted{source.l + e[0], source.a + e[1], source.b + e[2]};
        best = colours.Nearest(wanted);
        const Lab& got = colours.lab[best];
        want[0] = wanted.l - got.l, want[1] = wanted.a - got.a, want[2] = wanted.b - got.b;
      } else {
        const bool bounded = carry == Carry::LinearBounded;
        for (int c = 0; c < 3; ++c) {
          const float v = rgb[p * 3 + size_t(c)] + e[c];
          want[c] = bounded ? std::clamp(v, -0.1f, 1.1f) : v;
        }
        float seen[3];
        for (int c = 0; c < 3; ++c) seen[c] = bounded ? std::max(want[c], -0.05f) : want[c];
        best = colours.Nearest(OklabOf(seen));
        for (int c = 0; c < 3; ++c) want[c] -= colours.linear[best][size_t(c)];
      }
      chosen[p] = uint8_t(best);
      e[0] = e[1] = e[2] = 0;
      static constexpr struct {
        int dx, dy;
        float weight;
      } kSpread[] = {{1, 0, 7 / 16.f}, {-1, 1, 3 / 16.f}, {0, 1, 5 / 16.f}, {1, 1, 1 / 16.f}};
      for (const auto& k : kSpread) {
        const int tx = back ? x - k.dx : x + k.dx;
        if (tx < 0 || tx >= w || y + k.dy >= h) continue;
        float* t = errorAt(tx, y + k.dy);
        for (int c = 0; c < 3; ++c) t[c] += want[c] * k.weight;
      }
    }
  }
}

// Each tile from the top left (the whole picture for 0 x 0; the last ones in a row or column
// smaller) dithered on its own.
std::vector<uint8_t> DiffuseOnto(const LinearPicture& picture, const Colours& colours, Dither dither, Carry carry,
                                 std::span<const uint8_t> clear = {}, PictureSize tile = {}) {
  const int w = picture.width, h = picture.height;
  const std::vector<float> rgb = LinearOverBlack(picture);
  std::vector<uint8_t> chosen(size_t(w) * size_t(h), 0);
  const int tileWidth = tile.width > 0 ? std::min(tile.width, w) : w;
  const int tileHeight = tile.height > 0 ? std::min(tile.height, h) : h;
  for (int top = 0; top < h; top += tileHeight)
    for (int left = 0; left < w; left += tileWidth)
      DiffuseRectangle(rgb, w, left, top, std::min(tileWidth, w - left), std::min(tileHeight, h - top), clear,
                       colours, dither, carry, chosen);
  return chosen;
}

// A colour of OKLab as the DAC's six-bit level of one channel.
uint8_t DacLevelOf(const Lab& c, int channel) {
  float rgb[3];
  LinearOf(c, rgb);
  const double encoded = LinearToSrgb(std::clamp(double(rgb[channel]), 0.0, 1.0));
  return uint8_t(std::lround(encoded * 63));
}

// 256 colours of the picture's own: colour 0 stays black (the screen's border and background);
// the other 255 are k-means centres in OKLab over the picture's pixels that are not `clear`
// (seeded by k-means++ from a fixed seed, so a picture always gets the same colours), snapped to
// the DAC's levels.
DacLevels OwnDacLevels(const LinearPicture& picture, std::span<const uint8_t> clear) {
  DacLevels dac{};
  const std::vector<float> rgb = LinearOverBlack(picture);
  const size_t n = rgb.size() / 3;
  std::vector<Lab> pixels;
  const size_t stride = std::max<size_t>(1, n / 65536);
  // A transparent pixel is never shown: its colour takes no centre.
  for (size_t p = 0; p < n; p += stride)
    if (p >= clear.size() || !clear[p]) pixels.push_back(OklabOf(&rgb[p * 3]));
  if (pixels.empty()) return DefaultDacLevels();
  constexpr size_t kFree = 255;
  std::vector<Lab> centres;
  std::mt19937 random(13);
  std::vector<float> nearest(pixels.size(), 1e9f);
  centres.push_back(pixels[random() % pixels.size()]);
  while (centres.size() < kFree) {
    double total = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
      nearest[i] = std::min(nearest[i], Distance2(pixels[i], centres.back()));
      total += nearest[i];
    }
    if (total <= 0) break;  // fewer distinct colours than centres
    double pick = std::uniform_real_distribution<double>(0, total)(random);
    size_t chosen = 0;
    for (; chosen + 1 < pixels.size() && (pick -= nearest[chosen]) > 0; ++chosen) {
    }
    centres.push_back(pixels[chosen]);
  }
  std::vector<size_t> owner(pixels.size(), 0);
  for (int round = 0; round < 8; ++round) {
    std::vector<std::array<double, 4>> sums(centres.size(), {0, 0, 0, 0});
    for (size_t i = 0; i < pixels.size(); ++i) {
      size_t best = 0;
      float bestDistance = Distance2(pixels[i], centres[0]);
      for (size_t k = 1; k < centres.size(); ++k) {
        const float d = Distance2(pixels[i], centres[k]);
        if (d < bestDistance) bestDistance = d, best = k;
      }
      owner[i] = best;
      sums[best][0] += pixels[i].l, sums[best][1] += pixels[i].a, sums[best][2] += pixels[i].b, sums[best][3] += 1;
    }
    for (size_t k = 0; k < centres.size(); ++k)
      if (sums[k][3] > 0)
        centres[k] = {float(sums[k][0] / sums[k][3]), float(sums[k][1] / sums[k][3]), float(sums[k][2] / sums[k][3])};
  }
  for (size_t k = 0; k < centres.size(); ++k)
    for (int c = 0; c < 3; ++c) dac[k + 1][size_t(c)] = DacLevelOf(centres[k], c);
  // Unused entries (a picture of few colours) repeat black.
  return dac;
}

// ---- 16 colours and fewer: prep's dithering on a subset of the 16 ----
// A sprite's or a sheet's pixels keep their transparency apart (ScreenPictureOptions::clear).
IndexedImage OnDisplayColours(const LinearPicture& picture, const ScreenPictureOptions& options, uint16_t allowed,
                              bool apart) {
  PrepOptions o = options.prep;
  o.palette = kDefaultPalette;
  o.colours = allowed;
  o.transparent = -1;
  return apart ? ChooseColoursInTiles(picture, o, options.clear, options.tile) : ChooseColours(picture, o);
}

// The picture a sprite or a sheet shows: its transparent pixels black (never shown, never
// measured), every other pixel in its own colour whatever its alpha.
LinearPicture OpaqueApart(const LinearPicture& picture, std::span<const uint8_t> clear) {
  LinearPicture out = picture;
  for (size_t p = 0; p * 4 < out.rgba.size(); ++p) {
    uint16_t* px = &out.rgba[p * 4];
    if (p < clear.size() && clear[p]) px[0] = px[1] = px[2] = 0;
    px[3] = 0xFFFF;
  }
  return out;
}

}  // namespace

bool ToolboxWritesScreen(int screen) {
  const ScreenLayout* l = ScreenLayoutNumbered(screen);
  return l && screen != 9 && screen != 12;
}

PictureSize ScreenTargetSize(int width, int height, const ScreenLayout& screen, const PrepOptions& o) {
  const int screenWidth = screen.screen.width, screenHeight = screen.screen.height;
  if (o.size == SizeRule::Exact) {
    if (o.width < 1 || o.height < 1 || o.width > screenWidth || o.height > screenHeight) return {};
    return {o.width, o.height};
  }
  if (width < 1 || height < 1) return {};
  const double rowsPerColumn = double(height) / width * (o.keepPixels ? 1.0 : screen.screen.RowsPerSquare());
  const int boxWidth = o.size == SizeRule::Fit ? std::min(o.width, screenWidth) : std::min(width, screenWidth);
  const int boxHeight = o.size == SizeRule::Fit ? std::min(o.height, screenHeight) : screenHeight;
  // The widest that keeps the look within the box (Auto: never wider than the picture itself).
  const int w = std::clamp(int(std::floor(boxHeight / rowsPerColumn + 1e-9)), 1, boxWidth);
  const int h = std::clamp(int(std::lround(w * rowsPerColumn)), 1, boxHeight);
  return {w, h};
}

PlanPicture ScreenPlan(const ScreenLayout& screen, const PrepOptions& options) {
  return [&screen, options](int width, int height, PicturePlan& plan, std::string& reason) {
    const PictureSize size = ScreenTargetSize(width, height, screen, options);
    if (size.width == 0) {
      reason = "cannot be sized for SCREEN " + std::to_string(screen.screen.number) + " (" +
               std::to_string(screen.screen.width) + "x" + std::to_string(screen.screen.height) + ")";
      return false;
    }
    plan = {size.width, size.height, 0, 0};
    return true;
  };
}

bool MakeScreenPicture(const LinearPicture& given, const ScreenPictureOptions& options, ScreenPicture& out,
                       std::string& reason) {
  const ScreenLayout* layout = ScreenLayoutNumbered(options.screen);
  if (!layout) {
    reason = "there is no SCREEN " + std::to_string(options.screen) + ": the screens are " + ScreenNumbersText();
    return false;
  }
  out = {};
  out.layout = layout;
  const bool apart = !options.clear.empty() || options.tile.width > 0 || options.tile.height > 0;
  LinearPicture opaque;
  if (apart) opaque = OpaqueApart(given, options.clear);
  const LinearPicture& picture = apart ? opaque : given;
  switch (options.screen) {
    case 2: {
      const Colours c = ColoursOf(ShownScreenColours(2, nullptr));
      out.image = {uint32_t(picture.width), uint32_t(picture.height),
                   DiffuseOnto(picture, c, options.prep.dither, Carry::LinearWhole, options.clear, options.tile)};
      return true;
    }
    case 1: {
      double bestError = 0;
      bool any = false;
      for (int palette = 0; palette < 2; ++palette) {
        if (options.cgaPalette >= 0 && palette != options.cgaPalette) continue;
        for (int background = 0; background < 16; ++background) {
          if (options.background >= 0 && background != options.background) continue;
          const CgaColours cga{palette, background};
          uint16_t allowed = 0;
          for (uint8_t n : CgaDisplayColours(cga)) allowed = uint16_t(allowed | 1u << n);
          IndexedImage image = OnDisplayColours(picture, options, allowed, apart);
          const double error = ViewingError(picture, image, kDefaultPalette, 1.0);
          if (any && error >= bestError) continue;
          any = true;
          bestError = error;
          const std::array<uint8_t, 4> shown = CgaDisplayColours(cga);
          for (size_t p = 0; p < image.pixels.size(); ++p) {
            const bool clear = p < options.clear.size() && options.clear[p];
            image.pixels[p] =
                clear ? 0 : uint8_t(std::find(shown.begin(), shown.end(), image.pixels[p]) - shown.begin());
          }
          out.image = std::move(image);
          out.colours = ScreenColours{1, cga, DefaultDacLevels()};
        }
      }
      return true;
    }
    case 13: {
      ScreenColours colours = DefaultScreenColours(13);
      if (options.ownColours) colours.dac = OwnDacLevels(picture, options.clear);
      const Colours c = ColoursOf(ShownScreenColours(13, &colours));
      out.image = {uint32_t(picture.width), uint32_t(picture.height),
                   DiffuseOnto(picture, c, options.prep.dither,
                               options.ownColours ? Carry::Oklab : Carry::LinearBounded, options.clear,
                               options.tile)};
      out.colours = colours;
      return true;
    }
    default:  // the 16 default colours
      out.image = OnDisplayColours(picture, options, options.prep.colours, apart);
      return true;
  }
}

std::vector<Rgb> ShownPixels(const ScreenPicture& picture) {
  const std::vector<Rgb> colours =
      ShownScreenColours(picture.layout->screen.number, picture.colours ? &*picture.colours : nullptr);
  std::vector<Rgb> rgb;
  rgb.reserve(picture.image.pixels.size());
  for (uint8_t p : picture.image.pixels) rgb.push_back(colours[std::min<size_t>(p, colours.size() - 1)]);
  return rgb;
}
