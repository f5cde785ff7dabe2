#include "toolbox/basic/page_files.h"

#include "formats/memory_image.h"
#include "formats/screen_arrays.h"

namespace {

// The bytes of one plane of a page: the EGA's page size of each mode.
constexpr struct {
  int screen;
  uint32_t planeBytes;
} kPageSizes[] = {{7, 0x2000}, {8, 0x4000}, {9, 0x8000}};

constexpr HiddenPage PageOfScreen(int screen, uint32_t planeBytes) {
  for (const ScreenLayout& l : kScreenLayouts)
    if (l.screen.number == screen)
      return {screen, uint32_t(l.screen.width), uint32_t(l.screen.height),
              uint16_t(kVisiblePageSegment + planeBytes / 16)};
  return {};
}

constexpr HiddenPage kPages[] = {PageOfScreen(kPageSizes[0].screen, kPageSizes[0].planeBytes),
                                 PageOfScreen(kPageSizes[1].screen, kPageSizes[1].planeBytes),
                                 PageOfScreen(kPageSizes[2].screen, kPageSizes[2].planeBytes)};
static_assert(kPages[2].screen == kScreen9Page.screen && kPages[2].segment == kScreen9Page.segment &&
                  kPages[2].width == kScreen9Page.width && kPages[2].lines == kScreen9Page.lines,
              "SCREEN 9's page is the one of the table");

}  // namespace

const HiddenPage* HiddenPageOf(int screen) {
  for (const HiddenPage& page : kPages)
    if (page.screen == screen) return &page;
  return nullptr;
}

bool LayOutOnPage(uint32_t width, uint32_t height, uint32_t count, PageLayout& layout, const HiddenPage& page) {
  layout = {width, height, {}, 0, page};
  if (width == 0 || height == 0 || width > page.width || height > page.lines) return false;
  const uint32_t across = page.width / width;
  const uint64_t down = (uint64_t(count) + across - 1) / across;
  if (down * height > page.lines) return false;
  for (uint32_t k = 0; k < count; ++k) layout.places.push_back({k % across * width, k / across * height});
  layout.lines = uint32_t(down * height);
  return true;
}

bool PicturesOfArrays(std::span<const uint8_t> data, uint32_t count, uint64_t stride, std::vector<IndexedImage>& out,
                      std::string& reason) {
  out.clear();
  for (uint32_t k = 0; k < count; ++k) {
    const uint64_t at = k * stride;
    if (at > data.size()) {
      reason = "the data end before picture " + std::to_string(k);
      return false;
    }
    IndexedImage picture;
    if (!DecodeGetPutArray(data.subspan(size_t(at)), picture, reason)) return false;
    out.push_back(std::move(picture));
  }
  return true;
}

std::array<std::vector<uint8_t>, 4> PagePlaneFiles(const PageLayout& layout, std::span<const IndexedImage> pictures,
                                                   uint16_t segment) {
  std::array<std::vector<uint8_t>, 4> planes;
  const uint32_t lineBytes = layout.page.LineBytes();
  for (std::vector<uint8_t>& plane : planes) plane.assign(size_t(layout.lines) * lineBytes, 0);
  for (size_t k = 0; k < pictures.size() && k < layout.places.size(); ++k) {
    const IndexedImage& picture = pictures[k];
    const PagePlace at = layout.places[k];
    for (uint32_t y = 0; y < picture.height && at.y + y < layout.lines; ++y)
      for (uint32_t x = 0; x < picture.width && at.x + x < layout.page.width; ++x) {
        const uint8_t colour = picture.At(x, y);
        const size_t byte = size_t(at.y + y) * lineBytes + (at.x + x) / 8;
        const uint8_t bit = uint8_t(0x80u >> ((at.x + x) % 8));
        for (int p = 0; p < 4; ++p)
          if (colour >> p & 1) planes[size_t(p)][byte] |= bit;
      }
  }
  for (std::vector<uint8_t>& plane : planes) {
    plane = WriteScreenMemoryImage(plane, segment != 0 ? segment : layout.page.segment);
  }
  return planes;
}

std::string PagePlaneFileName(const std::string& dosName, int plane) {
  const size_t dot = dosName.rfind('.');
  return dosName.substr(0, dot) + ".PG" + std::to_string(plane);
}

std::vector<BesideFile> PageFilesOf(const std::string& dosName, const PageLayout& layout,
                                    std::span<const IndexedImage> pictures, uint16_t segment) {
  std::array<std::vector<uint8_t>, 4> planes = PagePlaneFiles(layout, pictures, segment);
  std::vector<BesideFile> files;
  for (int p = 0; p < 4; ++p) files.push_back({PagePlaneFileName(dosName, p), std::move(planes[size_t(p)])});
  return files;
}
