#include "formats/get_put_array.h"

std::vector<uint8_t> EncodeGetPutArray(const IndexedImage& image) {
  const uint32_t width = image.width, height = image.height;
  if (width > kGetPutLargestSide || height > kGetPutLargestSide) return {};
  if (image.pixels.size() < size_t(width) * height) return {};
  std::vector<uint8_t> out(GetPutArrayBytes(width, height), 0);
  out[0] = uint8_t(width);
  out[1] = uint8_t(width >> 8);
  out[2] = uint8_t(height);
  out[3] = uint8_t(height >> 8);
  const uint32_t rowBytes = PlaneRowBytes(width);
  size_t line = kGetPutHeaderBytes;
  for (uint32_t y = 0; y < height; ++y, line += 4 * size_t(rowBytes)) {
    const uint8_t* pixel = image.pixels.data() + size_t(y) * width;
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t bit = uint8_t(0x80 >> (x & 7));
      const size_t at = line + (x >> 3);
      for (uint32_t plane = 0; plane < 4; ++plane)
        if (pixel[x] >> plane & 1) out[at + plane * rowBytes] |= bit;
    }
  }
  return out;
}

GetPutSize GetPutArraySize(std::span<const uint8_t> array) {
  if (array.size() < kGetPutHeaderBytes) return {};
  return {uint32_t(array[0] | array[1] << 8), uint32_t(array[2] | array[3] << 8)};
}

bool DecodeGetPutArray(std::span<const uint8_t> array, IndexedImage& image, std::string& reason) {
  if (array.size() < kGetPutHeaderBytes) {
    reason = "an image array starts with 4 bytes of width and height, this one holds " +
             std::to_string(array.size());
    return false;
  }
  const GetPutSize size = GetPutArraySize(array);
  const uint64_t needed = GetPutArrayBytes(size.width, size.height);
  if (array.size() < needed) {
    reason = std::to_string(size.width) + " x " + std::to_string(size.height) + " pixels need " +
             std::to_string(needed) + " array bytes, there are " + std::to_string(array.size());
    return false;
  }
  image.width = size.width;
  image.height = size.height;
  image.pixels.assign(size_t(size.width) * size.height, 0);
  const uint32_t rowBytes = PlaneRowBytes(size.width);
  size_t line = kGetPutHeaderBytes;
  for (uint32_t y = 0; y < size.height; ++y, line += 4 * size_t(rowBytes)) {
    uint8_t* pixel = image.pixels.data() + size_t(y) * size.width;
    for (uint32_t x = 0; x < size.width; ++x) {
      const size_t at = line + (x >> 3);
      const int shift = 7 - int(x & 7);
      uint8_t colour = 0;
      for (uint32_t plane = 0; plane < 4; ++plane)
        colour |= uint8_t((array[at + plane * rowBytes] >> shift & 1) << plane);
      pixel[x] = colour;
    }
  }
  return true;
}
