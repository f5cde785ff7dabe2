#include "formats/screen_memory.h"

#include "formats/memory_image.h"

namespace {

bool IsCga(const ScreenLayout& layout) { return !layout.Planar() && layout.bitsPerPixel < 8; }

uint32_t LineBytes(const ScreenLayout& layout) {
  return LayoutRowBytes(layout, uint32_t(layout.screen.width));
}

// Where scan line y starts in the (one) file of a packed screen.
size_t PackedLineAt(const ScreenLayout& layout, uint32_t y) {
  if (IsCga(layout)) return size_t(y % 2) * kCgaOddLines + size_t(y / 2) * LineBytes(layout);
  return size_t(y) * LineBytes(layout);
}

}  // namespace

uint16_t ScreenMemorySegment(const ScreenLayout& layout) { return IsCga(layout) ? kCgaSegment : kDisplaySegment; }

int ScreenMemoryFiles(const ScreenLayout& layout) { return layout.Planar() ? layout.planes : 1; }

uint32_t ScreenMemoryBytes(const ScreenLayout& layout) {
  if (IsCga(layout)) return kCgaBufferBytes;
  return LineBytes(layout) * uint32_t(layout.screen.height);
}

std::vector<std::vector<uint8_t>> EncodeScreenMemory(const ScreenLayout& layout, const IndexedImage& screen) {
  const uint32_t width = uint32_t(layout.screen.width), height = uint32_t(layout.screen.height);
  if (screen.width != width || screen.height != height || screen.pixels.size() < size_t(width) * height) return {};
  std::vector<std::vector<uint8_t>> files(size_t(ScreenMemoryFiles(layout)),
                                          std::vector<uint8_t>(ScreenMemoryBytes(layout), 0));
  const uint32_t lineBytes = LineBytes(layout);
  if (layout.Planar()) {
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x) {
        const uint8_t colour = screen.At(x, y);
        for (size_t p = 0; p < files.size(); ++p)
          if (colour >> p & 1) files[p][size_t(y) * lineBytes + x / 8] |= uint8_t(0x80u >> (x % 8));
      }
    return files;
  }
  const int bits = layout.bitsPerPixel, perByte = 8 / bits;
  const uint8_t mask = uint8_t((1u << bits) - 1);
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* line = files[0].data() + PackedLineAt(layout, y);
    for (uint32_t x = 0; x < width; ++x)
      line[x / uint32_t(perByte)] |= uint8_t((screen.At(x, y) & mask) << (8 - bits * (int(x % uint32_t(perByte)) + 1)));
  }
  return files;
}

bool DecodeScreenMemory(const ScreenLayout& layout, std::span<const std::span<const uint8_t>> files,
                        IndexedImage& screen, std::string& reason) {
  const uint32_t width = uint32_t(layout.screen.width), height = uint32_t(layout.screen.height);
  if (files.size() != size_t(ScreenMemoryFiles(layout))) {
    reason = "SCREEN " + std::to_string(layout.screen.number) + "'s memory is " +
             std::to_string(ScreenMemoryFiles(layout)) + (ScreenMemoryFiles(layout) == 1 ? " file" : " files") +
             ", not " + std::to_string(files.size());
    return false;
  }
  for (const std::span<const uint8_t> file : files)
    if (file.size() != ScreenMemoryBytes(layout)) {
      reason = "a file of SCREEN " + std::to_string(layout.screen.number) + "'s memory holds " +
               std::to_string(ScreenMemoryBytes(layout)) + " bytes, not " + std::to_string(file.size());
      return false;
    }
  screen = {width, height, std::vector<uint8_t>(size_t(width) * height, 0)};
  const uint32_t lineBytes = LineBytes(layout);
  const int bits = layout.Planar() ? 1 : layout.bitsPerPixel, perByte = 8 / bits;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      uint8_t value = 0;
      if (layout.Planar()) {
        for (size_t p = 0; p < files.size(); ++p)
          value |= uint8_t((files[p][size_t(y) * lineBytes + x / 8] >> (7 - x % 8) & 1) << p);
      } else {
        const uint8_t byte = files[0][PackedLineAt(layout, y) + x / uint32_t(perByte)];
        value = uint8_t(byte >> (8 - bits * (int(x % uint32_t(perByte)) + 1)) & ((1u << bits) - 1));
      }
      screen.pixels[size_t(y) * width + x] = value;
    }
  return true;
}

std::vector<const ScreenLayout*> ScreensOfMemory(uint16_t segment, uint32_t length) {
  std::vector<const ScreenLayout*> screens;
  for (const ScreenLayout& l : kScreenLayouts)
    if (ScreenMemorySegment(l) == segment && ScreenMemoryBytes(l) == length) screens.push_back(&l);
  return screens;
}
