// The bitmap header check and the layout: the worked values on both displays, the height and
// width boundaries, 16-bit wrapping of the fields, and every refusal with its lines.
#include "tests/app_fixture.h"

namespace ts = test_support;

namespace {

class LayoutTest : public AppFixture {
 protected:
  // A header-only bitmap of that size (the layout reads no pixel data), checked and laid out.
  void LayOut(int32_t width, int32_t height, const char* machine = "vga") {
    if (std::string(machine) != "vga") Start(machine);
    OpenSource(ts::Build4BitBmp(width, height, {}));
    CheckBitmapHeader();
    ComputeLayout();
    ComputeArraySize();
  }
};

struct Worked {
  int width, height, padded, rowBytes, left, top, arrayBytes, arrayLength;
};
const Worked kWorked[] = {
    {16, 16, 16, 8, 216, 140, 132, 132},
    {100, 100, 104, 52, 212, 140, 5204, 5204},
    {320, 200, 320, 160, 0, 56, 32004, 32004},
    {300, 250, 304, 152, 12, 56, 38004, 27532},
    {312, 259, 312, 156, 0, 56, 40408, 25128},
};

TEST_F(LayoutTest, WorkedValuesOnBothDisplays) {
  for (const char* machine : {"vga", "ega"}) {
    for (const Worked& w : kWorked) {
      SCOPED_TRACE(std::string(machine) + " " + std::to_string(w.width) + "x" + std::to_string(w.height));
      LayOut(w.width, w.height, machine);
      const ConverterState& s = gState;
      EXPECT_EQ(s.PixelDataOffset, 118);
      EXPECT_EQ(s.SourceWidth, w.width);
      EXPECT_EQ(s.SourceHeight, w.height);
      EXPECT_EQ(s.PaddedWidth, w.padded);
      EXPECT_EQ(s.RowBytes, w.rowBytes);
      EXPECT_EQ(s.ImageLeft, w.left);
      EXPECT_EQ(s.ImageTop, w.top);
      EXPECT_EQ(s.ImageRight, w.width + w.left - 1);
      EXPECT_EQ(s.ImageBottom, w.height + w.top - 1);
      EXPECT_EQ(s.ArrayBytes, w.arrayBytes);
      EXPECT_EQ(s.ArrayLength, w.arrayLength);
      EXPECT_EQ(s.DataPosition, 119);
      const bool vga = std::string(machine) == "vga";
      EXPECT_EQ(s.DisplayKind, vga ? kDisplayVga : kDisplayEga);
      EXPECT_EQ(s.InfoRow, w.top == 140 ? (vga ? 8 : 9) : 3);
      EXPECT_EQ(s.PanelTop, w.top - (vga ? 31 : 32));
      EXPECT_EQ(s.InfoBoxRow, vga ? 14 : 16);
      EXPECT_EQ(s.PromptBoxTop, vga ? 363 : 321);
      CloseAllFiles();
    }
  }
}

struct Edge {
  int32_t width, height;
  int left, top, right, padded, rowBytes;
};
const Edge kEdges[] = {
    {64, 160, 216, 140, 279, 64, 32},
    {64, 161, 216, 56, 279, 64, 32},
    {64, 259, 216, 56, 279, 64, 32},
    {95, 10, 216, 140, 310, 96, 48},
    {96, 10, 216, 140, 311, 96, 48},
    {312, 10, 0, 140, 311, 312, 156},
    {400, 10, 0, 140, 399, 400, 200},
    {100, 10, 212, 140, 311, 104, 52},
    {104, 10, 208, 140, 311, 104, 52},
    {10, 10, 216, 140, 225, 16, 8},
    {16384, 2, 0, 140, 16383, 16384, 8192},     // the widest row that fits the block
    {0, 10, 216, 140, 215, 0, 0},
    {-9, 10, 216, 140, 206, -9, -4},            // a negative remainder: no rounding up; -4.5 to even
    {-3, 10, 216, 140, 212, -3, -2},            // -1.5 rounds to even
    {-32768, 10, 0, 140, 32767, -32768, -16384},  // 312 - width and the right edge wrap
    {64 + 65536, 10 + 65536, 216, 140, 279, 64, 32},  // only the low halves are read
};

TEST_F(LayoutTest, HeightAndWidthBoundaries) {
  for (const Edge& e : kEdges) {
    SCOPED_TRACE(std::to_string(e.width) + "x" + std::to_string(e.height));
    LayOut(e.width, e.height);
    EXPECT_EQ(gState.ImageLeft, e.left);
    EXPECT_EQ(gState.ImageTop, e.top);
    EXPECT_EQ(gState.ImageRight, e.right);
    EXPECT_EQ(gState.PaddedWidth, e.padded);
    EXPECT_EQ(gState.RowBytes, e.rowBytes);
    CloseAllFiles();
  }
}

TEST_F(LayoutTest, NegativeHeightPassesWithBottomAboveTop) {
  LayOut(40, -30);
  EXPECT_EQ(gState.SourceHeight, -30);
  EXPECT_EQ(gState.ImageTop, 140);
  EXPECT_EQ(gState.ImageBottom, 109);
  EXPECT_LT(gState.ImageBottom, gState.ImageTop);
  EXPECT_EQ(gState.ArrayBytes, 5 * -30 * 4 + 4);
  EXPECT_EQ(gState.ArrayLength, gState.ArrayBytes);
}

TEST_F(LayoutTest, OffsetIsReadByItsLowHalf) {
  auto bytes = ts::Build4BitBmp(16, 16, {});
  ts::PutLe32(bytes, 10, 118 + 3 * 65536);
  OpenSource(bytes);
  CheckBitmapHeader();
  ComputeLayout();
  EXPECT_EQ(gState.PixelDataOffset, 118);
  EXPECT_EQ(gState.DataPosition, 119);
}

struct Refusal {
  const char* name;
  std::vector<uint8_t> bytes;
  std::string lines;  // what the graphics screen received
  std::string source = "P.BMP";
};

TEST_F(LayoutTest, RefusalsPrintTheirLinesAndEnd) {
  auto withOffset = [](uint32_t offset) {
    auto b = ts::Build4BitBmp(16, 16, std::vector<uint8_t>(128, 0x11));
    ts::PutLe32(b, 10, offset);
    return b;
  };
  auto notBm = ts::Build4BitBmp(16, 16, {});
  notBm[1] = 'A';
  const std::string notSixteen =
      "P.BMP Is NOT in 16 Color, 1 Plane format.\nThis program will not make a conversion.\n";
  // A name of 61 characters leaves 19 columns on its row: the rest of the line starts the next.
  const std::string longName = "FOLDERAA/FOLDERBB/FOLDERCC/FOLDERDD/FOLDEREE/FOLDERFF/PIC.BMP";
  const Refusal refusals[] = {
      {"signature", notBm, "NOT a MS BitMaP Image Filename\nOnly the .BMP format will convert.\n"},
      {"8-bit", withOffset(1078), notSixteen},
      {"1-bit", withOffset(62), notSixteen},
      {"V5 header", withOffset(202), notSixteen},
      {"10 bytes", {'B', 'M', 1, 2, 3, 4, 5, 6, 7, 8}, notSixteen},
      {"2 bytes", {'B', 'M'}, notSixteen},
      {"too wide", ts::Build4BitBmp(16385, 2, {}),
       "P.BMP Is TOO WIDE to process.\nThis program will not make a conversion.\n"},
      {"long name, 8-bit", withOffset(1078),
       longName + "\n Is NOT in 16 Color, 1 Plane format.\nThis program will not make a conversion.\n", longName},
      {"long name, too wide", ts::Build4BitBmp(16385, 2, {}),
       longName + "\n Is TOO WIDE to process.\nThis program will not make a conversion.\n", longName},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    Start("vga");  // the previous refusal ended the program and left the text screen
    host.printed.clear();
    std::filesystem::create_directories((drive / r.source).parent_path());
    OpenSource(r.bytes, r.source);
    const uint32_t before = host.ticks;
    EXPECT_EQ(ExitCodeOf([] {
                CheckBitmapHeader();
                ComputeLayout();
              }),
              0);
    EXPECT_EQ(host.printed, r.lines);
    EXPECT_GE(host.ticks - before, 91u);  // Pause (5): 91 ticks
    EXPECT_LE(host.ticks - before, 92u);
    EXPECT_EQ(TextColour(), 10);
    CloseAllFiles();
  }
}

TEST_F(LayoutTest, TooTallIsRefusedAtRow20InTheColourInForce) {
  for (int height : {260, 32767, 65535 + 1 + 300}) {
    SCOPED_TRACE(height);
    Start("vga");  // the previous refusal ended the program and left the text screen
    host.printed.clear();
    SetTextColour(8);
    OpenSource(ts::Build4BitBmp(16, height, {}));
    const uint32_t before = host.ticks;
    CheckBitmapHeader();
    EXPECT_EQ(ExitCodeOf([] { ComputeLayout(); }), 0);
    EXPECT_EQ(host.printed, " IMAGE IS TOO TALL TO PROCESS\n");
    EXPECT_GE(host.ticks - before, 73u);  // Pause (4): 73 ticks
    EXPECT_LE(host.ticks - before, 74u);
    EXPECT_EQ(TextColour(), 8);
    CloseAllFiles();
  }
}

}  // namespace
