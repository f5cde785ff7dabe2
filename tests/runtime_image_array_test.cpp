// The image array and image file: capture and put against an encoding written here from the
// pixels, the size checks, the registers afterwards, and the file's header, length and errors.
#include <gmock/gmock.h>
#include <gtest/gtest.h>


#include <csignal>
#include <filesystem>
#include <random>
#include <vector>

#include "draw_support.h"
#include "services/pc/adapter.h"
#include "services/pc/files.h"
#include "services/pc/machine.h"
#include "services/pc/video_bios.h"
#include "services/runtime/image_array.h"
#include "services/runtime/power_on.h"
#include "services/runtime/screen.h"
#include "tests/test_support.h"

using testing::IsEmpty;

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

using draw_test::SetPixel;

// The array a rectangle of the screen must capture to, built pixel by pixel from the layout:
// width, height, then per line the plane rows 0 to 3, leftmost pixel in bit 7, unused bits 0.
Bytes ExpectedArray(int left, int top, int width, int height) {
  const int rowBytes = (width + 7) / 8;
  Bytes out = {uint8_t(width), uint8_t(width >> 8), uint8_t(height), uint8_t(height >> 8)};
  for (int y = top; y < top + height; ++y)
    for (int p = 0; p < 4; ++p)
      for (int j = 0; j < rowBytes; ++j) {
        uint8_t b = 0;
        for (int i = 0; i < 8 && 8 * j + i < width; ++i)
          if (PixelColour(left + 8 * j + i, y) >> p & 1) b |= uint8_t(0x80 >> i);
        out.push_back(b);
      }
  return out;
}

Bytes ArrayBytesOf(const ImageArray& a, uint32_t count) {
  Bytes out;
  for (uint32_t i = 0; i < count; ++i) out.push_back(ImageArrayByte(a, i));
  return out;
}

void FillRandom(std::mt19937& rng, int x0, int y0, int x1, int y1) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) SetPixel(x, y, uint8_t(rng() & 15));
}

using test_support::ReadBytes;
using test_support::WriteBytes;

// The normal state, with the read map left at plane 3 by the plane-by-plane reads.
void ExpectNormalRegisters() {
  draw_test::ExpectNormalRegisters();
  EXPECT_EQ(gAdapter.gc.readMapSelect, 3);
}

class ImageArrayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PowerOn(*FindMachine("vga"));
    ASSERT_EQ(SetDisplayMode(kMode640x480), ErrorCode::None);
    SetDriveFolder(scratch_.path);
  }
  void TearDown() override { CloseAllFiles(); }
  test_support::ScratchDir scratch_{"imagearray"};
  const fs::path& dir_ = scratch_.path;
};

TEST(ImageArraySize, BytesForSizes) {
  const struct { uint32_t w, h, bytes; } cases[] = {
      {100, 50, 2604}, {10, 1, 12}, {1, 1, 8}, {8, 3, 16}, {9, 3, 28}, {312, 259, 40408}, {169, 88, 7748},
      {0xFFFF, 0xFFFF, 4 + 4u * 0xFFFF * 8192}};
  for (const auto& c : cases) EXPECT_EQ(ImageArrayBytes(c.w, c.h), c.bytes) << c.w << "x" << c.h;
}

// Ten pixels of the colours 0 to 9: the bytes of the worked example, at every left edge and
// whichever corner comes first; saved, the 19-byte file.
TEST_F(ImageArrayTest, TenPixelLineAtEveryShiftAndCornerOrder) {
  const Bytes expected = {0x0A, 0x00, 0x01, 0x00, 0x55, 0x40, 0x33, 0x00, 0x0F, 0x00, 0x00, 0xC0};
  std::mt19937 rng(1);
  for (int left = 0; left < 16; ++left) {
    FillRandom(rng, 0, 0, 639, 2);  // neighbours of every colour
    for (int i = 0; i < 10; ++i) SetPixel(left + 16 + i, 1, uint8_t(i));
    const int16_t x1 = int16_t(left + 16), x2 = int16_t(left + 25);
    for (auto [a, b] : {std::pair{x1, x2}, std::pair{x2, x1}}) {
      ImageArray array(6, 0xBEEF);
      ASSERT_EQ(TryCaptureImage(a, 1, b, 1, array), ErrorCode::None);
      EXPECT_EQ(ArrayBytesOf(array, 12), expected) << "left " << left + 16;
      ExpectNormalRegisters();
    }
  }
  for (int i = 0; i < 10; ++i) SetPixel(16 + i, 1, uint8_t(i));
  ImageArray array(6, 0);
  CaptureImage(16, 1, 25, 1, array);
  SaveImageFile("TEN.QVL", array, 12);
  Bytes file = {0xFD, 0x00, 0x20, 0x00, 0x00, 0x0C, 0x00};
  file.insert(file.end(), expected.begin(), expected.end());
  EXPECT_EQ(ReadBytes(dir_ / "TEN.QVL"), file);
}

