// The screens' rows (and the array layouts' copies of them): every screen fills a 4:3 display,
// and a number finds its row.
#include <gtest/gtest.h>

#include <numeric>

#include "formats/basic_screens.h"
#include "formats/screen_arrays.h"

namespace {

// A row whose pixel shape does not fill the display (a typo in a size or in the fraction) would
// make every picture for that screen look stretched; each row is checked against the display,
// not against a copy of its own figures.
TEST(BasicScreens, EveryRowsPixelsFillAFourByThreeDisplay) {
  for (const ScreenLayout& layout : kScreenLayouts) {
    const BasicScreen& s = layout.screen;
    SCOPED_TRACE("layout of SCREEN " + std::to_string(s.number));
    EXPECT_EQ(int64_t(s.width) * s.pixelWide * 3, int64_t(s.height) * s.pixelTall * 4);
    EXPECT_EQ(std::gcd(s.pixelTall, s.pixelWide), 1) << "the shape in lowest terms";
    if (const BasicScreen* same = FindBasicScreen(s.number)) {
      EXPECT_EQ(same->pixelTall, s.pixelTall);
      EXPECT_EQ(same->pixelWide, s.pixelWide);
    }
  }
  for (const BasicScreen& s : kBasicScreens) {
    SCOPED_TRACE("SCREEN " + std::to_string(s.number));
    EXPECT_EQ(int64_t(s.width) * s.pixelWide * 3, int64_t(s.height) * s.pixelTall * 4);
    EXPECT_EQ(std::gcd(s.pixelTall, s.pixelWide), 1) << "the shape in lowest terms";
    EXPECT_DOUBLE_EQ(s.PixelAspect() * s.RowsPerSquare(), 1.0);
    EXPECT_EQ(s.SquarePixels(), s.width * 3 == s.height * 4);
    EXPECT_EQ(&BasicScreenNumbered(s.number), &s);
    EXPECT_EQ(FindBasicScreen(s.number), &s);
  }
  EXPECT_NEAR(BasicScreenNumbered(9).PixelAspect(), 480.0 / 350, 1e-12);
  EXPECT_TRUE(BasicScreenNumbered(12).SquarePixels());
  for (const int none : {-1, 0, 5, 99}) {
    EXPECT_EQ(FindBasicScreen(none), nullptr) << none;
    EXPECT_EQ(BasicScreenNumbered(none).number, 12) << none;
  }
}

}  // namespace
