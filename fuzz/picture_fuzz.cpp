// Picture decoding and preparation on any file: the first four bytes choose prep's options (the
// dithering, where the error is carried, the screen, the size rule and its size, the colours,
// a transparent colour), the rest is the picture. Whatever the file, prep either makes a picture
// the converter takes, in the colours allowed, or refuses it in one line; a crop of the picture
// at its own size is its first rows and columns.
#include <algorithm>
#include <string>

#include "fuzz/fuzz_target.h"
#include "toolbox/picture.h"
#include "toolbox/prep.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  PrepOptions o;
  o.dither = Dither(data[0] % 5);
  o.errorSpace = data[0] & 8 ? ErrorSpace::Oklab : ErrorSpace::Linear;
  o.screen = data[0] & 16 ? 9 : 12;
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
  }
  return 0;
}