// 100 x 50: 2604 bytes, the plane rows where the layout puts them, and a 2611-byte file.
TEST_F(ImageArrayTest, HundredByFiftyWorkedSizes) {
  std::mt19937 rng(2);
  FillRandom(rng, 0, 0, 639, 479);
  ImageArray array(2604 / 2, 0);  // exactly ArrayBytes
  CaptureImage(13, 7, 112, 56, array);
  const Bytes bytes = ArrayBytesOf(array, 2604);
  EXPECT_EQ(bytes, ExpectedArray(13, 7, 100, 50));
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes{0x64, 0x00, 0x32, 0x00}));
  for (int p = 0; p < 4; ++p) {
    uint8_t first = 0;  // pixels 13 to 20 of line 7 in plane p
    for (int i = 0; i < 8; ++i) first |= uint8_t((PixelColour(13 + i, 7) >> p & 1) << (7 - i));
    EXPECT_EQ(bytes[4 + 13 * p], first) << "plane " << p;
    EXPECT_EQ(bytes[16 + 13 * p] & 0x0F, 0) << "unused bits, plane " << p;
  }
  SaveImageFile("HUNDRED.QVL", array, 2604);
  const Bytes file = ReadBytes(dir_ / "HUNDRED.QVL");
  ASSERT_EQ(file.size(), 2611u);
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 7), (Bytes{0xFD, 0x00, 0x20, 0x00, 0x00, 0x2C, 0x0A}));
  EXPECT_EQ(Bytes(file.begin() + 7, file.end()), bytes);
}

// Every left edge mod 8 and widths around the byte boundaries; the unused bits are 0 although
// the pixels beside the rectangle have every colour.
TEST_F(ImageArrayTest, CaptureMatchesLayoutForShiftsAndWidths) {
  std::mt19937 rng(3);
  FillRandom(rng, 0, 0, 639, 479);
  for (int width : {1, 2, 7, 8, 9, 15, 16, 17, 63, 64, 65, 100}) {
    for (int left = 40; left < 48; ++left) {
      const int height = 3;
      const uint32_t need = ImageArrayBytes(uint32_t(width), height);
      ImageArray array(need / 2, 0xBEEF);
      ASSERT_EQ(TryCaptureImage(int16_t(left + width - 1), 12, int16_t(left), 10, array), ErrorCode::None);
      EXPECT_EQ(ArrayBytesOf(array, need), ExpectedArray(left, 10, width, height)) << width << " at " << left;
    }
  }
  // The same pixels at a left edge off and on the byte grid capture to the same bytes.
  FillRandom(rng, 3, 100, 42, 104);
  for (int y = 100; y <= 104; ++y)
    for (int x = 0; x < 40; ++x) SetPixel(200 + x, y, PixelColour(3 + x, y));
  ImageArray off(ImageArrayBytes(40, 5) / 2), on(ImageArrayBytes(40, 5) / 2);
  CaptureImage(3, 100, 42, 104, off);
  CaptureImage(200, 100, 239, 104, on);
  EXPECT_EQ(off, on);
  // Nothing is clipped: past x 639 the capture goes on with the next scan line's first pixels.
  ImageArray past(ImageArrayBytes(16, 1) / 2);
  CaptureImage(636, 5, 651, 5, past);
  for (int p = 0; p < 4; ++p) {
    uint16_t bits = 0;
    for (int i = 0; i < 16; ++i) {
      const uint8_t colour = i < 4 ? PixelColour(636 + i, 5) : PixelColour(i - 4, 6);
      bits = uint16_t(bits | (colour >> p & 1) << (15 - i));
    }
    EXPECT_EQ(ImageArrayByte(past, uint32_t(4 + 2 * p)), bits >> 8) << "plane " << p;
    EXPECT_EQ(ImageArrayByte(past, uint32_t(5 + 2 * p)), bits & 0xFF) << "plane " << p;
  }
}

