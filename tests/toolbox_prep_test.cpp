// The prep pipeline in the process: its options, the sizes it chooses, and the colours each
// dithering method picks, against properties any correct dithering has.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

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
  struct Case {
    int width, height;  // the picture
    int screen;
    SizeRule rule;
    int boxWidth, boxHeight;
    int wantWidth, wantHeight;
  };
  const Case cases[] = {
      // A picture that fits keeps its pixels on either screen.
      {320, 200, 12, SizeRule::Auto, 0, 0, 320, 200},
      {320, 200, 9, SizeRule::Auto, 0, 0, 320, 200},
      {639, 102, 12, SizeRule::Auto, 0, 0, 639, 102},
      // Larger: the largest size that fits, aspect kept as the screen shows it (on the 640x350
      // screen 350/480 as many rows).
      {640, 480, 12, SizeRule::Auto, 0, 0, 345, 259},
      {640, 480, 9, SizeRule::Auto, 0, 0, 474, 259},
      {2000, 100, 12, SizeRule::Auto, 0, 0, 639, 32},
      {100, 2000, 12, SizeRule::Auto, 0, 0, 12, 240},
      {1024, 1024, 12, SizeRule::Auto, 0, 0, 259, 259},
      {1024, 1024, 9, SizeRule::Auto, 0, 0, 355, 259},
      // Fit: up or down into the box, and never beyond what the converter takes.
      {200, 100, 12, SizeRule::Fit, 100, 100, 100, 50},
      {200, 100, 9, SizeRule::Fit, 100, 100, 100, 36},
      {10, 10, 12, SizeRule::Fit, 200, 150, 150, 150},
      {10, 10, 9, SizeRule::Fit, 200, 150, 200, 146},
      {320, 200, 12, SizeRule::Fit, 160, 160, 160, 100},
      {100, 100, 12, SizeRule::Fit, 640, 480, 259, 259},
  };
  for (const Case& c : cases) {
    PrepOptions o;
    o.screen = c.screen;
    o.size = c.rule;
    o.width = c.boxWidth;
    o.height = c.boxHeight;
    const PictureSize got = TargetSize(c.width, c.height, o);
    EXPECT_EQ(got.width, c.wantWidth) << c.width << "x" << c.height << " screen " << c.screen << " box "
                                      << c.boxWidth << "x" << c.boxHeight;
    EXPECT_EQ(got.height, c.wantHeight) << c.width << "x" << c.height << " screen " << c.screen << " box "
                                        << c.boxWidth << "x" << c.boxHeight;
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
