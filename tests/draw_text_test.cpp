// DrawTextOpaque and DrawTextClear with a font of the test's own behind vector 43h: cell offsets
// from the font height word, the wrap past column 80, out-of-range rows and columns, the access
// figures and the registers at the end, for both font heights.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw/text.h"
#include "draw_support.h"
#include "services/pc/memory.h"

namespace draw_test {
namespace {

constexpr uint16_t kFontSegment = 0x3000, kFontOffset = 0x0104;

// Glyph scan line `line` of character `code`: a different pattern for every code and line,
// blank for the space so that blank cells show as such.
uint8_t GlyphByte(int code, int line) {
  if (code == ' ') return 0;
  return uint8_t(code * 0x9D ^ line * 0x3B ^ (line << 5) ^ 0x81);
}

class TextTest : public AdapterFixture, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    AdapterFixture::SetUp();
    height_ = GetParam();
    for (int code = 0; code < 256; ++code)
      for (int line = 0; line < height_; ++line)
        PokeByte(kFontSegment, uint16_t(kFontOffset + code * height_ + line), GlyphByte(code, line));
    PokeWord(kVectorSegment, kGraphicsFontVector, kFontOffset);
    PokeWord(kVectorSegment, kGraphicsFontVector + 2, kFontSegment);
    PokeWord(kBiosDataSegment, kBiosFontHeight, uint16_t(height_));
  }

  // A pattern of all 16 colours under the text, so that kept pixels can be told apart.
  static uint8_t Under(int x, int y) { return uint8_t((x * 3 + y * 5 + x / 8) & 15); }
  static void PaintPattern() {
    for (int y = 0; y < 819; ++y)
      for (int x = 0; x < 640; ++x) SetPixel(x, y, Under(x, y));
  }

  // Cell (row, column) shows `code`: glyph pixels `fg`, the others `bg`, or the pattern
  // when bg is negative (clear text).
  void ExpectCell(int row, int column, char code, int fg, int bg) const {
    const int left = (column - 1) * 8, top = (row - 1) * height_;
    for (int line = 0; line < height_; ++line)
      for (int bit = 0; bit < 8; ++bit) {
        const int x = left + bit, y = top + line;
        const bool glyph = GlyphByte(uint8_t(code), line) & (0x80 >> bit);
        const int expected = glyph ? fg : bg < 0 ? Under(x, y) : bg;
        ASSERT_EQ(PixelColour(x, y), expected)
            << "cell " << row << "," << column << " '" << code << "' line " << line << " bit " << bit;
      }
  }
  void ExpectCellUntouched(int row, int column) const {
    for (int line = 0; line < height_; ++line)
      for (int bit = 0; bit < 8; ++bit) {
        const int x = (column - 1) * 8 + bit, y = (row - 1) * height_ + line;
        ASSERT_EQ(PixelColour(x, y), Under(x, y)) << "cell " << row << "," << column;
      }
  }
  // Every cell of rows first to last is either in `drawn` or untouched.
  void ExpectOnlyCells(const std::vector<std::pair<int, int>>& drawn, int lastRow) const {
    for (int row = 1; row <= lastRow; ++row)
      for (int column = 1; column <= 80; ++column) {
        bool isDrawn = false;
        for (const auto& d : drawn) isDrawn |= d.first == row && d.second == column;
        if (!isDrawn) ExpectCellUntouched(row, column);
      }
  }

  int height_ = 16;
};

TEST_P(TextTest, CellOffsetsFollowTheFontHeight) {
  DrawTextClear(2, 1, "\xFF", 0x000F);
  // Cell (2, 1) covers bytes 80 x height, + 80, ... of each plane, one glyph line each.
  const uint16_t top = uint16_t(80 * height_);
  EXPECT_EQ(PlaneByte(0, top), GlyphByte(0xFF, 0));
  EXPECT_EQ(PlaneByte(0, uint16_t(top + 80 * (height_ - 1))), GlyphByte(0xFF, height_ - 1));
  EXPECT_EQ(PlaneByte(0, uint16_t(top - 80)), 0);
  EXPECT_EQ(PlaneByte(0, uint16_t(top + 80 * height_)), 0);
  EXPECT_EQ(top, height_ == 16 ? 1280 : 1120);
}

TEST_P(TextTest, ClearTextKeepsEverythingButTheGlyphPixels) {
  PaintPattern();
  ResetCounters();
  DrawTextClear(1, 75, " 5q ", 0x0802);
  ExpectCell(1, 75, ' ', 2, -1);
  ExpectCell(1, 76, '5', 2, -1);
  ExpectCell(1, 77, 'q', 2, -1);
  ExpectCell(1, 78, ' ', 2, -1);
  ExpectOnlyCells({{1, 76}, {1, 77}}, 3);
  EXPECT_EQ(gAdapter.count.reads, 4u * height_);
  EXPECT_EQ(gAdapter.count.writes, 4u * height_);
  // Per character mode and map mask, then one bit mask per scan line; four at the end.
  EXPECT_EQ(gAdapter.count.portWrites, 4u * (2 + height_) + 4);
  ExpectNormalRegisters();
}

TEST_P(TextTest, ClearTextOnTheBlackBar) {
  DrawTextClear(1, 75, " 5q ", 0x0802);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < 640; ++x) {
      const int column = x / 8 + 1;
      const char code = column == 76 ? '5' : column == 77 ? 'q' : ' ';
      const bool glyph = column >= 75 && column <= 78 && (GlyphByte(code, y) & (0x80 >> (x & 7)));
      ASSERT_EQ(PixelColour(x, y), glyph ? 2 : 0) << x << "," << y;
    }
  EXPECT_EQ(PixelsNot(0).size(), [this] {
    size_t n = 0;
    for (int line = 0; line < height_; ++line)
      n += size_t(__builtin_popcount(GlyphByte('5', line)) + __builtin_popcount(GlyphByte('q', line)));
    return n;
  }());
}

