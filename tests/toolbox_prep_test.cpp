// The prep pipeline in the process: its options, the sizes it chooses, and the colours each
// dithering method picks, against properties any correct dithering has.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "formats/palette.h"
#include "toolbox/commands/picture_commands.h"
#include "toolbox/prep.h"

using testing::HasSubstr;

namespace {

std::vector<std::string_view> Words(std::initializer_list<std::string_view> words) { return words; }

// ---- Options ----
TEST(PrepOptions, ParsesEachOptionAndRefusesBadValues) {
  struct Case {
    std::vector<std::string_view> args;
    bool ok;
    void (*check)(const PrepOptions&);
  };
  const Case cases[] = {
      {{"--screen", "9"}, true, [](const PrepOptions& o) { EXPECT_EQ(o.screen, 9); }},
      {{"--screen=12"}, true, [](const PrepOptions& o) { EXPECT_EQ(o.screen, 12); }},
      {{"--keep-pixels"}, true, [](const PrepOptions& o) { EXPECT_TRUE(o.keepPixels); }},
      {{"--fit", "320x200"},
       true,
       [](const PrepOptions& o) {
         EXPECT_EQ(o.size, SizeRule::Fit);
         EXPECT_EQ(o.width, 320);
         EXPECT_EQ(o.height, 200);
       }},
      {{"--size=7x3"},
       true,
       [](const PrepOptions& o) {
         EXPECT_EQ(o.size, SizeRule::Exact);
         EXPECT_EQ(o.width, 7);
         EXPECT_EQ(o.height, 3);
       }},
      {{"--dither", "atkinson"}, true, [](const PrepOptions& o) { EXPECT_EQ(o.dither, Dither::Atkinson); }},
      {{"--dither", "ordered8"}, true, [](const PrepOptions& o) { EXPECT_EQ(o.dither, Dither::Ordered8); }},
      {{"--error", "oklab"}, true, [](const PrepOptions& o) { EXPECT_EQ(o.errorSpace, ErrorSpace::Oklab); }},
      {{"--colours", "1-3,8,15"}, true, [](const PrepOptions& o) { EXPECT_EQ(o.colours, 0x810E); }},
      {{"--colors", "0-15"}, true, [](const PrepOptions& o) { EXPECT_EQ(o.colours, 0xFFFF); }},
      {{"--transparent", "0"}, true, [](const PrepOptions& o) { EXPECT_EQ(o.transparent, 0); }},
      {{"--screen", "13"}, false, nullptr},
      {{"--screen"}, false, nullptr},
      {{"--fit", "320"}, false, nullptr},
      {{"--fit", "0x200"}, false, nullptr},
      {{"--size", "10x-1"}, false, nullptr},
      {{"--size", "10x10x"}, false, nullptr},
      {{"--dither", "floyd"}, false, nullptr},
      {{"--error", "srgb"}, false, nullptr},
      {{"--colours", "16"}, false, nullptr},
      {{"--colours", "5-2"}, false, nullptr},
      {{"--colours", "1,"}, false, nullptr},
      {{"--colours", ""}, false, nullptr},
      {{"--transparent", "-1"}, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.args[0]) + (c.args.size() > 1 ? std::string(" ").append(c.args[1]) : std::string()));
    PrepOptions o;
    size_t i = 0;
    std::string error;
    const OptionParse r = ParsePrepOption(c.args, i, o, error);
    if (c.ok) {
      ASSERT_EQ(r, OptionParse::Taken) << error;
      EXPECT_EQ(i, c.args.size());
      c.check(o);
    } else {
      EXPECT_EQ(r, OptionParse::Bad);
      EXPECT_THAT(error, HasSubstr(std::string(c.args[0]).substr(0, std::string(c.args[0]).find('='))));
    }
  }
  PrepOptions o;
  size_t i = 0;
  std::string error;
  const auto other = Words({"--name", "x"});
  EXPECT_EQ(ParsePrepOption(other, i, o, error), OptionParse::NotMine);
  EXPECT_EQ(i, 0u);
}

