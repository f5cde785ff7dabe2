// The files of the fast load: the pictures of one image file laid out on a screen's hidden page
// (page 1 of SCREEN 7, 8 or 9) and written as four plane files, one memory image a plane of whole
// scan lines. A program BLOADs each into display memory with the Sequencer's map mask selecting
// its plane, then GETs every picture from the page into an array of its own: display memory takes
// a BLOAD where PC-BASIC's arrays do not, and GET copies at the interpreter's own speed instead
// of a BASIC loop's.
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

// A screen's page 1, the one the fast load fills: the EGA's pages of a mode follow each other from
// A000h, a page of 2000h bytes a plane for SCREEN 7 (mode 0Dh), 4000h for 8 (0Eh) and 8000h for 9
// (10h), so page 1 starts at A200h, A400h and A800h. PC-BASIC gives 32, 16 and 8 pages (its 256 KB
// of video memory); page 1 is there on every EGA and VGA of 128 KB or more.
struct HiddenPage {
  int screen = kPageScreen;
  uint32_t width = kPageWidth, lines = kPageLines;  // the screen's size
  uint16_t segment = kHiddenPageSegment;             // of page 1's top line
  uint32_t LineBytes() const { return width / 8; }
};
inline constexpr HiddenPage kScreen9Page{};
// The hidden page of SCREEN 7, 8 or 9; nothing for another screen.
const HiddenPage* HiddenPageOf(int screen);

// Where each picture sits on the page, and how many scan lines from the top the files cover.
struct PagePlace {
  uint32_t x = 0, y = 0;
};
struct PageLayout {
  uint32_t width = 0, height = 0;  // of every picture
  std::vector<PagePlace> places;
  uint32_t lines = 0;
  HiddenPage page;  // the page they are laid out on
};

// `count` pictures of width x height in rows from the top-left corner of `page`, side by side
// without a gap. False when they do not all fit on one page.
bool LayOutOnPage(uint32_t width, uint32_t height, uint32_t count, PageLayout& layout,
                  const HiddenPage& page = kScreen9Page);

// The pictures of an image file's data: one GET/PUT array or a sheet's arrays `stride` bytes
// apart (0: one picture). False, with the reason, when the data do not hold them.
bool PicturesOfArrays(std::span<const uint8_t> data, uint32_t count, uint64_t stride, std::vector<IndexedImage>& out,
                      std::string& reason);

// The four plane files of the pictures at their places: memory images of `segment` (the page
// they are BLOADed into; 0: the layout's page), offset 0, layout.lines scan lines of the page's
// width each; plane p holds bit p of each colour. The segment recorded counts: PC-BASIC's BLOAD
// writes into the file's own segment whatever DEF SEG says (at the offset given), so the programs
// set DEF SEG to the same one. A 1Ah closes each file, as GW-BASIC's BSAVE writes it: PC-BASIC's
// BLOAD drops a last byte of 1Ah, which is then that one and never a byte of the page.
std::array<std::vector<uint8_t>, 4> PagePlaneFiles(const PageLayout& layout, std::span<const IndexedImage> pictures,
                                                   uint16_t segment = 0);

// The plane file's name beside an image file's DOS name: LOGO.QVL -> LOGO.PG0 to LOGO.PG3.
std::string PagePlaneFileName(const std::string& dosName, int plane);

// A file a program needs beside the image file it loads, named as the program opens it.
struct BesideFile {
  std::string dosName;
  std::vector<uint8_t> bytes;
};
// The four plane files of an image file (its DOS name) whose pictures sit at `layout`'s places.
std::vector<BesideFile> PageFilesOf(const std::string& dosName, const PageLayout& layout,
                                    std::span<const IndexedImage> pictures, uint16_t segment = 0);