// Display bytes past the row's last pixel are not read: a 1-pixel capture of the screen's
// last byte reads that one byte per plane, and every plane row reads only what holds pixels.
TEST_F(ImageArrayTest, CaptureReadsOnlyTheBytesHoldingPixels) {
  ImageArray array(ImageArrayBytes(9, 2) / 2);
  const uint64_t before = gAdapter.count.reads;
  CaptureImage(5, 0, 13, 1, array);  // pixels 5 to 13: display bytes 0 and 1
  EXPECT_EQ(gAdapter.count.reads - before, 2u * 4 * 2);
  ImageArray one(4);
  const uint64_t before1 = gAdapter.count.reads;
  CaptureImage(639, 479, 639, 479, one);
  EXPECT_EQ(gAdapter.count.reads - before1, 4u);
}

TEST_F(ImageArrayTest, CaptureIntoTooSmallArrayFailsBeforeWriting) {
  for (auto [w, h] : {std::pair{100, 50}, std::pair{1, 1}, std::pair{169, 88}}) {
    const uint32_t need = ImageArrayBytes(uint32_t(w), uint32_t(h));
    ImageArray exact(need / 2, 0xBEEF);
    EXPECT_EQ(TryCaptureImage(0, 0, int16_t(w - 1), int16_t(h - 1), exact), ErrorCode::None);
    ImageArray small(need / 2 - 1, 0xBEEF);  // two bytes (one element) short
    const uint64_t reads = gAdapter.count.reads;
    EXPECT_EQ(TryCaptureImage(0, 0, int16_t(w - 1), int16_t(h - 1), small), ErrorCode::IllegalFunctionCall);
    EXPECT_EQ(small, ImageArray(need / 2 - 1, 0xBEEF));
    EXPECT_EQ(gAdapter.count.reads, reads);
  }
  ImageArray empty;
  EXPECT_EQ(TryCaptureImage(0, 0, 0, 0, empty), ErrorCode::IllegalFunctionCall);
}

// Captured at one x mod 8 and put at every other one: the pixels come back, and every pixel
// outside the rectangle keeps its colour, also those sharing the edge bytes. Unused bits set
// to 1 in the array are never written.
TEST_F(ImageArrayTest, PutAtAnyShiftReproducesPixelsAndKeepsNeighbours) {
  std::mt19937 rng(4);
  for (int width : {1, 3, 8, 9, 17, 100}) {
    for (int from = 0; from < 8; ++from) {
      FillRandom(rng, 0, 0, 160, 30);
      const int height = 4;
      ImageArray array(ImageArrayBytes(uint32_t(width), height) / 2);
      CaptureImage(int16_t(24 + from), 2, int16_t(24 + from + width - 1), 2 + height - 1, array);
      const Bytes captured = ArrayBytesOf(array, uint32_t(array.size() * 2));
      const int rowBytes = (width + 7) / 8;
      if (width % 8 != 0)
        for (int r = 0; r < 4 * height; ++r)
          SetImageArrayByte(
              array, uint32_t(4 + r * rowBytes + rowBytes - 1),
              uint8_t(ImageArrayByte(array, uint32_t(4 + r * rowBytes + rowBytes - 1)) | (0xFF >> (width % 8))));
      for (int to = 0; to < 8; ++to) {
        FillRandom(rng, 180, 10, 330, 30);
        std::vector<uint8_t> before;
        for (int y = 10; y <= 30; ++y)
          for (int x = 180; x <= 330; ++x) before.push_back(PixelColour(x, y));
        const int px = 200 + to, py = 20;
        ASSERT_EQ(TryPutImage(int16_t(px), int16_t(py), array), ErrorCode::None);
        ExpectNormalRegisters();
        size_t i = 0;
        for (int y = 10; y <= 30; ++y)
          for (int x = 180; x <= 330; ++x, ++i) {
            const bool inside = x >= px && x < px + width && y >= py && y < py + height;
            if (!inside) {
              ASSERT_EQ(PixelColour(x, y), before[i]) << "neighbour " << x << "," << y << " width " << width;
            }
          }
        ImageArray back(array.size());
        CaptureImage(int16_t(px), int16_t(py), int16_t(px + width - 1), int16_t(py + height - 1), back);
        ASSERT_EQ(ArrayBytesOf(back, uint32_t(captured.size())), captured) << width << " from " << from << " to " << to;
      }
    }
  }
}

