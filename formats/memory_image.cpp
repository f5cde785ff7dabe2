#include "formats/memory_image.h"

#include <cstdio>

std::vector<uint8_t> WriteMemoryImage(std::span<const uint8_t> data, uint16_t segment, uint16_t offset) {
  if (data.size() > kMemoryImageLargestLength) return {};
  const uint16_t length = uint16_t(data.size());
  std::vector<uint8_t> file = {kMemoryImageSignature, uint8_t(segment), uint8_t(segment >> 8),
                               uint8_t(offset),       uint8_t(offset >> 8), uint8_t(length),
                               uint8_t(length >> 8)};
  file.insert(file.end(), data.begin(), data.end());
  return file;
}

std::vector<uint8_t> WriteScreenMemoryImage(std::span<const uint8_t> data, uint16_t segment, uint16_t offset) {
  std::vector<uint8_t> file = WriteMemoryImage(data, segment, offset);
  if (!file.empty()) file.push_back(kMemoryImageClosingByte);
  return file;
}

bool ReadMemoryImage(std::span<const uint8_t> file, MemoryImage& image, std::string& reason) {
  if (file.size() < kMemoryImageHeaderBytes) {
    reason = std::to_string(file.size()) + " bytes: too short for the 7-byte memory-image header";
    return false;
  }
  if (file[0] != kMemoryImageSignature) {
    char text[96];
    std::snprintf(text, sizeof text, "first byte %02Xh: not a memory-image file (BSAVE files begin with FDh)",
                  unsigned(file[0]));
    reason = text;
    return false;
  }
  const auto word = [&](size_t at) { return uint16_t(file[at] | file[at + 1] << 8); };
  image.header = {word(1), word(3), word(5)};
  const size_t held = file.size() - kMemoryImageHeaderBytes;
  if (held < image.header.length) {
    reason = "the header's length is " + std::to_string(image.header.length) + " bytes, the file holds " +
             std::to_string(held) + " after the header";
    return false;
  }
  image.data = file.subspan(kMemoryImageHeaderBytes, image.header.length);
  image.bytesAfterData = uint32_t(held - image.header.length);
  return true;
}
