// The title banner on both displays: the bar keeps only black and green, the underline on scan
// line 13 from x 135 to 638, the bar's last line black, the lettering inside its box and the tag
// inside its cells, and the whole bar as its reviewed image.
#include "tests/app_fixture.h"

#include "services/pc/adapter.h"

namespace {

class BannerTest : public AppFixture {};

TEST_F(BannerTest, TableHoldsTheLetteringThenTheUnderline) {
  for (int i = 0; i < kBannerRecords - 1; ++i) {
    const int16_t* r = &BannerSegments[4 * i];
    for (int j : {0, 2}) {
      EXPECT_GE(r[j], 4) << i;
      EXPECT_LE(r[j], 133) << i;
      EXPECT_GE(r[j + 1], 2) << i;
      EXPECT_LE(r[j + 1], 14) << i;
    }
  }
  const int16_t* last = &BannerSegments[4 * (kBannerRecords - 1)];
  EXPECT_EQ((std::vector<int16_t>(last, last + 4)), (std::vector<int16_t>{135, 13, 638, 13}));
}

TEST_F(BannerTest, BarHoldsLetteringUnderlineAndTag) {
  for (const char* machine : {"vga", "ega"}) {
    SCOPED_TRACE(machine);
    Start(machine);
    PrepareScreen();
    DrawBanner();
    const int cell = ScreenHeight() == 480 ? 16 : 14;
    int lettering = 0, tag = 0;
    int letters[7] = {};
    for (int y = 0; y <= 16; ++y)
      for (int x = 0; x < 640; ++x) {
        const uint8_t c = PixelColour(x, y);
        ASSERT_TRUE(c == 0 || c == 2) << x << "," << y << ": " << int(c);
        if (y == 13 && x >= 135) {  // the underline; left of it the lettering's rules below hold
          EXPECT_EQ(c, x <= 638 ? 2 : 0) << x;
          continue;
        }
        if (c != 2) continue;
        const bool inLettering = x >= 4 && x <= 133 && y >= 2 && y <= 14;
        const bool inTag = x >= 592 && x <= 623 && y < cell;
        EXPECT_TRUE(inLettering || inTag) << x << "," << y;
        lettering += inLettering;
        tag += inTag;
        if (inLettering) ++letters[std::min((x - 4) / 19, 6)];
      }
    for (int x = 0; x < 640; ++x) ASSERT_EQ(PixelColour(x, 16), 0) << x;
    EXPECT_EQ(PixelColour(639, 13), 0);
    for (int i = 0; i < 7; ++i) EXPECT_GT(letters[i], 40) << "letter " << i;
    EXPECT_GT(tag, 20);  // the glyphs of 5 and q
    EXPECT_GT(lettering, 7 * 40);
    // Below the bar the screen stays dark grey.
    for (int x = 0; x < 640; ++x) ASSERT_EQ(PixelColour(x, 17), 8) << x;
  }
}

// The bar as drawn is the reviewed image of it (tests/golden/, made by the program and renewed
// with scripts/renew-banner-golden): every pixel of its 17 scan lines, on both displays.
TEST_F(BannerTest, BarIsTheReviewedImage) {
  for (const char* machine : {"vga", "ega"}) {
    SCOPED_TRACE(machine);
    Start(machine);
    PrepareScreen();
    DrawBanner();
    test_support::Screenshot golden;
    std::string error;
    const std::string file = std::string(QUORVEL_SOURCE_DIR) + "/tests/golden/banner-" + machine + ".png";
    ASSERT_TRUE(test_support::ReadIndexedPng(file, golden, &error)) << error;
    ASSERT_EQ(golden.width, 640);
    ASSERT_EQ(golden.height, ScreenHeight());
    int differing = 0;
    for (int y = 0; y <= 16; ++y)
      for (int x = 0; x < 640; ++x)
        if (PixelColour(x, y) != golden.At(x, y) && ++differing <= 5)
          ADD_FAILURE() << "pixel " << x << "," << y << ": " << int(PixelColour(x, y)) << ", reviewed "
                        << int(golden.At(x, y));
    EXPECT_EQ(differing, 0);
  }
}

}  // namespace
