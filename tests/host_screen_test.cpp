// Screenshots and the window's picture: the PNG writer (read back with libpng), the numbered
// snapshots of the shown screen (colour numbers from the planes, the palette's colours), and
// the 4:3 picture at whole-number scales.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/png/png_writer.h"
#include "host/display/screen.h"
#include "services/pc/adapter.h"
#include "services/pc/machine.h"
#include "services/pc/memory.h"
#include "services/pc/start_machine.h"
#include "services/pc/video_bios.h"

using testing::HasSubstr;

namespace fs = std::filesystem;

namespace {

struct PngImage {
  int width = 0, height = 0, colourType = -1, bitDepth = 0;
  std::vector<png_color> palette;
  std::vector<uint8_t> pixels;
};

// An independent reading of the file: libpng's own reader, no transformations.
bool ReadPng(const fs::path& file, PngImage& image) {
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (!in) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(in);
    return false;
  }
  png_init_io(png, in);
  png_read_info(png, info);
  png_set_packing(png);  // indexes of fewer than 8 bits: one byte each
  image.width = int(png_get_image_width(png, info));
  image.height = int(png_get_image_height(png, info));
  image.colourType = png_get_color_type(png, info);
  image.bitDepth = png_get_bit_depth(png, info);
  png_colorp colours = nullptr;
  int count = 0;
  if (png_get_PLTE(png, info, &colours, &count)) image.palette.assign(colours, colours + count);
  image.pixels.resize(size_t(image.width) * size_t(image.height));
  for (int y = 0; y < image.height; ++y)
    png_read_row(png, image.pixels.data() + size_t(y) * size_t(image.width), nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(in);
  return true;
}

struct ScratchFolder {
  fs::path path;
  ScratchFolder() {
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    path = fs::temp_directory_path() /
           ("quorvel-" + std::string(test->name()) + "-" + std::to_string(getpid()));
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~ScratchFolder() { fs::remove_all(path); }
};

TEST(PngWriter, WritesIndexedPixelsAndPalette) {
  ScratchFolder folder;
  // Up to 16 colours are packed two pixels to a byte; an odd width leaves half a byte over.
  const struct {
    int width, paletteSize, bitDepth;
  } cases[] = {{13, 16, 4}, {21, 5, 4}, {13, 200, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.paletteSize);
    const int w = c.width, h = 5;
    std::vector<uint8_t> pixels(size_t(w * h));
    for (int i = 0; i < w * h; ++i) pixels[size_t(i)] = uint8_t((i * 7) % c.paletteSize);
    std::vector<Rgb> palette(size_t(c.paletteSize));
    for (int n = 0; n < c.paletteSize; ++n)
      palette[size_t(n)] = {uint8_t(n * 16), uint8_t(255 - n), uint8_t(n * 3 + 1)};
    std::string error;
    ASSERT_TRUE(WriteIndexedPng(folder.path / "a.png", w, h, pixels.data(), palette.data(), c.paletteSize, error))
        << error;
    PngImage image;
    ASSERT_TRUE(ReadPng(folder.path / "a.png", image));
    EXPECT_EQ(image.width, w);
    EXPECT_EQ(image.height, h);
    EXPECT_EQ(image.colourType, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(image.bitDepth, c.bitDepth);
    ASSERT_EQ(image.palette.size(), size_t(c.paletteSize));
    for (int n = 0; n < c.paletteSize; ++n) {
      EXPECT_EQ(image.palette[size_t(n)].red, palette[size_t(n)].r);
      EXPECT_EQ(image.palette[size_t(n)].green, palette[size_t(n)].g);
      EXPECT_EQ(image.palette[size_t(n)].blue, palette[size_t(n)].b);
    }
    EXPECT_EQ(image.pixels, pixels);
  }
}

TEST(PngWriter, RefusesWhatItCannotWrite) {
  ScratchFolder folder;
  uint8_t pixels[4] = {0, 1, 2, 3};
  Rgb palette[3] = {}, palette4[4] = {};
  std::string error;
  EXPECT_FALSE(WriteIndexedPng(folder.path / "a.png", 2, 2, pixels, palette, 3, error));  // index 3
  // An index of 16 for 16 colours, among eight others or in the last few pixels.
  Rgb palette16[16] = {};
  for (const size_t at : {size_t(3), size_t(17)}) {
    std::vector<uint8_t> row(19, 15);
    row[at] = 16;
    EXPECT_FALSE(WriteIndexedPng(folder.path / "c.png", 19, 1, row.data(), palette16, 16, error)) << at;
    EXPECT_FALSE(fs::exists(folder.path / "c.png"));
  }
  EXPECT_FALSE(WriteIndexedPng(folder.path / "missing" / "a.png", 2, 2, pixels, palette4, 4, error));
  EXPECT_THAT(error, HasSubstr("missing"));
  EXPECT_FALSE(WriteIndexedPng(folder.path / "b.png", 0, 2, pixels, palette, 3, error));
  EXPECT_FALSE(fs::exists(folder.path / "b.png"));
}

// A screen whose every pixel has a colour of its own pattern, and a DAC with distinct colours.
void PaintTestScreen(uint8_t mode) {
  ResetAdapter(AdapterFamily::Vga);
  PokeByte(kBiosDataSegment, kBiosVideoMode, mode);
  for (int n = 0; n < 16; ++n) {
    gAdapter.attr.palette[n] = uint8_t(n);
    gAdapter.dac.rgb[n][0] = uint8_t(n * 4);
    gAdapter.dac.rgb[n][1] = uint8_t(63 - n);
    gAdapter.dac.rgb[n][2] = uint8_t(n * 2 + 1);
  }
  for (int offset = 0; offset < 65536; ++offset)
    for (int p = 0; p < 4; ++p) SetPlaneByte(p, uint16_t(offset), uint8_t(offset * (p + 3) + p * 0x55 + (offset >> 7)));
}

void ExpectSnapshotShowsScreen(const fs::path& file, int height) {
  PngImage image;
  ASSERT_TRUE(ReadPng(file, image)) << file;
  ASSERT_EQ(image.width, 640);
  ASSERT_EQ(image.height, height);
  EXPECT_EQ(image.colourType, PNG_COLOR_TYPE_PALETTE);
  ASSERT_EQ(image.palette.size(), 16u);
  for (int n = 0; n < 16; ++n) {
    const Rgb c = ShownColour(uint8_t(n));
    EXPECT_EQ(image.palette[size_t(n)].red, c.r) << n;
    EXPECT_EQ(image.palette[size_t(n)].green, c.g) << n;
    EXPECT_EQ(image.palette[size_t(n)].blue, c.b) << n;
  }
  int wrong = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < 640; ++x) wrong += image.pixels[size_t(y) * 640 + size_t(x)] != PixelColour(x, y);
  EXPECT_EQ(wrong, 0);
}

TEST(Snapshots, NumberedShotsOfTheShownGraphicsScreen) {
  ScratchFolder folder;
  Snapshots shots{folder.path};
  PaintTestScreen(0x12);
  TakeSnapshot(shots);
  ExpectSnapshotShowsScreen(folder.path / "0001.png", 480);
  // A changed DAC entry shows in the next shot's palette; the colour numbers stay.
  gAdapter.dac.rgb[5][0] = 63, gAdapter.dac.rgb[5][1] = 0, gAdapter.dac.rgb[5][2] = 0;
  TakeSnapshot(shots);
  ExpectSnapshotShowsScreen(folder.path / "0002.png", 480);
  // The EGA's palette register colours and its 350 scan lines.
  PaintTestScreen(0x10);
  ResetAdapter(AdapterFamily::Ega);
  PaintTestScreen(0x10);
  gAdapter.family = AdapterFamily::Ega;
  for (int n = 0; n < 16; ++n) gAdapter.attr.palette[n] = uint8_t(n < 8 ? n : 0x30 + n);
  TakeSnapshot(shots);
  ExpectSnapshotShowsScreen(folder.path / "0003.png", 350);
  // The text screen has no graphics screen to take.
  PokeByte(kBiosDataSegment, kBiosVideoMode, 0x03);
  TakeSnapshot(shots);
  EXPECT_EQ(shots.taken, 3);
  EXPECT_FALSE(fs::exists(folder.path / "0004.png"));
  ResetAdapter(AdapterFamily::Vga);
}

TEST(Snapshots, NoFolderNoShots) {
  Snapshots shots;
  PaintTestScreen(0x12);
  TakeSnapshot(shots);
  EXPECT_EQ(shots.taken, 0);
  ResetAdapter(AdapterFamily::Vga);
}

TEST(ShownPicture, ModesFillTheFourThreeAreaAtEveryScale) {
  auto screen = std::make_unique<ShownScreen>();
  for (int n = 0; n < 16; ++n)
    screen->rgb[n][0] = uint8_t(n), screen->rgb[n][1] = uint8_t(n * 2), screen->rgb[n][2] = 7;
  for (const int height : {480, 350}) {
    screen->width = 640, screen->height = height, screen->colours = 16;
    // Each scan line gets a number of its own in its first pixel; the others follow x.
    std::vector<int> lineOf(kShownHeight);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < 640; ++x) screen->pixels[y * 640 + x] = uint8_t(x == 0 ? y % 16 : (x / 3) % 16);
    for (const int scale : {1, 2, 3}) {
      SCOPED_TRACE("height " + std::to_string(height) + " scale " + std::to_string(scale));
      const int w = 640 * scale, h = 480 * scale, pitch = w + 5;
      std::vector<uint32_t> out(size_t(pitch) * size_t(h), 0xDEADBEEF);
      ScaleShownScreen(*screen, scale, out.data(), pitch);
      const auto colour = [&](int n) { return uint32_t(n) << 16 | uint32_t(n * 2) << 8 | 7u; };
      std::vector<int> rowsShowing(size_t(height), 0);
      for (int row = 0; row < h; ++row) {
        const int source = SourceRow(row / scale, height);
        ASSERT_GE(source, 0);
        ASSERT_LT(source, height);
        if (row % scale == 0) ++rowsShowing[size_t(source)];
        const uint32_t* line = out.data() + size_t(row) * size_t(pitch);
        for (int x = 0; x < w; ++x) {
          const int px = x / scale;
          const int expected = px == 0 ? source % 16 : (px / 3) % 16;
          ASSERT_EQ(line[x], colour(expected)) << "row " << row << " x " << x;
        }
        ASSERT_EQ(line[w], 0xDEADBEEF);  // nothing beyond the picture's width
      }
      // 480 lines show 1:1; 350 lines are stretched evenly: each shown once or twice, in order.
      for (int y = 0; y < height; ++y) {
        EXPECT_GE(rowsShowing[size_t(y)], 1) << y;
        EXPECT_LE(rowsShowing[size_t(y)], height == 480 ? 1 : 2) << y;
      }
      EXPECT_EQ(SourceRow(479, height), height - 1);
    }
  }
}

// A mode of 320 pixels a line (40 bytes) on a machine of the test's own: the shown screen, the
// 4:3 picture and the screenshot follow its record.
constexpr VideoMode kNarrow{.number = 0x0D, .graphics = true, .width = 320, .height = 200, .bytesPerLine = 40,
                            .columns = 40, .rows = 14, .fontHeight = 14, .colours = 16, .pageSize = 0x2000};
constexpr const VideoMode* kNarrowMachineModes[] = {&kText400, &kNarrow};

TEST(ShownPicture, ANarrowModeIsShownAtItsOwnWidthAndWidened) {
  MachineProfile machine = *FindMachine("vga");
  machine.modes = kNarrowMachineModes;
  StartMachine(machine);
  Registers r{.ax = kNarrow.number};
  VideoBiosInt10(r);
  for (uint32_t offset = 0; offset < 65536; ++offset) gAdapter.cell[offset] = offset * 2654435761u;
  auto screen = std::make_unique<ShownScreen>();
  ReadShownScreen(*screen);
  ASSERT_EQ(screen->width, 320);
  ASSERT_EQ(screen->height, 200);
  ASSERT_EQ(screen->colours, 16);
  int wrong = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      const uint32_t c = gAdapter.cell[y * 40 + x / 8] >> (7 - x % 8);
      wrong += screen->pixels[y * 320 + x] != ((c & 1) | (c >> 7 & 2) | (c >> 14 & 4) | (c >> 21 & 8));
    }
  EXPECT_EQ(wrong, 0);