// ---- Sizes ----
TEST(PrepSize, WhatFitsTheConverter) {
  struct Case {
    int width, height;
    bool fits;
  };
  for (const Case& c : {Case{1, 1, true}, Case{639, 1, true}, Case{640, 1, false}, Case{1, 259, true},
                        Case{1, 260, false}, Case{312, 259, true}, Case{504, 259, true},
                        Case{512, 255, true},  // 4 + 64 * 4 * 255 = 65284 array bytes
                        Case{512, 256, false}, // 65540
                        Case{639, 259, false}, Case{0, 10, false}})
    EXPECT_EQ(FitsConverter(c.width, c.height), c.fits) << c.width << "x" << c.height;
}

TEST(PrepSize, ChosenSizes) {
  constexpr bool kKeep = true;
  struct Case {
    int width, height;  // the picture
    int screen;
    SizeRule rule;
    int boxWidth, boxHeight;
    int wantWidth, wantHeight;
    bool keepPixels = false;
  };
  const Case cases[] = {
      // A picture that fits keeps its width; on the 640x350 screen it gets 350/480 as many rows,
      // so that it shows with its own aspect there, unless its pixels are the screen's.
      {320, 200, 12, SizeRule::Auto, 0, 0, 320, 200},
      {320, 200, 9, SizeRule::Auto, 0, 0, 320, 146},
      {320, 200, 9, SizeRule::Auto, 0, 0, 320, 200, kKeep},
      {639, 102, 12, SizeRule::Auto, 0, 0, 639, 102},
      {639, 102, 9, SizeRule::Auto, 0, 0, 639, 74},
      {16, 16, 9, SizeRule::Auto, 0, 0, 16, 12},
      {1, 1, 9, SizeRule::Auto, 0, 0, 1, 1},
      {48, 1, 9, SizeRule::Auto, 0, 0, 48, 1},
      // Too tall for the converter as it is, but not once its rows are scaled: not made smaller.
      {100, 300, 9, SizeRule::Auto, 0, 0, 100, 219},
      // Larger: the largest size that fits, aspect kept as the screen shows it (on the 640x350
      // screen 350/480 as many rows), never wider than the picture.
      {640, 480, 12, SizeRule::Auto, 0, 0, 345, 259},
      {640, 480, 9, SizeRule::Auto, 0, 0, 474, 259},
      {640, 480, 9, SizeRule::Auto, 0, 0, 345, 259, kKeep},
      {2000, 100, 12, SizeRule::Auto, 0, 0, 639, 32},
      {100, 2000, 12, SizeRule::Auto, 0, 0, 12, 240},
      {100, 2000, 9, SizeRule::Auto, 0, 0, 17, 248},
      {1024, 1024, 12, SizeRule::Auto, 0, 0, 259, 259},
      {1024, 1024, 9, SizeRule::Auto, 0, 0, 355, 259},
      // Fit: up or down into the box, and never beyond what the converter takes.
      {200, 100, 12, SizeRule::Fit, 100, 100, 100, 50},
      {200, 100, 9, SizeRule::Fit, 100, 100, 100, 36},
      {200, 100, 9, SizeRule::Fit, 100, 100, 100, 50, kKeep},
      {10, 10, 12, SizeRule::Fit, 200, 150, 150, 150},
      {10, 10, 9, SizeRule::Fit, 200, 150, 200, 146},
      {10, 10, 9, SizeRule::Fit, 200, 150, 150, 150, kKeep},
      {320, 200, 12, SizeRule::Fit, 160, 160, 160, 100},
      {100, 100, 12, SizeRule::Fit, 640, 480, 259, 259},
      // Exact: that size, whatever the screen.
      {320, 200, 9, SizeRule::Exact, 64, 64, 64, 64},
  };
  for (const Case& c : cases) {
    PrepOptions o;
    o.screen = c.screen;
    o.size = c.rule;
    o.width = c.boxWidth;
    o.height = c.boxHeight;
    o.keepPixels = c.keepPixels;
    const PictureSize got = TargetSize(c.width, c.height, o);
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " screen " + std::to_string(c.screen) +
                 " box " + std::to_string(c.boxWidth) + "x" + std::to_string(c.boxHeight) +
                 (c.keepPixels ? " keeping pixels" : ""));
    EXPECT_EQ(got.width, c.wantWidth);
    EXPECT_EQ(got.height, c.wantHeight);
  }
}