// Puts that end on the last column or line succeed; one pixel further, or above or left of
// the screen, fails with error 5 and draws nothing. Both screen heights.
TEST_F(ImageArrayTest, PutOutsideTheScreenFailsAndDrawsNothing) {
  for (uint8_t mode : {kMode640x480, kMode640x350}) {
    ASSERT_EQ(SetDisplayMode(mode), ErrorCode::None);
    const int16_t lines = int16_t(ScreenHeight());
    std::mt19937 rng(5);
    FillRandom(rng, 0, 0, 99, 9);
    ImageArray array(ImageArrayBytes(100, 10) / 2);
    CaptureImage(0, 0, 99, 9, array);
    const struct { int16_t x, y; bool ok; } cases[] = {
        {540, 0, true},  {541, 0, false}, {0, int16_t(lines - 10), true}, {0, int16_t(lines - 9), false},
        {-1, 0, false},  {0, -1, false},  {-32768, 0, false},             {32767, 0, false},
        {540, int16_t(lines - 10), true}, {541, int16_t(lines - 9), false}};
    for (const auto& c : cases) {
      const uint64_t writes = gAdapter.count.writes;
      EXPECT_EQ(TryPutImage(c.x, c.y, array), c.ok ? ErrorCode::None : ErrorCode::IllegalFunctionCall)
          << c.x << "," << c.y << " mode " << int(mode);
      if (!c.ok) {
        EXPECT_EQ(gAdapter.count.writes, writes) << c.x << "," << c.y << " mode " << int(mode);
      }
    }
  }
  // Sums that overflow 16 bits, an empty picture and an array shorter than its own size says.
  ImageArray wide = {0xFFFF, 1};
  EXPECT_EQ(TryPutImage(1, 0, wide), ErrorCode::IllegalFunctionCall);
  ImageArray empty = {0, 5, 0, 0};
  EXPECT_EQ(TryPutImage(0, 0, empty), ErrorCode::IllegalFunctionCall);
  ImageArray shortArray = {8, 2, 0, 0, 0, 0};  // 12 bytes; 8 x 2 needs 12: fits
  EXPECT_EQ(TryPutImage(0, 0, shortArray), ErrorCode::None);
  shortArray.pop_back();
  const uint64_t writes = gAdapter.count.writes;
  EXPECT_EQ(TryPutImage(0, 0, shortArray), ErrorCode::IllegalFunctionCall);
  EXPECT_EQ(gAdapter.count.writes, writes);
  ImageArray none;
  EXPECT_EQ(TryPutImage(0, 0, none), ErrorCode::IllegalFunctionCall);
}

// Saved and loaded back byte for byte; a longer file of the same name is cut back.
TEST_F(ImageArrayTest, SaveLoadRoundTripAndCutBack) {
  WriteBytes(dir_ / "PIC.QVL", Bytes(10000, 0x5A));
  std::mt19937 rng(6);
  FillRandom(rng, 0, 0, 99, 49);
  ImageArray array(2604 / 2 + 1, 0);
  CaptureImage(0, 0, 99, 49, array);
  SaveImageFile("pic.qvl", array, 2604);
  const Bytes file = ReadBytes(dir_ / "PIC.QVL");
  EXPECT_EQ(file.size(), 7u + 2604);
  EXPECT_EQ(Bytes(file.begin() + 7, file.end()), ArrayBytesOf(array, 2604));
  ImageArray loaded(2604 / 2, 0xBEEF);
  LoadImageFile("PIC.QVL", loaded);
  EXPECT_EQ(ArrayBytesOf(loaded, 2604), ArrayBytesOf(array, 2604));
  // Only Length bytes are written into the array: the rest keeps what it held.
  ImageArray larger(2000, 0xBEEF);
  LoadImageFile("PIC.QVL", larger);
  EXPECT_EQ(larger[1302], 0xBEEF);
  ImageFileInfo info;
  ASSERT_EQ(TryReadImageFileInfo("PIC.QVL", info), ErrorCode::None);
  EXPECT_EQ(info.length, 2604);
  EXPECT_EQ(info.width, 100);
  EXPECT_EQ(info.height, 50);
  // A save that asks for more bytes than the array holds writes nothing.
  EXPECT_EQ(TrySaveImageFile("OTHER.QVL", array, 4000), ErrorCode::IllegalFunctionCall);
  EXPECT_FALSE(fs::exists(dir_ / "OTHER.QVL"));
}

