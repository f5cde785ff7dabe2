// The files of the fast load: the pictures of one image file laid out on SCREEN 9's hidden page
// (page 1, at A000:8000) and written as four plane files, one memory image a plane of whole
// 80-byte scan lines. A program BLOADs each into display memory with the Sequencer's map mask
// selecting its plane, then GETs every picture from the page into an array of its own: display
// memory takes a BLOAD where PC-BASIC's arrays do not, and GET copies at the interpreter's own
// speed instead of a BASIC loop's.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/get_put_array.h"

inline constexpr int kPageScreen = 9;  // the 16-colour screen with a second page
inline constexpr uint16_t kVisiblePageSegment = 0xA000;
inline constexpr uint16_t kHiddenPageSegment = 0xA800;
inline constexpr uint32_t kPageWidth = 640, kPageLines = 350;
inline constexpr uint32_t kPageLineBytes = kPageWidth / 8;

// Where each picture sits on the page, and how many scan lines from the top the files cover.
struct PagePlace {
  uint32_t x = 0, y = 0;
};
struct PageLayout {
  uint32_t width = 0, height = 0;  // of every picture
  std::vector<PagePlace> places;
  uint32_t lines = 0;
};

// `count` pictures of width x height in rows from the top-left corner, side by side without a
// gap. False when they do not all fit on one page.
bool LayOutOnPage(uint32_t width, uint32_t height, uint32_t count, PageLayout& layout);

// The pictures of an image file's data: one GET/PUT array or a sheet's arrays `stride` bytes
// apart (0: one picture). False, with the reason, when the data do not hold them.
bool PicturesOfArrays(std::span<const uint8_t> data, uint32_t count, uint64_t stride, std::vector<IndexedImage>& out,
                      std::string& reason);

// The four plane files of the pictures at their places: memory images of `segment` (the page
// they are BLOADed into), offset 0, layout.lines scan lines each; plane p holds bit p of each
// colour. The segment recorded counts: PC-BASIC's BLOAD writes into the file's own segment
// whatever DEF SEG says (at the offset given), so the programs set DEF SEG to the same one.
std::array<std::vector<uint8_t>, 4> PagePlaneFiles(const PageLayout& layout, std::span<const IndexedImage> pictures,
                                                   uint16_t segment = kHiddenPageSegment);

// The plane file's name beside an image file's DOS name: LOGO.QVL -> LOGO.PG0 to LOGO.PG3.
std::string PagePlaneFileName(const std::string& dosName, int plane);

// A file a program needs beside the image file it loads, named as the program opens it.
struct BesideFile {
  std::string dosName;
  std::vector<uint8_t> bytes;
};
// The four plane files of an image file (its DOS name) whose pictures sit at `layout`'s places.
std::vector<BesideFile> PageFilesOf(const std::string& dosName, const PageLayout& layout,
                                    std::span<const IndexedImage> pictures, uint16_t segment = kHiddenPageSegment);