// ---- Pictures made here ----
uint16_t Linear(uint8_t srgb) { return uint16_t(std::lround(SrgbToLinear(srgb / 255.0) * 65535)); }

LinearPicture Flat(int w, int h, double r, double g, double b, double a = 1.0) {
  LinearPicture p;
  p.width = w;
  p.height = h;
  for (int i = 0; i < w * h; ++i)
    for (double v : {r, g, b, a}) p.rgba.push_back(uint16_t(std::lround(v * 65535)));
  return p;
}

// A pattern of the 16 display colours, as they are in linear light.
LinearPicture ColourPattern(int w, int h, std::vector<uint8_t>& colours) {
  LinearPicture p;
  p.width = w;
  p.height = h;
  colours.clear();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t n = uint8_t((x * 5 + y * 3 + x * y) % 16);
      colours.push_back(n);
      const Rgb c = kDefaultPalette[n];
      for (uint16_t v : {Linear(c.r), Linear(c.g), Linear(c.b), uint16_t(65535)}) p.rgba.push_back(v);
    }
  return p;
}

// Every colour of the sRGB cube's surface and inside, in steps, with alpha from 0 to 1 by column.
LinearPicture Gradient(int w, int h) {
  LinearPicture p;
  p.width = w;
  p.height = h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int v : {x * 255 / (w - 1), y * 255 / (h - 1), (x + y) * 255 / (w + h - 2)})
        p.rgba.push_back(Linear(uint8_t(v)));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.rgba[(size_t(y) * size_t(w) + size_t(x)) * 4 + 3] = uint16_t(x * 65535 / (w - 1));
  return p;
}

struct Method {
  const char* name;
  Dither dither;
  ErrorSpace space;
};
const Method kMethods[] = {{"fs", Dither::Diffusion, ErrorSpace::Linear},
                           {"fs-oklab", Dither::Diffusion, ErrorSpace::Oklab},
                           {"atkinson", Dither::Atkinson, ErrorSpace::Linear},
                           {"atkinson-oklab", Dither::Atkinson, ErrorSpace::Oklab},
                           {"ordered4", Dither::Ordered4, ErrorSpace::Linear},
                           {"ordered8", Dither::Ordered8, ErrorSpace::Linear},
                           {"none", Dither::None, ErrorSpace::Linear}};

PrepOptions With(const Method& m) {
  PrepOptions o;
  o.dither = m.dither;
  o.errorSpace = m.space;
  return o;
}

// ---- Colours ----
TEST(PrepColours, DisplayColoursStayThemselvesUnderEveryMethod) {
  std::vector<uint8_t> want;
  const LinearPicture p = ColourPattern(37, 23, want);
  for (const Method& m : kMethods) EXPECT_EQ(ChooseColours(p, With(m)).pixels, want) << m.name;
}

