// The display memory of a whole graphics screen, as a program BLOADs it: the fastest way a full
// screen reaches the screen in every dialect, one BLOAD a file and no array at all.
//   SCREEN 1, 2: the CGA's buffer at B800h, one file of 16,384 bytes (what BSAVE of the whole
//     buffer writes): the even scan lines from offset 0, the odd ones from 2000h, 80 bytes a
//     line, pixels packed from the high bits as in the GET/PUT array (2 bits a pixel on SCREEN 1,
//     1 on SCREEN 2); the 192 bytes after each half unused (0).
//   SCREEN 7, 8, 9, 12: four files for A000h, one a plane (BLOADed with the Sequencer's map mask
//     selecting it), width / 8 bytes a line from the top, the leftmost pixel in bit 7, bit p of a
//     colour in plane p: 8,000, 16,000, 28,000 and 38,400 bytes.
//   SCREEN 13: one file of 64,000 bytes for A000h, one byte a pixel, line by line.
// Each file is a memory image (memory_image.h) recording the segment it is BLOADed into.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/get_put_array.h"
#include "formats/screen_arrays.h"

constexpr uint16_t kCgaSegment = 0xB800;
constexpr uint32_t kCgaBufferBytes = 0x4000;
constexpr uint32_t kCgaOddLines = 0x2000;  // the offset of scan line 1, 3, 5, ...

// The segment the screen's memory starts at: B800h for SCREEN 1 and 2, A000h for the others.
uint16_t ScreenMemorySegment(const ScreenLayout& layout);
// The files a whole screen takes: 4 on the planar screens (one a plane), 1 on the packed ones.
int ScreenMemoryFiles(const ScreenLayout& layout);
// The bytes of each file.
uint32_t ScreenMemoryBytes(const ScreenLayout& layout);

// The files' data (without the memory image's header) of a picture of the screen's full size
// whose pixels are its attributes. Empty when the picture is not of the screen's size.
std::vector<std::vector<uint8_t>> EncodeScreenMemory(const ScreenLayout& layout, const IndexedImage& screen);

// The screen's picture from its files' data, in the order EncodeScreenMemory gives them. False,
// with the reason in one line, for another number of files or a file of another size.
bool DecodeScreenMemory(const ScreenLayout& layout, std::span<const std::span<const uint8_t>> files,
                        IndexedImage& screen, std::string& reason);

// The screens whose memory a file of `length` bytes for `segment` is (a file of the whole of it,
// or one of its planes). SCREEN 1 and 2 take the same file: a colour file or --screen tells them
// apart.
std::vector<const ScreenLayout*> ScreensOfMemory(uint16_t segment, uint32_t length);
