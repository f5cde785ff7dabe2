#include "toolbox/sprites/sprites.h"

#include <cstdio>

Sprite MakeSprite(const IndexedImage& image, std::span<const uint8_t> transparent, uint8_t clear) {
  Sprite s{image, image};
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    const bool through = i < transparent.size() && transparent[i];
    s.picture.pixels[i] = through ? 0 : image.pixels[i] & clear;
    s.mask.pixels[i] = through ? clear : 0;
  }
  return s;
}

std::vector<uint8_t> PixelsOfColour(const IndexedImage& image, uint8_t colour) {
  std::vector<uint8_t> out(image.pixels.size());
  for (size_t i = 0; i < out.size(); ++i) out[i] = (image.pixels[i] & 15) == colour;
  return out;
}

IndexedImage Crop(const IndexedImage& image, uint32_t left, uint32_t top, uint32_t width, uint32_t height) {
  IndexedImage out{width, height, std::vector<uint8_t>(size_t(width) * height)};
  for (uint32_t y = 0; y < height; ++y) {
    const auto row = image.pixels.begin() + ptrdiff_t(size_t(top + y) * image.width + left);
    std::copy(row, row + width, out.pixels.begin() + ptrdiff_t(size_t(y) * width));
  }
  return out;
}

std::vector<IndexedImage> CutTiles(const IndexedImage& image, uint32_t tileWidth, uint32_t tileHeight,
                                   uint32_t count) {
  std::vector<IndexedImage> tiles;
  if (tileWidth == 0 || tileHeight == 0) return tiles;
  for (uint32_t top = 0; top + tileHeight <= image.height; top += tileHeight)
    for (uint32_t left = 0; left + tileWidth <= image.width; left += tileWidth) {
      if (count && tiles.size() == count) return tiles;
      tiles.push_back(Crop(image, left, top, tileWidth, tileHeight));
    }
  return tiles;
}

std::vector<Strip> CutStrips(const IndexedImage& screen, uint64_t largestArray) {
  std::vector<Strip> strips;
  const uint64_t lineBytes = GetPutArrayBytes(screen.width, 1) - kGetPutHeaderBytes;
  if (screen.height == 0 || largestArray < kGetPutHeaderBytes + lineBytes) return strips;
  const uint64_t mostLines = (largestArray - kGetPutHeaderBytes) / lineBytes;
  const uint64_t count = (screen.height + mostLines - 1) / mostLines;
  const uint32_t lines = uint32_t((screen.height + count - 1) / count);
  for (uint32_t top = 0; top < screen.height; top += lines)
    strips.push_back({top, Crop(screen, 0, top, screen.width, std::min(lines, screen.height - top))});
  return strips;
}

std::array<std::vector<uint8_t>, 4> ScreenPlanes(const IndexedImage& screen) {
  std::array<std::vector<uint8_t>, 4> planes;
  const size_t lineBytes = screen.width / 8;
  for (auto& p : planes) p.assign(lineBytes * screen.height, 0);
  for (uint32_t y = 0; y < screen.height; ++y)
    for (uint32_t x = 0; x < lineBytes * 8; ++x) {
      const uint8_t colour = screen.At(x, y);
      for (int p = 0; p < 4; ++p)
        if (colour >> p & 1) planes[p][y * lineBytes + x / 8] |= uint8_t(0x80 >> (x % 8));
    }
  return planes;
}

std::vector<std::string> SheetTable(uint32_t pictures, uint32_t elements) {
  std::vector<std::string> lines = {"tile  element  QBasic, QuickBASIC, QB64"};
  for (uint32_t k = 0; k < pictures; ++k) {
    char line[96];
    const unsigned long long at = uint64_t(k) * elements;
    std::snprintf(line, sizeof line, "%4u  %7llu  PUT (x, y), A%%(%llu), PSET", k, at, at);
    lines.emplace_back(line);
  }
  return lines;
}