// Dithering keeps the light of an area: the mean of the chosen colours in linear light is the
// picture's own. Carrying the error in gamma-encoded values would miss it (mid-grey 80h by
// 55h and AAh in equal parts gives 0.245 instead of 0.216). A 4x4 pattern mixes 16 colours,
// so it comes within a 32nd of the grey steps (0.6 / 32), and of a chromatic area less close;
// error diffusion loses a little there to the bound on the error carried (colours at most a
// tenth past black and white).
TEST(PrepColours, TheMeanLightOfAnAreaIsKept) {
  struct Area {
    double r, g, b;
    bool grey;
  };
  const double mid = SrgbToLinear(0x80 / 255.0);
  for (const Area& a : {Area{mid, mid, mid, true}, Area{0.02, 0.02, 0.02, true}, Area{0.8, 0.8, 0.8, true},
                        Area{0.5, 0.3, 0.2, false}, Area{0.03, 0.02, 0.05, false}, Area{0.9, 0.95, 0.7, false}})
    for (const Method& m : kMethods) {
      if (m.space == ErrorSpace::Oklab || m.dither == Dither::Atkinson || m.dither == Dither::None) continue;
      const bool four = m.dither == Dither::Ordered4;
      const double tolerance = a.grey ? (four ? 0.019 : 0.01) : (four ? 0.04 : 0.025);
      const IndexedImage d = ChooseColours(Flat(128, 128, a.r, a.g, a.b), With(m));
      double sum[3] = {0, 0, 0};
      for (uint8_t n : d.pixels) {
        const Rgb c = kDefaultPalette[n];
        sum[0] += SrgbToLinear(c.r / 255.0), sum[1] += SrgbToLinear(c.g / 255.0), sum[2] += SrgbToLinear(c.b / 255.0);
      }
      const double count = double(d.pixels.size());
      const double want[3] = {a.r, a.g, a.b};
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(sum[c] / count, want[c], tolerance) << m.name << " " << a.r << "," << a.g << "," << a.b;
    }
}

TEST(PrepColours, NoDitherTakesTheNearestByPerceivedDistance) {
  struct Case {
    uint8_t r, g, b;
    uint8_t want;
  };
  // Worked out apart from the program (OKLab by its published matrices). Mid-grey 808080 lies
  // nearer cyan than either grey: OKLab weighs its lightness against light grey's more than its
  // hue against cyan's; 303030 is nearer dark grey than black, C04040 brown than red.
  for (const Case& c : {Case{0x70, 0x70, 0x70, 8}, Case{0x80, 0x80, 0x80, 3}, Case{0x90, 0x90, 0x90, 7},
                        Case{0x30, 0x30, 0x30, 8}, Case{0xB0, 0x60, 0x10, 6}, Case{0xC0, 0x40, 0x40, 6},
                        Case{0x10, 0x10, 0xC0, 1}, Case{0xF0, 0xF0, 0x40, 14}, Case{0x40, 0x90, 0x40, 2}}) {
    PrepOptions o;
    o.dither = Dither::None;
    const IndexedImage d = ChooseColours(Flat(1, 1, SrgbToLinear(c.r / 255.0), SrgbToLinear(c.g / 255.0),
                                              SrgbToLinear(c.b / 255.0)), o);
    EXPECT_EQ(d.pixels[0], c.want) << std::hex << int(c.r) << " " << int(c.g) << " " << int(c.b);
  }
}

// ---- Tiles and transparency ----
// Colours between the display colours, whose dithering carries an error to every neighbour: the
// deep red and the orange of a sheet whose masks let specks through, a mid grey, tan, and others.
const Rgb kBetween[] = {{0xC0, 0x00, 0x00}, {0xFF, 0x80, 0x00}, {0xFF, 0xA5, 0x00}, {0x80, 0x80, 0x80},
                        {0xC0, 0x80, 0x40}, {0x30, 0x60, 0xC0}, {0x40, 0xFF, 0x90}, {0x20, 0x20, 0x20}};

