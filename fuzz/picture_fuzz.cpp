// Picture decoding and preparation on any file: the first four bytes choose prep's options (the
// dithering, where the error is carried, the screen, the size rule and its size, the colours,
// a transparent colour), the rest is the picture. Whatever the file, prep either makes a picture
// the converter takes, in the colours allowed, or refuses it in one line; a crop of the picture
// at its own size is its first rows and columns. Dithered in tiles with its transparency apart
// (as sprites and sheets are), a transparent pixel is colour 0 and the first tile is what it is
// alone. Made a picture of SCREEN 1, 2, 7, 8 or 13, its pixels are the screen's attributes and the
// array written of it decodes to it again. Read as an animation, a GIF's frames are at most
// kMostFrames, all of the plan's size, the first the picture ReadPicture reads. Given to qvl build
// (every other input: a picture of SCREEN 1, 2, 7, 8 or 13, or a sprite or sheet of SCREEN 9 or
// 12), it makes files of DOS names in its folder only, the image file one of the screen and the
// program a BASIC program, or refuses.
#include <algorithm>
#include <string>

#include "formats/memory_image.h"
#include "formats/screen_arrays.h"
#include "formats/screen_memory.h"
#include "fuzz/fuzz_outputs.h"
#include "fuzz/fuzz_target.h"
#include "toolbox/basic/dialects.h"
#include "toolbox/cli/files.h"
#include "toolbox/commands/screen_image.h"
#include "toolbox/animation.h"
#include "toolbox/picture.h"
#include "toolbox/picture_frames.h"
#include "toolbox/prep.h"
#include "toolbox/screen_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  PrepOptions o;
  o.dither = Dither(data[0] % 5);
  o.errorSpace = data[0] & 8 ? ErrorSpace::Oklab : ErrorSpace::Linear;
  o.screen = data[0] & 16 ? 9 : 12;
  o.keepPixels = data[1] & 4;
  o.size = SizeRule(data[1] % 3);
  o.width = 1 + (data[2] & 63), o.height = 1 + (data[2] >> 6) * 20 + (data[1] >> 4);
  o.colours = uint16_t(data[3] * 0x0101 | 1 << (data[3] & 15));
  o.transparent = data[0] & 32 ? (data[0] >> 6) * 5 : -1;
  if (o.transparent >= 0 && (o.colours & ~(1u << o.transparent)) == 0) o.transparent = -1;
  const std::span<const uint8_t> file(data + 4, size - 4);

  IndexedImage image;
  std::string reason;
  if (PrepPicture(file, o, image, reason)) {
    FUZZ_CHECK(FitsConverter(int(image.width), int(image.height)));
    FUZZ_CHECK(image.pixels.size() == size_t(image.width) * size_t(image.height));
    if (o.size == SizeRule::Exact) FUZZ_CHECK(int(image.width) == o.width && int(image.height) == o.height);
    for (uint8_t c : image.pixels) FUZZ_CHECK(c == o.transparent || (c < 16 && (o.colours >> c & 1)));
  } else {
    FUZZ_CHECK(!reason.empty() && reason.find('\n') == std::string::npos);
  }

  // Two corners of the picture at its own size (the whole of a large one would take the memory
  // the commands never spend): the smaller is the larger's corner.
  LinearPicture large, small;
  std::string whyLarge, whySmall;
  const auto corner = [](int side) {
    return [side](int width, int height, PicturePlan& plan, std::string&) {
      plan = {width, height, std::min(width, side), std::min(height, side)};
      return true;
    };
  };
  const bool decoded = ReadPicture(file, corner(64), large, whyLarge);
  const bool cropped = ReadPicture(file, corner(5), small, whySmall);
  if (decoded) {
    FUZZ_CHECK(large.width >= 1 && large.height >= 1 && large.width <= 64 && large.height <= 64);
    FUZZ_CHECK(large.rgba.size() == size_t(large.width) * size_t(large.height) * 4);
    // The rows after a corner may be damaged, so only a picture read to its larger corner is compared.
    FUZZ_CHECK(cropped);
    FUZZ_CHECK(small.width == std::min(large.width, 5) && small.height == std::min(large.height, 5));
    for (int y = 0; y < small.height; ++y)
      FUZZ_CHECK(std::equal(small.At(0, y), small.At(0, y) + small.width * 4, large.At(0, y)));

    const PictureSize tile{1 + (data[2] & 15), 1 + (data[3] & 15)};
    std::vector<uint8_t> clear;
    for (size_t i = 0; i < large.rgba.size() / 4; ++i) clear.push_back(large.rgba[i * 4 + 3] < 0x8000);
    const IndexedImage tiled = ChooseColoursInTiles(large, o, clear, tile);
    FUZZ_CHECK(tiled.width == uint32_t(large.width) && tiled.height == uint32_t(large.height));
    for (size_t i = 0; i < tiled.pixels.size(); ++i)
      FUZZ_CHECK(clear[i] ? tiled.pixels[i] == 0 : tiled.pixels[i] < 16 && (o.colours >> tiled.pixels[i] & 1));
    LinearPicture first;
    first.width = std::min(tile.width, large.width), first.height = std::min(tile.height, large.height);
    std::vector<uint8_t> firstClear;
    for (int y = 0; y < first.height; ++y) {
      first.rgba.insert(first.rgba.end(), large.At(0, y), large.At(0, y) + first.width * 4);
      firstClear.insert(firstClear.end(), clear.begin() + ptrdiff_t(y) * large.width,
                        clear.begin() + ptrdiff_t(y) * large.width + first.width);
    }
    const IndexedImage alone = ChooseColoursInTiles(first, o, firstClear, {});
    for (int y = 0; y < first.height; ++y)
      for (int x = 0; x < first.width; ++x)
        FUZZ_CHECK(tiled.At(uint32_t(x), uint32_t(y)) == alone.At(uint32_t(x), uint32_t(y)));

    const int toolboxScreens[] = {1, 2, 7, 8, 13};
    ScreenPictureOptions so;
    so.prep = o;
    so.screen = toolboxScreens[data[3] % 5];
    so.cgaPalette = data[3] & 32 ? data[3] >> 6 & 1 : -1;
    so.background = data[3] & 32 ? data[2] & 15 : -1;
    so.ownColours = data[3] & 64;
    ScreenPicture shown;
    std::string whyNot;
    if (MakeScreenPicture(large, so, shown, whyNot)) {
      FUZZ_CHECK(shown.layout && shown.layout->screen.number == so.screen);
      FUZZ_CHECK(shown.image.width == uint32_t(large.width) && shown.image.height == uint32_t(large.height));
      FUZZ_CHECK(shown.image.pixels.size() == large.rgba.size() / 4);
      for (uint8_t c : shown.image.pixels) FUZZ_CHECK(c < shown.layout->colours);
      const std::vector<uint8_t> array = EncodeScreenArray(*shown.layout, shown.image);
      IndexedImage back;
      FUZZ_CHECK(DecodeScreenArray(*shown.layout, array, back, whyNot));
      FUZZ_CHECK(back.width == shown.image.width && back.height == shown.image.height);
      FUZZ_CHECK(back.pixels == shown.image.pixels);
      FUZZ_CHECK(ShownPixels(shown).size() == shown.image.pixels.size());
      // On a full screen, as qvl screen writes it: the screen's display memory reads back the same.
      const uint32_t screenWidth = uint32_t(shown.layout->screen.width), screenHeight = uint32_t(shown.layout->screen.height);
      if (shown.image.width <= screenWidth && shown.image.height <= screenHeight) {
        IndexedImage full{screenWidth, screenHeight, std::vector<uint8_t>(size_t(screenWidth) * screenHeight, 0)};
        for (uint32_t y = 0; y < shown.image.height; ++y)
          for (uint32_t x = 0; x < shown.image.width; ++x) full.pixels[size_t(y) * screenWidth + x] = shown.image.At(x, y);
        const std::vector<std::vector<uint8_t>> memory = EncodeScreenMemory(*shown.layout, full);
        FUZZ_CHECK(memory.size() == size_t(ScreenMemoryFiles(*shown.layout)));
        const std::vector<std::span<const uint8_t>> files(memory.begin(), memory.end());
        IndexedImage again;
        FUZZ_CHECK(DecodeScreenMemory(*shown.layout, files, again, whyNot));
        FUZZ_CHECK(again.pixels == full.pixels);
      }
    } else {
      FUZZ_CHECK(!whyNot.empty() && whyNot.find('\n') == std::string::npos);
    }
    // As a sprite's or a sheet's picture: its transparent pixels attribute 0, and where the colours
    // do not depend on the whole picture, the first tile that tile made alone.
    so.clear = clear;
    so.tile = tile;
    ScreenPicture apart;
    if (MakeScreenPicture(large, so, apart, whyNot)) {
      FUZZ_CHECK(apart.image.pixels.size() == clear.size());
      for (size_t i = 0; i < clear.size(); ++i)
        FUZZ_CHECK(apart.image.pixels[i] < apart.layout->colours && (!clear[i] || apart.image.pixels[i] == 0));
      const bool fixed = so.screen == 1 ? so.cgaPalette >= 0 && so.background >= 0 : !so.ownColours || so.screen != 13;
      ScreenPictureOptions one = so;
      one.clear = firstClear;
      one.tile = {};
      ScreenPicture alone;
      if (fixed && MakeScreenPicture(first, one, alone, whyNot))
        for (int y = 0; y < first.height; ++y)
          for (int x = 0; x < first.width; ++x)
            FUZZ_CHECK(apart.image.At(uint32_t(x), uint32_t(y)) == alone.image.At(uint32_t(x), uint32_t(y)));
    }
  }

  // The picture as an animation's frames (of a GIF: each frame; else the one picture).
  if (file.size() >= 4 && std::equal(file.begin(), file.begin() + 4, "GIF8")) {
    fuzz::EmptyFolders();
    const std::filesystem::path gif = fuzz::Drive() / "ANIM.GIF";
    fuzz::WriteFile(gif, fuzz::Bytes(file.begin(), file.end()));
    std::vector<PictureFrame> frames;
    std::string whyFrames;
    if (ReadGifFrames(gif, corner(32), frames, whyFrames)) {
      FUZZ_CHECK(!frames.empty() && frames.size() <= kMostFrames);
      for (const PictureFrame& frame : frames) {
        FUZZ_CHECK(frame.picture.width == frames[0].picture.width && frame.picture.height == frames[0].picture.height);
        FUZZ_CHECK(frame.picture.width >= 1 && frame.picture.width <= 32 && frame.picture.height >= 1 &&
                   frame.picture.height <= 32);
        FUZZ_CHECK(frame.picture.rgba.size() == size_t(frame.picture.width) * size_t(frame.picture.height) * 4);
        FUZZ_CHECK(frame.delay >= 0);
      }
      if (decoded) {
        FUZZ_CHECK(frames[0].picture.width == std::min(large.width, 32) &&
                   frames[0].picture.height == std::min(large.height, 32));
        for (int y = 0; y < frames[0].picture.height; ++y)
          FUZZ_CHECK(std::equal(frames[0].picture.At(0, y), frames[0].picture.At(0, y) + frames[0].picture.width * 4,
                                large.At(0, y)));
      }
      Animation animation;
      std::string whyAnimation;
      FUZZ_CHECK(ReadAnimation({gif.string()}, corner(32), data[2], animation, whyAnimation));
      FUZZ_CHECK(animation.frames.size() == frames.size() && animation.delays.size() == frames.size());
      for (uint16_t delay : animation.delays) FUZZ_CHECK(delay > 0 && (data[2] == 0 || delay == data[2]));
      const LinearPicture sheet = FramesSideBySide(animation.frames);
      FUZZ_CHECK(sheet.height == frames[0].picture.height &&
                 sheet.width == frames[0].picture.width * int(frames.size()));
    } else {
      FUZZ_CHECK(!whyFrames.empty() && whyFrames.find('\n') == std::string::npos);
    }
  }

  if (data[1] & 8) {
    fuzz::EmptyFolders();
    const char* const names[] = {"picture.png", "Über Bild.gif", "--.jpg", "a.b.c.bmp"};
    const std::filesystem::path picture = fuzz::Drive() / names[data[2] >> 2 & 3], out = fuzz::Drive() / "OUT";
    fuzz::WriteFile(picture, fuzz::Bytes(file.begin(), file.end()));
    std::filesystem::create_directory(out);
    const Dialect& dialect = Dialects()[size_t(data[0] >> 6) % Dialects().size()];
    const int kind = data[2] & 3;  // 0 a picture, 1 a sprite, 2 a sheet, 3 a full screen
    const int toolboxScreens[] = {1, 2, 7, 8, 13};
    const int screen = kind == 1 || kind == 2 ? o.screen : toolboxScreens[data[3] % 5];
    std::vector<std::string> words = {"build", picture.string(), "--dialect", std::string(dialect.option),
                                      "--screen", std::to_string(screen), "--out", out.string()};
    if (kind == 1) words.push_back("--sprite");
    if (kind == 2) words.insert(words.end(), {"--sheet", "8x8"});
    if (kind == 3) words.push_back("--screen-full");
    const fuzz::QvlResult built = fuzz::RunQvl(words);
    FUZZ_CHECK(fuzz::IsTerminalText(built.out));
    std::vector<std::string> listing = fuzz::Listing(fuzz::Drive());
    FUZZ_CHECK(std::find(listing.begin(), listing.end(), "OUT") != listing.end());
    for (const std::string& entry : listing)
      FUZZ_CHECK(entry == "OUT" || entry == picture.filename().string() ||
                 (entry.starts_with("OUT/") && DosFileName(entry.substr(4)) == entry.substr(4)));
    if (built.status == 0) {
      const auto bas = std::find_if(listing.begin(), listing.end(), [](const std::string& e) { return e.ends_with(".BAS"); });
      FUZZ_CHECK(bas != listing.end());
      const fuzz::Bytes program = fuzz::ReadFile(fuzz::Drive() / *bas);
      FUZZ_CHECK(fuzz::IsBasicProgram(std::string_view(reinterpret_cast<const char*>(program.data()), program.size()),
                                      dialect.lineNumbers));
      if (kind == 3) {  // the screen's display memory, each file of the screen's size
        const ScreenLayout& layout = *ScreenLayoutNumbered(screen);
        const std::string stem = bas->substr(0, bas->size() - 4);
        std::vector<fuzz::Bytes> files;
        std::vector<std::span<const uint8_t>> data;
        for (int p = 0; p < ScreenMemoryFiles(layout); ++p) {
          const std::string file = stem + (ScreenMemoryFiles(layout) == 1 ? ".SCR" : ".PL" + std::to_string(p));
          FUZZ_CHECK(std::find(listing.begin(), listing.end(), file) != listing.end());
          files.push_back(fuzz::ReadFile(fuzz::Drive() / file));
        }
        for (const fuzz::Bytes& f : files) {
          MemoryImage image;
          std::string whyNotMemory;
          FUZZ_CHECK(ReadMemoryImage(f, image, whyNotMemory) && image.header.segment == ScreenMemorySegment(layout));
          data.push_back(image.data);
        }
        IndexedImage full;
        std::string whyFull;
        FUZZ_CHECK(DecodeScreenMemory(layout, data, full, whyFull));
      }
      if (kind == 0) {
        const std::string qvl = bas->substr(0, bas->size() - 4) + ".QVL";
        FUZZ_CHECK(std::find(listing.begin(), listing.end(), qvl) != listing.end());
        ScreenImage shown;
        std::string whyShown;
        FUZZ_CHECK(ReadScreenImage(fuzz::ReadFile(fuzz::Drive() / qvl), screen, std::nullopt, shown, whyShown));
        FUZZ_CHECK(shown.picture.width <= uint32_t(shown.layout->screen.width) &&
                   shown.picture.height <= uint32_t(shown.layout->screen.height));
      }
    } else {
      FUZZ_CHECK(!built.err.empty());
    }
  }
  return 0;
}
