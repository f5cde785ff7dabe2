// Pictures cut and split for BASIC games: a sprite and its mask, the tiles of a sheet, the
// strips and the planes of a full screen. Pure functions over display colours (0..15).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/get_put_array.h"

// The colour of every plane bit set: what a mask holds where the background shows through.
constexpr uint8_t kMaskTransparent = 15;

// A sprite and its mask: where `transparent` (one byte a pixel, non-zero: transparent) is set, the
// sprite holds colour 0 and the mask colour 15; elsewhere the sprite holds the picture and the mask
// 0. `PUT mask, AND` then `PUT sprite, OR` draws the picture over any background.
struct Sprite {
  IndexedImage picture, mask;
};
// `clear` is the colour of every bit a pixel of the screen has: 15 on the 16-colour screens, 3
// on SCREEN 1, 1 on SCREEN 2, 255 on SCREEN 13.
Sprite MakeSprite(const IndexedImage& image, std::span<const uint8_t> transparent, uint8_t clear = kMaskTransparent);

// The pixels of colour `colour`, as MakeSprite takes them.
std::vector<uint8_t> PixelsOfColour(const IndexedImage& image, uint8_t colour);

// The width x height rectangle at (left, top), which lies inside the image.
IndexedImage Crop(const IndexedImage& image, uint32_t left, uint32_t top, uint32_t width, uint32_t height);

// The tiles of a picture, left to right, top to bottom; a last partial column or row is left out.
// `count` 0 takes every whole tile, else the first `count` (fewer when there are not so many).
std::vector<IndexedImage> CutTiles(const IndexedImage& image, uint32_t tileWidth, uint32_t tileHeight,
                                   uint32_t count);

// A full screen as horizontal strips, each an image array of at most `largestArray` bytes: as few
// strips as can be, all of the same height but the last (which may be lower).
struct Strip {
  uint32_t top = 0;
  IndexedImage image;
};
std::vector<Strip> CutStrips(const IndexedImage& screen, uint64_t largestArray);

// The display memory of a screen, plane by plane: width / 8 bytes a scan line (the width a
// multiple of 8), leftmost pixel in bit 7; bit p of a colour in plane p. What a BLOAD into
// segment A000h writes with the Sequencer's map mask set to that plane alone.
std::array<std::vector<uint8_t>, 4> ScreenPlanes(const IndexedImage& screen);

// The table `qvl sheet` and `qvl info` print: a heading, then for each picture its number, the
// element it starts at and the QBasic line that PUTs it (GW-BASIC and PC-BASIC PUT whole arrays
// only: a program copies the picture's elements into an array of its own first).
std::vector<std::string> SheetTable(uint32_t pictures, uint32_t elements);
