// GIF through giflib: the first image, drawn on the logical screen, which is transparent where
// the image does not cover it. Rows are read one by one; an interlaced image (rows 0, 8, 16...;
// then 4, 12...; then 2, 6...; then 1, 3...) is gathered first as colour indexes.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "toolbox/picture_formats.h"

namespace {

int ReadGifBytes(GifFileType* gif, GifByteType* to, int count) {
  auto* file = static_cast<PictureFile*>(gif->UserData);
  return int(std::fread(to, 1, size_t(std::max(count, 0)), file->stream));
}

// LZW packs at most about 1,400 pixels into a byte (every code one longer than the last).
constexpr uint64_t kDensestLzw = 2048;

bool ReadFirstImage(GifFileType* gif, PictureRows& rows, std::string& reason) {
  int transparent = NO_TRANSPARENT_COLOR;
  for (;;) {
    GifRecordType record;
    if (DGifGetRecordType(gif, &record) == GIF_ERROR) return false;
    if (record == TERMINATE_RECORD_TYPE) {
      reason = "it holds no image";
      return false;
    }
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
      GraphicsControlBlock control;
      if (code == GRAPHICS_EXT_FUNC_CODE && block && DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
        transparent = control.TransparentColor;
      while (block)
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) == GIF_ERROR) return false;
    const GifImageDesc& image = gif->Image;
    const ColorMapObject* map = image.ColorMap ? image.ColorMap : gif->SColorMap;
    if (!map) {
      reason = "it has no colour table";
      return false;
    }
    if (image.Width <= 0 || image.Height <= 0) {
      reason = "its image has no pixels";
      return false;
    }
    const uint64_t imagePixels = uint64_t(image.Width) * uint64_t(image.Height);
    if (imagePixels > uint64_t(kLargestPicturePixels)) {
      reason = "its image declares " + std::to_string(image.Width) + " x " + std::to_string(image.Height) + " pixels";
      return false;
    }
    // The logical screen is the picture: it too must be paid for by the file (a screen of
    // millions of pixels around an image of one is no picture worth the memory).
    const uint64_t screenPixels = uint64_t(std::max(gif->SWidth, 0)) * uint64_t(std::max(gif->SHeight, 0));
    if (!rows.Declare(gif->SWidth, gif->SHeight, std::max(imagePixels, screenPixels) / kDensestLzw, reason))
      return false;
    const int width = gif->SWidth, height = gif->SHeight;
    std::vector<uint8_t> rgba(size_t(width) * 4);
    std::vector<GifPixelType> line(size_t(image.Width)), indexes;
    if (image.Interlace) {
      indexes.resize(imagePixels);
      static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int row = kStart[pass]; row < image.Height; row += kStep[pass])
          if (DGifGetLine(gif, &indexes[size_t(row) * size_t(image.Width)], image.Width) == GIF_ERROR) return false;
    }
    for (int y = 0; y < height; ++y) {
      std::fill(rgba.begin(), rgba.end(), 0);
      const int row = y - image.Top;
      if (row >= 0 && row < image.Height) {
        const GifPixelType* from = line.data();
        if (image.Interlace) {
          from = &indexes[size_t(row) * size_t(image.Width)];
        } else if (DGifGetLine(gif, line.data(), image.Width) == GIF_ERROR) {
          return false;
        }
        for (int col = 0; col < image.Width; ++col) {
          const int x = image.Left + col, index = from[col];
          if (x < 0 || x >= width || index == transparent) continue;
          uint8_t* d = &rgba[size_t(x) * 4];
          if (index < map->ColorCount) {
            const GifColorType& c = map->Colors[index];
            d[0] = c.Red, d[1] = c.Green, d[2] = c.Blue;
          }
          d[3] = 255;
        }
      }
      if (!rows.Row(rgba.data())) break;
    }
    return true;
  }
}

}  // namespace

bool DecodeGif(PictureFile& file, PictureRows& rows, std::string& reason) {
  int error = 0;
  GifFileType* gif = DGifOpen(&file, ReadGifBytes, &error);
  if (!gif) {
    const char* why = GifErrorString(error);
    reason = why ? why : "it cannot be opened";
    return false;
  }
  reason.clear();
  const bool ok = ReadFirstImage(gif, rows, reason);
  if (!ok && reason.empty()) {
    const char* why = GifErrorString(gif->Error);
    reason = why ? why : "it is damaged";
  }
  DGifCloseFile(gif, &error);
  return ok;
}
