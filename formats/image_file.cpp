#include "formats/image_file.h"

bool ReadImageFile(std::span<const uint8_t> bytes, ImageFile& image, std::string& reason) {
  if (!ReadMemoryImage(bytes, image.file, reason)) return false;
  const uint16_t length = image.file.header.length;
  if (length < kGetPutHeaderBytes) {
    reason = "the header's length is " + std::to_string(length) +
             " bytes, too short for an image array's width and height (4 bytes)";
    return false;
  }
  const GetPutSize size = GetPutArraySize(image.file.data);
  image.width = size.width;
  image.height = size.height;
  image.arrayBytes = GetPutArrayBytes(size.width, size.height);
  if (size.width == 0 || size.height == 0) {
    reason = "the array is " + std::to_string(size.width) + " x " + std::to_string(size.height) +
             " pixels: no picture";
    return false;
  }
  if (image.arrayBytes > length) {
    reason = std::to_string(size.width) + " x " + std::to_string(size.height) + " pixels need " +
             std::to_string(image.arrayBytes) + " array bytes, the header's length is " + std::to_string(length);
    return false;
  }
  image.lengthMatches = image.arrayBytes == length;
  return true;
}
