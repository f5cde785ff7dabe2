// The hidden page's files: where the pictures of one image file go on the page, and the four
// plane files of them, checked against a decoding written here (bit p of a colour in plane p,
// the leftmost pixel in bit 7, width / 8 bytes a scan line), on the pages of SCREEN 7, 8 and 9.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/get_put_array.h"
#include "formats/memory_image.h"
#include "toolbox/basic/page_files.h"

namespace {

TEST(PageFiles, PicturesLaidOutOnThePage) {
  struct Case {
    uint32_t width, height, count;
    bool fits;
    uint32_t lines;
    PagePlace last;
    int screen = 9;
  };
  const Case cases[] = {
      {355, 259, 1, true, 259, {0, 0}},
      {320, 200, 1, true, 200, {0, 0}, 7},   // a whole SCREEN 7
      {321, 1, 1, false, 0, {}, 7},
      {1, 201, 1, false, 0, {}, 7},
      {16, 16, 20, true, 16, {304, 0}, 7},   // 20 across SCREEN 7's 320
      {16, 16, 241, false, 0, {}, 7},        // 12 rows of 16 lines pass 200
      {640, 200, 1, true, 200, {0, 0}, 8},
      {16, 16, 41, true, 32, {0, 16}, 8},
      {640, 350, 1, true, 350, {0, 0}},
      {641, 1, 1, false, 0, {}},
      {1, 351, 1, false, 0, {}},
      {16, 16, 40, true, 16, {624, 0}},      // one row exactly
      {16, 16, 41, true, 32, {0, 16}},       // the next row begun
      {32, 32, 110, true, 192, {288, 160}},  // 20 across: 6 rows
      {32, 32, 200, true, 320, {608, 288}},  // 10 full rows
      {32, 32, 201, false, 0, {}},           // 11 rows of 32 lines pass 350
      {213, 175, 6, true, 350, {426, 175}},  // 3 across, 2 down, every line used
      {0, 5, 1, false, 0, {}},
  };
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height) + " x" + std::to_string(c.count);
    PageLayout layout;
    const HiddenPage& page = *HiddenPageOf(c.screen);
    ASSERT_EQ(LayOutOnPage(c.width, c.height, c.count, layout, page), c.fits) << what;
    if (!c.fits) continue;
    ASSERT_EQ(layout.places.size(), c.count) << what;
    EXPECT_EQ(layout.page.screen, c.screen) << what;
    EXPECT_EQ(layout.lines, c.lines) << what;
    EXPECT_EQ(layout.places.back().x, c.last.x) << what;
    EXPECT_EQ(layout.places.back().y, c.last.y) << what;
    for (const PagePlace& p : layout.places) {
      EXPECT_LE(p.x + c.width, page.width) << what;
      EXPECT_LE(p.y + c.height, layout.lines) << what;
    }
  }
}

// Two pictures of 11 x 3 (a width that ends inside a byte, and places that begin inside one)
// with every colour, on each screen's page: each pixel comes back from the four files at its
// place, the rest is 0. Each file records page 1's segment (PC-BASIC's BLOAD writes there) and
// ends with a 1Ah after its data, which PC-BASIC's BLOAD drops where it would drop a last byte
// of 1Ah of the page.
TEST(PageFiles, PlaneFilesHoldEveryPixelAtItsPlace) {
  std::vector<IndexedImage> pictures;
  for (int k = 0; k < 2; ++k) {
    IndexedImage p{11, 3, {}};
    for (uint32_t i = 0; i < 33; ++i) p.pixels.push_back(uint8_t((i * 7 + k * 5) % 16));
    pictures.push_back(p);
  }
  struct Case {
    int screen;
    uint16_t segment;
    uint32_t lineBytes;
  };
  for (const Case& c : {Case{9, 0xA800, 80}, Case{7, 0xA200, 40}, Case{8, 0xA400, 80}}) {
    SCOPED_TRACE("SCREEN " + std::to_string(c.screen));
    ASSERT_NE(HiddenPageOf(c.screen), nullptr);
    PageLayout layout;
    ASSERT_TRUE(LayOutOnPage(11, 3, 2, layout, *HiddenPageOf(c.screen)));
    const std::vector<BesideFile> files = PageFilesOf("TILES.QVL", layout, pictures);
    ASSERT_EQ(files.size(), 4u);
    std::vector<std::vector<uint8_t>> planes;
    for (int p = 0; p < 4; ++p) {
      EXPECT_EQ(files[size_t(p)].dosName, "TILES.PG" + std::to_string(p));
      MemoryImage image;
      std::string reason;
      ASSERT_TRUE(ReadMemoryImage(files[size_t(p)].bytes, image, reason)) << reason;
      EXPECT_EQ(image.header.segment, c.segment);
      EXPECT_EQ(image.header.offset, 0);
      ASSERT_EQ(image.data.size(), 3u * c.lineBytes);
      EXPECT_EQ(image.bytesAfterData, 1u);
      EXPECT_EQ(files[size_t(p)].bytes.back(), 0x1A);
      planes.emplace_back(image.data.begin(), image.data.end());
    }
    for (uint32_t y = 0; y < 3; ++y)
      for (uint32_t x = 0; x < c.lineBytes * 8; ++x) {
        int colour = 0;
        for (int p = 0; p < 4; ++p)
          colour |= (planes[size_t(p)][y * c.lineBytes + x / 8] >> (7 - x % 8) & 1) << p;
        const int want = x < 11 ? pictures[0].At(x, y) : x < 22 ? pictures[1].At(x - 11, y) : 0;
        ASSERT_EQ(colour, want) << x << "," << y;
      }
  }
  // Only the screens with a page 1 of the EGA's have one.
  for (const int screen : {1, 2, 12, 13}) EXPECT_EQ(HiddenPageOf(screen), nullptr) << screen;
}

// The pictures of a sheet's data come out one by one; data too short for them are refused.
TEST(PageFiles, PicturesOfAnImageFilesData) {
  const IndexedImage a{3, 2, {1, 2, 3, 4, 5, 6}}, b{3, 2, {15, 14, 13, 12, 11, 10}};
  std::vector<uint8_t> data = EncodeGetPutArray(a);
  const std::vector<uint8_t> second = EncodeGetPutArray(b);
  data.insert(data.end(), second.begin(), second.end());
  std::vector<IndexedImage> out;
  std::string reason;
  ASSERT_TRUE(PicturesOfArrays(data, 2, second.size(), out, reason)) << reason;
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].pixels, a.pixels);
  EXPECT_EQ(out[1].pixels, b.pixels);
  EXPECT_FALSE(PicturesOfArrays(std::span(data).first(data.size() - 1), 2, second.size(), out, reason));
  EXPECT_FALSE(PicturesOfArrays(data, 3, second.size(), out, reason));
  EXPECT_EQ(PagePlaneFileName("LOGO.QVL", 3), "LOGO.PG3");
  EXPECT_EQ(PagePlaneFileName("LOGO", 0), "LOGO.PG0");
}

}  // namespace