// Columns [from, to) of every row given a colour, or made transparent (alpha 0) with none.
void Paint(LinearPicture& p, int from, int to, std::optional<Rgb> colour) {
  for (int y = 0; y < p.height; ++y)
    for (int x = from; x < to; ++x) {
      uint16_t* px = &p.rgba[(size_t(y) * size_t(p.width) + size_t(x)) * 4];
      if (colour) {
        px[0] = Linear(colour->r), px[1] = Linear(colour->g), px[2] = Linear(colour->b), px[3] = 65535;
      } else {
        px[0] = px[1] = px[2] = px[3] = 0;
      }
    }
}

LinearPicture Painted(int w, int h, std::initializer_list<std::pair<int, std::optional<Rgb>>> columns) {
  LinearPicture p = Flat(w, h, 0, 0, 0);
  int from = 0;
  for (const auto& [to, colour] : columns) Paint(p, from, to, colour), from = to;
  return p;
}

std::vector<uint8_t> Transparent(const LinearPicture& p) {
  std::vector<uint8_t> clear;
  for (size_t i = 0; i < p.rgba.size() / 4; ++i) clear.push_back(p.rgba[i * 4 + 3] < 32768);
  return clear;
}

// Columns [from, to) of the image.
std::vector<uint8_t> ColumnsOf(const IndexedImage& image, uint32_t from, uint32_t to) {
  std::vector<uint8_t> out;
  for (uint32_t y = 0; y < image.height; ++y)
    for (uint32_t x = from; x < to; ++x) out.push_back(image.At(x, y));
  return out;
}

// Two 16x16 tiles side by side, each of one colour or transparent: each tile's colours are those
// it gets alone, and the transparent one is colour 0 throughout.
TEST(PrepTiles, EachTileIsDitheredOnItsOwnAndTransparentPixelsAreColourZero) {
  const size_t count = std::size(kBetween);
  for (const Method& m : kMethods)
    for (size_t i = 0; i < count; ++i)
      for (const std::optional<Rgb> right : {std::optional<Rgb>{}, std::optional<Rgb>{kBetween[(i + 3) % count]}}) {
        const Rgb left = kBetween[i];
        SCOPED_TRACE(std::string(m.name) + " left " + std::to_string(i) +
                     (right ? " beside a colour" : " beside clear"));
        const LinearPicture two = Painted(32, 16, {{16, left}, {32, right}});
        const IndexedImage got = ChooseColoursInTiles(two, With(m), Transparent(two), {16, 16});
        EXPECT_EQ(ColumnsOf(got, 0, 16), ChooseColours(Painted(16, 16, {{16, left}}), With(m)).pixels);
        const std::vector<uint8_t> rightWant =
            right ? ChooseColours(Painted(16, 16, {{16, right}}), With(m)).pixels : std::vector<uint8_t>(256, 0);
        EXPECT_EQ(ColumnsOf(got, 16, 32), rightWant);
      }
}

// Inside one tile, a transparent gap two columns wide (the widest reach of the kernels) passes no
// error: the colours either side are those each side gets alone. The right side starts at a
// multiple of 8, so that the ordered methods' matrices fall on it as they do alone.
TEST(PrepTiles, ATransparentGapPassesNoErrorFromOneSideToTheOther) {
  const size_t count = std::size(kBetween);
  for (const Method& m : kMethods)
    for (size_t i = 0; i < count; ++i) {
      SCOPED_TRACE(std::string(m.name) + " colour " + std::to_string(i));
      const Rgb left = kBetween[i], right = kBetween[(i + 1) % count];
      const LinearPicture gap = Painted(16, 9, {{6, left}, {8, std::nullopt}, {16, right}});
      const IndexedImage got = ChooseColoursInTiles(gap, With(m), Transparent(gap), {});
      EXPECT_EQ(ColumnsOf(got, 0, 6), ChooseColours(Painted(6, 9, {{6, left}}), With(m)).pixels);
      EXPECT_EQ(ColumnsOf(got, 6, 8), std::vector<uint8_t>(18, 0));
      EXPECT_EQ(ColumnsOf(got, 8, 16), ChooseColours(Painted(8, 9, {{8, right}}), With(m)).pixels);
    }
}

