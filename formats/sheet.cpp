#include "formats/sheet.h"

std::vector<uint8_t> EncodeSheet(std::span<const IndexedImage> pictures) {
  if (pictures.empty()) return {};
  std::vector<uint8_t> out;
  for (const IndexedImage& p : pictures) {
    if (p.width != pictures[0].width || p.height != pictures[0].height) return {};
    std::vector<uint8_t> array = EncodeGetPutArray(p);
    if (array.empty()) return {};
    if (array.size() % 2) array.push_back(0);
    out.insert(out.end(), array.begin(), array.end());
  }
  return out;
}

bool ReadSheet(std::span<const uint8_t> data, SheetLayout& layout, std::string& reason) {
  const GetPutSize size = GetPutArraySize(data);
  if (size.width == 0 || size.height == 0) {
    reason = "no picture's width and height at its start";
    return false;
  }
  const uint64_t stride = 2 * GetPutArrayElements(size.width, size.height);
  if (data.size() % stride != 0 || data.size() / stride < 2) {
    reason = std::to_string(data.size()) + " bytes are not two or more arrays of " + std::to_string(size.width) +
             " x " + std::to_string(size.height) + " pixels (" + std::to_string(stride) + " bytes each)";
    return false;
  }
  for (uint64_t at = stride; at < data.size(); at += stride) {
    const GetPutSize next = GetPutArraySize(data.subspan(at));
    if (next.width != size.width || next.height != size.height) {
      reason = "the array at byte " + std::to_string(at) + " is " + std::to_string(next.width) + " x " +
               std::to_string(next.height) + " pixels, the first " + std::to_string(size.width) + " x " +
               std::to_string(size.height);
      return false;
    }
  }
  layout = {size.width, size.height, uint32_t(data.size() / stride), uint32_t(stride / 2)};
  return true;
}

std::vector<uint8_t> EncodeScreenSheet(const ScreenLayout& screen, std::span<const IndexedImage> pictures) {
  if (screen.Planar()) return EncodeSheet(pictures);
  if (pictures.empty()) return {};
  std::vector<uint8_t> out;
  for (const IndexedImage& p : pictures) {
    if (p.width != pictures[0].width || p.height != pictures[0].height) return {};
    std::vector<uint8_t> array = EncodeScreenArray(screen, p);
    if (array.empty()) return {};
    if (array.size() % 2) array.push_back(0);
    out.insert(out.end(), array.begin(), array.end());
  }
  return out;
}

bool ReadScreenSheet(const ScreenLayout& screen, std::span<const uint8_t> data, SheetLayout& layout,
                     std::string& reason) {
  GetPutSize size;
  if (!ScreenArraySize(screen, data, size, reason)) return false;
  if (size.width == 0 || size.height == 0 || size.width > uint32_t(screen.screen.width) ||
      size.height > uint32_t(screen.screen.height)) {
    reason = "its first words say " + std::to_string(size.width) + " x " + std::to_string(size.height) +
             " pixels, no picture of SCREEN " + std::to_string(screen.screen.number);
    return false;
  }
  const uint64_t stride = 2 * ScreenArrayElements(screen, size.width, size.height);
  if (data.size() % stride != 0 || data.size() / stride < 2) {
    reason = std::to_string(data.size()) + " bytes are not two or more SCREEN " + std::to_string(screen.screen.number) +
             " arrays of " + std::to_string(size.width) + " x " + std::to_string(size.height) + " pixels (" +
             std::to_string(stride) + " bytes each)";
    return false;
  }
  const uint32_t first = GetPutArraySize(data).width;
  for (uint64_t at = stride; at < data.size(); at += stride) {
    const GetPutSize next = GetPutArraySize(data.subspan(at));
    if (next.width != first || next.height != size.height) {
      reason = "the array at byte " + std::to_string(at) + " does not start with the first one's width and height";
      return false;
    }
  }
  layout = {size.width, size.height, uint32_t(data.size() / stride), uint32_t(stride / 2)};
  return true;
}
