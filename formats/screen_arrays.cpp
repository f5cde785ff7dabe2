#include "formats/screen_arrays.h"

const ScreenLayout* ScreenLayoutNumbered(int number) {
  for (const ScreenLayout& l : kScreenLayouts)
    if (l.screen.number == number) return &l;
  return nullptr;
}

std::string ScreenNumbersText() {
  std::string text;
  for (size_t i = 0; i < std::size(kScreenLayouts); ++i)
    text += std::string(i == 0 ? "" : i + 1 == std::size(kScreenLayouts) ? " or " : ", ") +
            std::to_string(kScreenLayouts[i].screen.number);
  return text;
}

uint32_t StoredWidth(const ScreenLayout& layout, uint32_t width) {
  return layout.Planar() ? width : width * uint32_t(layout.bitsPerPixel);
}

uint32_t LayoutRowBytes(const ScreenLayout& layout, uint32_t width) {
  return uint32_t((uint64_t(width) * uint32_t(layout.bitsPerPixel) + 7) / 8);
}

uint64_t ScreenArrayBytes(const ScreenLayout& layout, uint32_t width, uint32_t height) {
  return kGetPutHeaderBytes + uint64_t(layout.planes) * height * LayoutRowBytes(layout, width);
}

std::string ScreenArrayDim(const ScreenLayout& layout, uint32_t width, uint32_t height, const std::string& name) {
  return "DIM " + name + "(" + std::to_string(DimBound(ScreenArrayBytes(layout, width, height))) + ")";
}

std::vector<uint8_t> EncodeScreenArray(const ScreenLayout& layout, const IndexedImage& image) {
  if (layout.Planar()) return EncodeGetPutArray(image);
  const uint32_t width = image.width, height = image.height;
  const uint32_t stored = StoredWidth(layout, width);
  if (stored > kGetPutLargestSide || height > kGetPutLargestSide) return {};
  if (image.pixels.size() < size_t(width) * height) return {};
  std::vector<uint8_t> out(ScreenArrayBytes(layout, width, height), 0);
  out[0] = uint8_t(stored);
  out[1] = uint8_t(stored >> 8);
  out[2] = uint8_t(height);
  out[3] = uint8_t(height >> 8);
  const int bits = layout.bitsPerPixel;
  const uint8_t mask = uint8_t((1u << bits) - 1);
  const int perByte = 8 / bits;
  const uint32_t rowBytes = LayoutRowBytes(layout, width);
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* line = out.data() + kGetPutHeaderBytes + size_t(y) * rowBytes;
    const uint8_t* pixel = image.pixels.data() + size_t(y) * width;
    for (uint32_t x = 0; x < width; ++x) {
      const int shift = 8 - bits * (int(x % uint32_t(perByte)) + 1);
      line[x / uint32_t(perByte)] |= uint8_t((pixel[x] & mask) << shift);
    }
  }
  return out;
}

bool ScreenArraySize(const ScreenLayout& layout, std::span<const uint8_t> array, GetPutSize& size,
                     std::string& reason) {
  if (array.size() < kGetPutHeaderBytes) {
    reason = "an image array starts with 4 bytes of width and height, this one holds " +
             std::to_string(array.size());
    return false;
  }
  const GetPutSize words = GetPutArraySize(array);
  if (layout.Planar()) {
    size = words;
    return true;
  }
  if (words.width % uint32_t(layout.bitsPerPixel) != 0) {
    reason = "the width word says " + std::to_string(words.width) + " bits, not a whole number of SCREEN " +
             std::to_string(layout.screen.number) + " pixels (" + std::to_string(layout.bitsPerPixel) + " bits each)";
    return false;
  }
  size = {words.width / uint32_t(layout.bitsPerPixel), words.height};
  return true;
}

bool DecodeScreenArray(const ScreenLayout& layout, std::span<const uint8_t> array, IndexedImage& image,
                       std::string& reason) {
  if (layout.Planar()) return DecodeGetPutArray(array, image, reason);
  GetPutSize size;
  if (!ScreenArraySize(layout, array, size, reason)) return false;
  const uint64_t needed = ScreenArrayBytes(layout, size.width, size.height);
  if (array.size() < needed) {
    reason = std::to_string(size.width) + " x " + std::to_string(size.height) + " pixels of SCREEN " +
             std::to_string(layout.screen.number) + " need " + std::to_string(needed) + " array bytes, there are " +
             std::to_string(array.size());
    return false;
  }
  image.width = size.width;
  image.height = size.height;
  image.pixels.assign(size_t(size.width) * size.height, 0);
  const int bits = layout.bitsPerPixel;
  const uint8_t mask = uint8_t((1u << bits) - 1);
  const int perByte = 8 / bits;
  const uint32_t rowBytes = LayoutRowBytes(layout, size.width);
  for (uint32_t y = 0; y < size.height; ++y) {
    const uint8_t* line = array.data() + kGetPutHeaderBytes + size_t(y) * rowBytes;
    uint8_t* pixel = image.pixels.data() + size_t(y) * size.width;
    for (uint32_t x = 0; x < size.width; ++x) {
      const int shift = 8 - bits * (int(x % uint32_t(perByte)) + 1);
      pixel[x] = uint8_t(line[x / uint32_t(perByte)] >> shift & mask);
    }
  }
  return true;
}

std::vector<const ScreenLayout*> ScreensOfArray(std::span<const uint8_t> array) {
  std::vector<const ScreenLayout*> screens;
  for (const ScreenLayout& layout : kScreenLayouts) {
    GetPutSize size;
    std::string reason;
    if (!ScreenArraySize(layout, array, size, reason) || size.width == 0 || size.height == 0) continue;
    if (size.width > uint32_t(layout.screen.width) || size.height > uint32_t(layout.screen.height)) continue;
    const uint64_t bytes = ScreenArrayBytes(layout, size.width, size.height);
    // A BSAVE of whole elements may carry the odd array's last byte to an even length.
    if (array.size() == bytes || array.size() == (bytes + 1) / 2 * 2) screens.push_back(&layout);
  }
  return screens;
}