TEST_P(TextTest, OpaqueTextWrapsPastColumn80) {
  PaintPattern();
  ResetCounters();
  DrawTextOpaque(2, 79, "ABCDE", 0x010F);
  ExpectCell(2, 79, 'A', 15, 1);
  ExpectCell(2, 80, 'B', 15, 1);
  ExpectCell(3, 1, 'C', 15, 1);
  ExpectCell(3, 2, 'D', 15, 1);
  ExpectCell(3, 3, 'E', 15, 1);
  ExpectOnlyCells({{2, 79}, {2, 80}, {3, 1}, {3, 2}, {3, 3}}, 5);
  EXPECT_EQ(gAdapter.count.reads, 5u * 2 * height_);
  EXPECT_EQ(gAdapter.count.writes, 5u * 2 * height_);
  // Per character mode and map mask, then two bit masks per scan line; four at the end.
  EXPECT_EQ(gAdapter.count.portWrites, 5u * (2 + 2 * height_) + 4);
  ExpectNormalRegisters();
}

TEST_P(TextTest, LongStringFillsRows) {
  PaintPattern();
  std::string text;
  for (int i = 0; i < 166; ++i) text += char(33 + i % 90);
  ResetCounters();
  DrawTextOpaque(1, 1, text, 0x080E);
  std::vector<std::pair<int, int>> drawn;
  for (int i = 0; i < 166; ++i) {
    const int row = i / 80 + 1, column = i % 80 + 1;
    ExpectCell(row, column, text[size_t(i)], 14, 8);
    drawn.push_back({row, column});
  }
  ExpectOnlyCells(drawn, 4);
  EXPECT_EQ(gAdapter.count.reads, 166u * 2 * height_);
}

TEST_P(TextTest, OneCharacterAtColumn80DoesNotWrap) {
  PaintPattern();
  DrawTextOpaque(4, 80, "Z", 0x0F01);
  ExpectCell(4, 80, 'Z', 1, 15);
  ExpectOnlyCells({{4, 80}}, 6);
}

TEST_P(TextTest, EqualColoursGiveSolidCells) {
  PaintPattern();
  DrawTextOpaque(3, 10, "Hi!", 0x0505);
  for (int column = 10; column <= 12; ++column) ExpectCell(3, column, ' ', 5, 5);
}

TEST_P(TextTest, OnlyTheLow4BitsOfEachColour) {
  DrawTextOpaque(1, 1, "M", 0xF4E2);  // background 4, foreground 2
  ExpectCell(1, 1, 'M', 2, 4);
}

// The empty string, and rows below 1, draw nothing but still put the registers back.
TEST_P(TextTest, NothingDrawnRegistersRestored) {
  struct Case {
    const char* name;
    int16_t row, column;
    std::string_view text;
  };
  const Case cases[] = {{"empty", 5, 5, ""}, {"row 0", 0, 5, "abc"}, {"row -3", -3, 1, "abc"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PaintPattern();
    // Registers left dirty by someone else.
    OutPortWord(kGcIndexPort, 0x3C08);
    OutPortWord(kGcIndexPort, 0x0205);
    OutPortWord(kGcIndexPort, 0x1803);
    OutPortWord(kGcIndexPort, 0x0007);
    ResetCounters();
    DrawTextOpaque(c.row, c.column, c.text, 0x010F);
    EXPECT_EQ(gAdapter.count.reads + gAdapter.count.writes, 0u);
    ExpectNormalRegisters();
    ExpectOnlyCells({}, 30);
  }
}

// A column below 1 starts at column 1; a column past 80 counts on into the next rows, as the
// text itself does when it reaches past column 80.
TEST_P(TextTest, ColumnsOutsideTheRow) {
  struct Case {
    int16_t row, column;
    int firstRow, firstColumn;
  };
  const Case cases[] = {{5, 0, 5, 1}, {5, -7, 5, 1}, {5, -32768, 5, 1},
                        {5, 81, 6, 1}, {5, 200, 7, 40}, {1, 160, 2, 80}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << " column " << c.column);
    PaintPattern();
    DrawTextOpaque(c.row, c.column, "xy", 0x0C0A);
    int row2 = c.firstRow, column2 = c.firstColumn + 1;
    if (column2 > 80) row2 += 1, column2 = 1;
    ExpectCell(c.firstRow, c.firstColumn, 'x', 10, 12);
    ExpectCell(row2, column2, 'y', 10, 12);
    ExpectOnlyCells({{c.firstRow, c.firstColumn}, {row2, column2}}, 9);
    ExpectNormalRegisters();
  }
}

// Text past the last row goes on into display memory that is not shown, wrapping at 65,536.
TEST_P(TextTest, RowsPastTheScreenStayInDisplayMemory) {
  const int16_t row = int16_t(65536 / (80 * height_) + 2);  // beyond the planes' end
  DrawTextClear(row, 1, "\x01", 0x000F);
  const uint16_t top = uint16_t((row - 1) * 80 * height_);
  EXPECT_EQ(PlaneByte(3, top), GlyphByte(1, 0));
  ExpectNormalRegisters();
}

INSTANTIATE_TEST_SUITE_P(FontHeights, TextTest, ::testing::Values(16, 14),
                         [](const auto& info) { return "Height" + std::to_string(info.param); });

}  // namespace
}  // namespace draw_test