  // At scale 2 the picture is 1280x960: each pixel four wide, each scan line shown on 4.8 rows.
  std::vector<uint32_t> out(size_t(1280) * 960);
  ScaleShownScreen(*screen, 2, out.data(), 1280);
  const auto shown = [&](int n) {
    return uint32_t(screen->rgb[n][0]) << 16 | uint32_t(screen->rgb[n][1]) << 8 | screen->rgb[n][2];
  };
  wrong = 0;
  for (int row = 0; row < 960; ++row)
    for (int x = 0; x < 1280; ++x)
      wrong += out[size_t(row) * 1280 + size_t(x)] != shown(screen->pixels[SourceRow(row / 2, 200) * 320 + x / 4]);
  EXPECT_EQ(wrong, 0);

  ScratchFolder folder;
  Snapshots shots{folder.path};
  TakeSnapshot(shots);
  PngImage image;
  ASSERT_TRUE(ReadPng(folder.path / "0001.png", image));
  EXPECT_EQ(image.width, 320);
  EXPECT_EQ(image.height, 200);
  EXPECT_TRUE(std::equal(image.pixels.begin(), image.pixels.end(), screen->pixels));
  StartMachine(*FindMachine("vga"));
}

}  // namespace

TEST(Snapshots, MissingFolderIsMadeAtTheFirstShot) {
  ScratchFolder folder;
  Snapshots shots{folder.path / "run" / "snaps"};
  PaintTestScreen(0x12);
  TakeSnapshot(shots);
  EXPECT_FALSE(shots.failed);
  ExpectSnapshotShowsScreen(folder.path / "run" / "snaps" / "0001.png", 480);
  ResetAdapter(AdapterFamily::Vga);
}
