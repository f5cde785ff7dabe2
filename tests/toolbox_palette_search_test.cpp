// The search for a palette of the picture's own: the levels it may take, colour 0, the colours
// it must leave alone, and that the picture dithered onto it looks closer to the source.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "toolbox/palette_search.h"

namespace {

// Skin, orange and sky in a smooth sweep: colours the default 16 show only by coarse dithering.
LinearPicture Warm(int w, int h, bool opaque = true) {
  LinearPicture p;
  p.width = w;
  p.height = h;
  p.rgba.resize(size_t(w) * size_t(h) * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double u = double(x) / (w - 1), v = double(y) / (h - 1);
      uint16_t* px = &p.rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
      px[0] = uint16_t(65535 * (0.55 + 0.4 * u));
      px[1] = uint16_t(65535 * (0.18 + 0.3 * u * v));
      px[2] = uint16_t(65535 * (0.05 + 0.5 * v * v));
      // With transparency tested, the left strip is clear.
      px[3] = opaque || x >= w / 4 ? 65535 : 0;
    }
  return p;
}

IndexedImage Dither(const LinearPicture& p, PrepOptions o, const ScreenPalette& palette) {
  o.palette = ShownColours(palette);
  return ChooseColours(p, o);
}

TEST(OwnPalette, TakesOnlyTheScreensLevelsAndKeepsColourZeroBlack) {
  const LinearPicture p = Warm(64, 40);
  for (const int screen : {9, 12}) {
    SCOPED_TRACE("screen " + std::to_string(screen));
    PrepOptions o;
    o.screen = screen;
    const ScreenPalette pal = SearchOwnPalette(p, o);
    EXPECT_EQ(pal.screen, screen);
    EXPECT_EQ(pal.levels[0], (std::array<uint8_t, 3>{0, 0, 0}));
    std::set<std::array<uint8_t, 3>> distinct;
    for (const auto& l : pal.levels) {
      for (const uint8_t v : l) EXPECT_LE(v, HighestLevel(screen));
      distinct.insert(l);
    }
    // The picture has no black: the search spends its colours on the picture's own.
    EXPECT_EQ(distinct.size(), 16u);
    EXPECT_NE(pal, DefaultScreenPalette(screen));
    // The file and the PALETTE numbers take every colour the search gives.
    ScreenPalette back;
    std::string reason;
    ASSERT_TRUE(DecodePaletteFile(EncodePaletteFile(pal), back, reason)) << reason;
    EXPECT_EQ(back, pal);

    const ScreenPalette freed = SearchOwnPalette(p, o, {.freeBackground = true});
    EXPECT_NE(freed.levels[0], (std::array<uint8_t, 3>{0, 0, 0})) << "a picture without black gives colour 0 away";
  }
}

TEST(OwnPalette, LeavesTheTransparentAndTheExcludedColoursAsTheyAre) {
  const LinearPicture p = Warm(64, 40, false);
  PrepOptions o;
  o.screen = 12;
  o.transparent = 5;
  o.colours = uint16_t(0xFFFF & ~(1u << 9));
  const ScreenPalette pal = SearchOwnPalette(p, o);
  const ScreenPalette def = DefaultScreenPalette(12);
  EXPECT_EQ(pal.levels[5], def.levels[5]);
  EXPECT_EQ(pal.levels[9], def.levels[9]);
  const IndexedImage shown = Dither(p, o, pal);
  for (uint32_t y = 0; y < shown.height; ++y)
    for (uint32_t x = 0; x < shown.width; ++x) {
      const bool clear = x < shown.width / 4;
      ASSERT_EQ(shown.At(x, y) == 5, clear) << x << "," << y;
      ASSERT_NE(shown.At(x, y), 9);
    }
}

TEST(OwnPalette, LooksCloserToTheSourceThanTheDefault) {
  const LinearPicture p = Warm(96, 60);
  for (const int screen : {9, 12}) {
    SCOPED_TRACE("screen " + std::to_string(screen));
    PrepOptions o;
    o.screen = screen;
    const ScreenPalette def = DefaultScreenPalette(screen);
    const ScreenPalette own = SearchOwnPalette(p, o);
    const double before = ViewingError(p, Dither(p, o, def), ShownColours(def));
    const double after = ViewingError(p, Dither(p, o, own), ShownColours(own));
    EXPECT_LT(after, before * (screen == 9 ? 0.8 : 0.5)) << before << " -> " << after;
    // The same search, the same palette.
    EXPECT_EQ(SearchOwnPalette(p, o), own);
  }
}

TEST(OwnPalette, ViewingErrorIsZeroForThePictureItselfAndGrowsWithAWrongColour) {
  LinearPicture p;
  p.width = 8;
  p.height = 8;
  p.rgba.assign(8 * 8 * 4, 0);
  IndexedImage shown{8, 8, std::vector<uint8_t>(64, 0)};
  for (size_t i = 0; i < 64; ++i) {
    const bool white = (i % 8) < 4;
    for (size_t c = 0; c < 3; ++c) p.rgba[i * 4 + c] = white ? 65535 : 0;
    p.rgba[i * 4 + 3] = 65535;
    shown.pixels[i] = white ? 15 : 0;
  }
  EXPECT_NEAR(ViewingError(p, shown, kDefaultPalette), 0.0, 1e-3);
  shown.pixels[3 * 8 + 2] = 8;
  const double one = ViewingError(p, shown, kDefaultPalette);
  EXPECT_GT(one, 0.01);
  shown.pixels[5 * 8 + 1] = 8;
  EXPECT_GT(ViewingError(p, shown, kDefaultPalette), one);
}

}  // namespace
