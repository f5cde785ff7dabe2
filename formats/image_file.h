// The image file (.QVL): a GET/PUT array behind the memory-image header, as the converter
// writes it and BASIC's BLOAD reads it into an integer array.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "formats/get_put_array.h"
#include "formats/memory_image.h"

struct ImageFile {
  MemoryImage file;
  uint32_t width = 0, height = 0;
  uint64_t arrayBytes = 0;    // what the width and height need
  bool lengthMatches = false; // Length equals arrayBytes (a longer Length may hold more arrays)
  std::span<const uint8_t> array() const { return file.data; }
};

// False, with the reason in one line, for a file that is not a memory image (see
// ReadMemoryImage) or whose data are not one picture: fewer than the 4 bytes of width and
// height, a width or height of 0, or fewer bytes than the width and height need.
bool ReadImageFile(std::span<const uint8_t> bytes, ImageFile& image, std::string& reason);
