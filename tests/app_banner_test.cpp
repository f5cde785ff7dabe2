// The title banner on both displays: the bar keeps only black and green, the underline on scan
// line 13 from x 135 to 638, the bar's last line black, the lettering inside its box and the tag
// inside its cells.
#include "tests/app_fixture.h"

#include "draw/lines.h"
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
        if (y == 13) {
          EXPECT_EQ(c, (x >= 135 && x <= 638) || (x < 135 && c == 2) ? 2 : 0) << x;
          if (x >= 135) continue;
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

TEST_F(BannerTest, LetteringIsTheTableDrawnLineByLine) {
  // The same segments drawn straight from the table give the same bar: the banner reads the
  // table in order, every record once.
  PrepareScreen();
  DrawBanner();
  std::vector<uint8_t> banner;
  for (int y = 0; y <= 16; ++y)
    for (int x = 0; x < 592; ++x) banner.push_back(PixelColour(x, y));
  PrepareScreen();
  for (int i = 0; i < kBannerRecords; ++i) {
    const int16_t* r = &BannerSegments[4 * i];
    DrawLine(r[0], r[1], r[2], r[3], 2);
  }
  std::vector<uint8_t> direct;
  for (int y = 0; y <= 16; ++y)
    for (int x = 0; x < 592; ++x) direct.push_back(PixelColour(x, y));
  EXPECT_EQ(banner, direct);
}

}  // namespace
