// The preview: every bitmap pixel in its display colour inside the rectangle and nothing
// outside it, the 8192-byte blocks that always hold whole rows, the padding never drawn, the
// missing data black, and one pixel plot per bitmap pixel.
#include "tests/app_fixture.h"

#include "draw/text.h"
#include "formats/palette.h"
#include "services/pc/adapter.h"

namespace ts = test_support;

namespace {

constexpr uint8_t kGrey = 8;

class PreviewTest : public AppFixture {
 protected:
  // The screen as the main sequence leaves it for the preview, then the preview of `bytes`.
  void Preview(const std::vector<uint8_t>& bytes, const char* machine = "vga") {
    if (std::string(machine) != "vga") Start(machine);
    file = bytes;
    OpenSource(bytes);
    CheckBitmapHeader();
    ComputeLayout();
    ComputeArraySize();
    PrepareScreen();
    before = Screen();
    SetAsidePreviewStorage();
    DrawPreview();
  }
  std::vector<uint8_t> Screen() const {
    std::vector<uint8_t> pixels;
    for (int y = 0; y < ScreenHeight(); ++y)
      for (int x = 0; x < 640; ++x) pixels.push_back(PixelColour(x, y));
    return pixels;
  }
  // Every pixel of the rectangle is the independent decoding's; outside the rectangle and the
  // caption's cells nothing changed.
  void ExpectPreviewOfFile() {
    ts::DecodedBitmap d;
    ASSERT_TRUE(ts::Decode4BitBmp(file, d));
    const ConverterState& s = gState;
    const int cell = ScreenHeight() == 480 ? 16 : 14;
    const int captionTop = (s.InfoRow - 1) * cell, captionLeft = s.ImageLeft / 8 * 8;
    const int captionRight = captionLeft + 8 * int(s.SourceName.size()) - 1;
    const auto after = Screen();
    int mismatches = 0;
    for (int y = 0; y < ScreenHeight(); ++y)
      for (int x = 0; x < 640; ++x) {
        const bool inside = x >= s.ImageLeft && x <= s.ImageRight && y >= s.ImageTop && y <= s.ImageBottom;
        const bool caption = y >= captionTop && y < captionTop + cell && x >= captionLeft && x <= captionRight;
        const uint8_t got = after[size_t(y) * 640 + x];
        if (inside && !d.colours.empty()) {
          const uint8_t want = d.At(x - s.ImageLeft, y - s.ImageTop);
          if (got != want && ++mismatches <= 5)
            ADD_FAILURE() << "pixel " << x << "," << y << ": " << int(got) << " not " << int(want);
        } else if (!caption) {
          if (got != before[size_t(y) * 640 + x] && ++mismatches <= 5)
            ADD_FAILURE() << "changed outside: " << x << "," << y;
        }
      }
    EXPECT_EQ(mismatches, 0);
  }
  std::vector<int32_t> Reads() const {
    return std::vector<int32_t>(gPreviewReads.positions, gPreviewReads.positions + std::min(gPreviewReads.count, 64));
  }
  std::vector<uint8_t> file, before;
};

// Pixel data whose every byte differs from its neighbours and whose padding bytes are not 0.
std::vector<uint8_t> Data(int width, int height, int rows = -1) {
  const int rowBytes = (width + 7) / 8 * 4;
  std::vector<uint8_t> data;
  for (int r = 0; r < (rows < 0 ? height : rows); ++r)
    for (int i = 0; i < rowBytes; ++i) data.push_back(uint8_t(i < (width + 1) / 2 ? (r * 37 + i * 11 + 5) : 0xEE));
  return data;
}

TEST_F(PreviewTest, BitmapIndexShowsWithBitsZeroAndTwoExchanged) {
  for (int i = 0; i < 16; ++i) EXPECT_EQ(DisplayColourOfBitmapIndex(uint8_t(i)), ts::DisplayColourOf(uint8_t(i))) << i;
  // A byte 14h: display colour 4 on the left, 1 on the right.
  Preview(ts::Build4BitBmp(2, 1, {0x14, 0, 0, 0}));
  EXPECT_EQ(PixelColour(216, 140), 4);
  EXPECT_EQ(PixelColour(217, 140), 1);
  EXPECT_EQ(PixelColour(218, 140), kGrey);
}

struct Size {
  int width, height;
};

TEST_F(PreviewTest, RectangleHoldsTheBitmapOnBothDisplays) {
  const Size sizes[] = {{1, 1}, {7, 3}, {10, 4}, {95, 20}, {100, 100}, {312, 259}, {320, 200}, {33, 161}};
  for (const char* machine : {"vga", "ega"})
    for (const Size& z : sizes) {
      SCOPED_TRACE(std::string(machine) + " " + std::to_string(z.width) + "x" + std::to_string(z.height));
      Preview(ts::Build4BitBmp(z.width, z.height, Data(z.width, z.height)), machine);
      ExpectPreviewOfFile();
      CloseAllFiles();
    }
}

TEST_F(PreviewTest, OddWidthDrawsTheHighNibbleOfTheLastByteOnly) {
  // Width 7: bytes 0..3 are used, the low nibble of byte 3 and the padding never show.
  Preview(ts::Build4BitBmp(7, 1, {0x12, 0x34, 0x56, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(PixelColour(216 + 6, 140), DisplayColourOfBitmapIndex(7));
  EXPECT_EQ(PixelColour(216 + 7, 140), kGrey);
  ExpectPreviewOfFile();
}

TEST_F(PreviewTest, BlocksHoldWholeRows) {
  struct Case {
    int width, height;
    std::vector<int32_t> positions;
  };
  const Case cases[] = {
      // RowBytes 156: 52 rows a block; row 53 from a block at 119 + 8112.
      {312, 259, {119, 8231, 16343, 24455, 32567}},
      // RowBytes 128 divides the block: the 64th row ends it, the next block starts with row 65.
      {256, 130, {119, 8311, 16503}},
      // The block is read again after the last row when the next would not fit.
      {312, 52, {119, 8231}},
      {16, 16, {119}},
      // Rows of exactly one block: a new block for every row.
      {16384, 3, {119, 8311, 16503, 24695}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    gPreviewReads = {};
    Preview(ts::Build4BitBmp(c.width, c.height, Data(c.width, c.height)));
    EXPECT_EQ(Reads(), c.positions);
    EXPECT_EQ(gState.DataPosition, c.positions.back());
    if (c.width <= 640) ExpectPreviewOfFile();
    CloseAllFiles();
  }
}

TEST_F(PreviewTest, OnePlotPerPixel) {
  // The caption alone costs what it costs; every bitmap pixel adds one read and one write.
  for (Size z : {Size{10, 4}, Size{312, 259}}) {
    Preview(ts::Build4BitBmp(z.width, z.height, Data(z.width, z.height)));
    const uint64_t start = gAdapter.count.writes;
    DrawTextOpaque(gState.InfoRow, int16_t(gState.ImageLeft / 8 + 1), gState.SourceName, 0x080F);
    const uint64_t caption = gAdapter.count.writes - start;
    gState.DataPosition = 119;
    const uint64_t previewStart = gAdapter.count.writes;
    DrawPreview();
    EXPECT_EQ(gAdapter.count.writes - previewStart - caption, uint64_t(z.width) * uint64_t(z.height));
    CloseAllFiles();
  }
}

TEST_F(PreviewTest, MissingDataIsBlackAtTheTop) {
  // 20 rows announced, 12 present and the 13th cut in the middle.
  auto data = Data(24, 20, 12);
  data.resize(data.size() + 5, 0x99);
  Preview(ts::Build4BitBmp(24, 20, data));
  ExpectPreviewOfFile();
  EXPECT_EQ(PixelColour(216, 140), 0);                  // the top row: no data
  EXPECT_EQ(PixelColour(217, 140 + 19), DisplayColourOfBitmapIndex(5));  // the bottom row: the first file row
}

TEST_F(PreviewTest, OnlyTheCaptionWithoutRowsOrColumns) {
  // Width -32768: the layout's 16-bit sums give ImageLeft 0 and ImageRight 32767.
  for (Size z : {Size{16, 0}, Size{16, -5}, Size{0, 16}, Size{-16, 16}, Size{-32768, 16}}) {
    SCOPED_TRACE(std::to_string(z.width) + "x" + std::to_string(z.height));
    Preview(ts::Build4BitBmp(z.width, z.height, std::vector<uint8_t>(200, 0x77)));
    ExpectPreviewOfFile();  // the rectangle is empty: only the caption may change
    CloseAllFiles();
  }
}

TEST_F(PreviewTest, WiderThanTheScreenIsNotClipped) {
  // Width 700: x 640 to 699 go on as they are, into the start of the next scan line.
  Preview(ts::Build4BitBmp(700, 3, Data(700, 3)));
  ts::DecodedBitmap d;
  ASSERT_TRUE(ts::Decode4BitBmp(file, d));
  // Screen row 141 holds picture row 1, its start overwritten by the end of row 0 (drawn later).
  for (int x = 0; x < 60; ++x) EXPECT_EQ(PixelColour(x, 141), d.At(640 + x, 0)) << x;
  for (int x = 60; x < 640; ++x) EXPECT_EQ(PixelColour(x, 141), d.At(x, 1)) << x;
}

}  // namespace