// A disk that fills up during the save: error 61, and nothing is lost: a new file is not there
// at all, an old one keeps its bytes, and no part of the new one is left beside it.
TEST_F(ImageArrayTest, SaveOnAFullDiskIsError61AndKeepsTheOldFile) {
  const ImageArray array(2604 / 2, 0x1234);
  const Bytes old = {0xFD, 0x00, 0x20, 0x00, 0x00, 0x04, 0x00, 0x08, 0x00, 0x01, 0x00};
  for (const bool existed : {false, true}) {
    if (existed) test_support::WriteBytes(dir_ / "FULL.QVL", old);
    ErrorCode error;
    {
      test_support::FileSizeLimit limit(1000);
      ASSERT_TRUE(limit.ok());
      error = TrySaveImageFile("FULL.QVL", array, 2604);
    }
    EXPECT_EQ(error, ErrorCode::DiskFull);
    if (existed) {
      EXPECT_EQ(test_support::ReadBytes(dir_ / "FULL.QVL"), old);
      EXPECT_EQ(test_support::FilesIn(dir_).size(), 1u);
    } else {
      EXPECT_THAT(test_support::FilesIn(dir_), IsEmpty());
    }
  }
}

TEST_F(ImageArrayTest, LoadRefusesFilesThatAreNotWholeImageFiles) {
  Bytes good = {0xFD, 0x00, 0x20, 0x00, 0x00, 0x0C, 0x00, 0x0A, 0x00, 0x01, 0x00,
                0x55, 0x40, 0x33, 0x00, 0x0F, 0x00, 0x00, 0xC0};
  Bytes wrongSignature = good;
  wrongSignature[0] = 0xFE;
  Bytes bsaveTail = good;
  bsaveTail.push_back(0x1A);  // bytes after the data are not read
  const struct { const char* name; Bytes bytes; ErrorCode load; } cases[] = {
      {"EMPTY.QVL", {}, ErrorCode::BadFileMode},
      {"SIX.QVL", Bytes(good.begin(), good.begin() + 6), ErrorCode::BadFileMode},
      {"SEVEN.QVL", {0xFD, 0, 0, 0, 0, 0, 0}, ErrorCode::None},
      {"SIGN.QVL", wrongSignature, ErrorCode::BadFileMode},
      {"SIGNBIG.QVL", [] { Bytes b(70000, 0); return b; }(), ErrorCode::BadFileMode},
      {"SHORT.QVL", Bytes(good.begin(), good.end() - 1), ErrorCode::BadFileMode},
      {"GOOD.QVL", good, ErrorCode::None},
      {"TAIL.QVL", bsaveTail, ErrorCode::None},
  };
  for (const auto& c : cases) {
    WriteBytes(dir_ / c.name, c.bytes);
    ImageArray array(6, 0xBEEF);
    EXPECT_EQ(TryLoadImageFile(c.name, array), c.load) << c.name;
    if (c.load != ErrorCode::None) {
      EXPECT_EQ(array, ImageArray(6, 0xBEEF)) << c.name;
    }
    ImageFileInfo info;
    EXPECT_EQ(TryReadImageFileInfo(c.name, info), c.load) << c.name;
  }
  ImageArray array(6, 0);
  EXPECT_EQ(TryLoadImageFile("NONE.QVL", array), ErrorCode::FileNotFound);
  EXPECT_FALSE(fs::exists(dir_ / "NONE.QVL"));
  // The array must hold Length bytes: one element short is refused before anything is written.
  ImageArray small(5, 0xBEEF);
  EXPECT_EQ(TryLoadImageFile("GOOD.QVL", small), ErrorCode::IllegalFunctionCall);
  EXPECT_EQ(small, ImageArray(5, 0xBEEF));
}

}  // namespace