TEST(PrepColours, OnlyTheColoursListedAreUsed) {
  const LinearPicture p = Gradient(48, 40);
  for (const uint16_t set : {uint16_t(0x010E), uint16_t(0xFFFE), uint16_t(0x8001), uint16_t(0x0040)})
    for (const Method& m : kMethods) {
      PrepOptions o = With(m);
      o.colours = set;
      uint16_t used = 0;
      for (uint8_t n : ChooseColours(p, o).pixels) used = uint16_t(used | 1u << n);
      EXPECT_EQ(used & ~set, 0) << m.name << " set " << std::hex << set << " used " << used;
      if (set == 0xFFFE && m.dither != Dither::None) {
        EXPECT_EQ(used, 0xFFFE) << m.name << ": a gradient of every colour uses them all";
      }
    }
}

TEST(PrepColours, TheTransparentColourIsExactlyThePixelsBelowHalfAlpha) {
  const LinearPicture p = Gradient(256, 24);  // alpha byte = column
  struct Case {
    int transparent;
    uint16_t colours;
  };
  for (const Case& c : {Case{0, 0xFFFE}, Case{0, 0xFFFF}, Case{5, 0xFFFF}, Case{15, 0x00FF}})
    for (const Method& m : kMethods) {
      PrepOptions o = With(m);
      o.transparent = c.transparent;
      o.colours = c.colours;
      const IndexedImage d = ChooseColours(p, o);
      int wrong = 0;
      for (int y = 0; y < int(d.height); ++y)
        for (int x = 0; x < int(d.width); ++x) {
          const bool clear = p.At(x, y)[3] < 32768;  // columns 0..127
          wrong += (d.At(x, y) == c.transparent) != clear;
        }
      EXPECT_EQ(wrong, 0) << m.name << " transparent " << c.transparent;
    }
}

TEST(PrepColours, WithoutATransparentColourAlphaShowsOverBlack) {
  for (const Method& m : kMethods) {
    const IndexedImage clear = ChooseColours(Flat(16, 16, 1, 1, 1, 0), With(m));
    EXPECT_EQ(clear.pixels, std::vector<uint8_t>(256, 0)) << m.name;
  }
  PrepOptions o;
  o.dither = Dither::None;
  // White at a third of full cover is a dark grey, not white.
  EXPECT_EQ(ChooseColours(Flat(1, 1, 1, 1, 1, 0.1), o).pixels[0], 8);
}

// ---- Resampling ----
TEST(PrepResample, AveragesInLinearLightAndWeighsByAlpha) {
  LinearPicture stripes = Flat(64, 4, 0, 0, 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 1; x < 64; x += 2)
      for (int c = 0; c < 3; ++c) stripes.rgba[(size_t(y) * 64 + size_t(x)) * 4 + size_t(c)] = 65535;
  const LinearPicture half = Resample(stripes, 32, 2);
  ASSERT_EQ(half.rgba.size(), 32u * 2 * 4);
  for (int x = 1; x < 31; ++x) EXPECT_NEAR(half.At(x, 1)[0] / 65535.0, 0.5, 0.02) << x;  // sRGB BCh, not 80h

  // Clear red beside opaque green: the colour of the mix is green's.
  LinearPicture pair = Flat(2, 1, 1, 0, 0, 0);
  for (uint16_t v : {uint16_t(0), uint16_t(65535), uint16_t(0), uint16_t(65535)}) pair.rgba.push_back(v);
  pair.rgba.erase(pair.rgba.begin() + 4, pair.rgba.begin() + 8);
  const LinearPicture one = Resample(pair, 1, 1);
  EXPECT_LT(one.At(0, 0)[0], 1000);
  EXPECT_GT(one.At(0, 0)[1], 64000);
  EXPECT_NEAR(one.At(0, 0)[3] / 65535.0, 0.5, 0.05);
}

}  // namespace
