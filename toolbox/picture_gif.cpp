// GIF through giflib: the first image, drawn on the logical screen, which is transparent where
// the image does not cover it. Rows are read one by one; an interlaced image (rows 0, 8, 16...;
// then 4, 12...; then 2, 6...; then 1, 3...) is gathered first as colour indexes. The frames of an
// animation are drawn one over the other on a canvas of the logical screen, as viewers do.
#include <gif_lib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "toolbox/picture_formats.h"
#include "toolbox/picture_frames.h"

namespace {

int ReadGifBytes(GifFileType* gif, GifByteType* to, int count) {
  auto* file = static_cast<PictureFile*>(gif->UserData);
  return int(std::fread(to, 1, size_t(std::max(count, 0)), file->stream));
}

// LZW packs at most about 1,400 pixels into a byte (every code one longer than the last).
constexpr uint64_t kDensestLzw = 2048;

// Reads an extension record to its end; `found` says whether it was a graphics control block
// (transparency, disposal, delay), which is then in `control`.
bool ReadExtension(GifFileType* gif, GraphicsControlBlock& control, bool& found) {
  int code = 0;
  GifByteType* block = nullptr;
  if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
  found = code == GRAPHICS_EXT_FUNC_CODE && block && DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK;
  while (block)
    if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
  return true;
}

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
      GraphicsControlBlock control;
      bool found = false;
      if (!ReadExtension(gif, control, found)) return false;
      if (found) transparent = control.TransparentColor;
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

namespace {

// What a Graphics Control Extension says of the image after it.
struct FrameControl {
  int transparent = NO_TRANSPARENT_COLOR;
  int disposal = DISPOSAL_UNSPECIFIED;
  int delay = 0;
};

// The image's indexes, row by row top first, whether interlaced or not.
bool ReadIndexes(GifFileType* gif, std::vector<GifPixelType>& indexes) {
  const GifImageDesc& image = gif->Image;
  indexes.assign(size_t(image.Width) * size_t(image.Height), 0);
  if (image.Interlace) {
    static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int row = kStart[pass]; row < image.Height; row += kStep[pass])
        if (DGifGetLine(gif, &indexes[size_t(row) * size_t(image.Width)], image.Width) == GIF_ERROR) return false;
    return true;
  }
  for (int row = 0; row < image.Height; ++row)
    if (DGifGetLine(gif, &indexes[size_t(row) * size_t(image.Width)], image.Width) == GIF_ERROR) return false;
  return true;
}

bool ReadAllFrames(GifFileType* gif, uint64_t fileLength, const PlanPicture& plan, std::vector<PictureFrame>& frames,
                   std::string& reason) {
  const int width = gif->SWidth, height = gif->SHeight;
  std::vector<uint8_t> canvas, saved;
  std::vector<GifPixelType> indexes;
  FrameControl control;
  uint64_t decodedPixels = 0, madePixels = 0;
  for (;;) {
    GifRecordType record;
    if (DGifGetRecordType(gif, &record) == GIF_ERROR) return false;
    if (record == TERMINATE_RECORD_TYPE) break;
    if (record == EXTENSION_RECORD_TYPE) {
      GraphicsControlBlock gcb;
      bool found = false;
      if (!ReadExtension(gif, gcb, found)) return false;
      if (found) control = {gcb.TransparentColor, gcb.DisposalMode, gcb.DelayTime};
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) == GIF_ERROR) return false;
    const GifImageDesc& image = gif->Image;
    const ColorMapObject* map = image.ColorMap ? image.ColorMap : gif->SColorMap;
    if (!map) {
      reason = "frame " + std::to_string(frames.size() + 1) + " has no colour table";
      return false;
    }
    if (image.Width <= 0 || image.Height <= 0) {
      reason = "frame " + std::to_string(frames.size() + 1) + " has no pixels";
      return false;
    }
    if (frames.size() == kMostFrames) {
      reason = "it holds more than " + std::to_string(kMostFrames) + " frames";
      return false;
    }
    // Every frame's pixels are paid for by the file, as a single picture's are.
    const uint64_t imagePixels = uint64_t(image.Width) * uint64_t(image.Height);
    decodedPixels += imagePixels;
    if (imagePixels > uint64_t(kLargestPicturePixels) || decodedPixels / kDensestLzw > fileLength) {
      reason = "its " + std::to_string(fileLength) + " bytes cannot hold the pixels its frames declare: it is damaged";
      return false;
    }
    PictureFrame frame;
    frame.delay = control.delay;
    PictureRows rows(fileLength, plan, frame.picture);
    const uint64_t screenPixels = uint64_t(std::max(width, 0)) * uint64_t(std::max(height, 0));
    if (!rows.Declare(width, height, frames.empty() ? std::max(imagePixels, screenPixels) / kDensestLzw : 0, reason))
      return false;
    if (canvas.empty()) canvas.assign(size_t(width) * size_t(height) * 4, 0);
    if (control.disposal == DISPOSE_PREVIOUS) saved = canvas;
    if (!ReadIndexes(gif, indexes)) return false;
    for (int row = 0; row < image.Height; ++row) {
      const int y = image.Top + row;
      if (y < 0 || y >= height) continue;
      for (int col = 0; col < image.Width; ++col) {
        const int x = image.Left + col, index = indexes[size_t(row) * size_t(image.Width) + size_t(col)];
        if (x < 0 || x >= width || index == control.transparent) continue;
        uint8_t* d = &canvas[(size_t(y) * size_t(width) + size_t(x)) * 4];
        d[0] = d[1] = d[2] = 0;
        if (index < map->ColorCount) {
          const GifColorType& c = map->Colors[index];
          d[0] = c.Red, d[1] = c.Green, d[2] = c.Blue;
        }
        d[3] = 255;
      }
    }
    for (int y = 0; y < height; ++y)
      if (!rows.Row(&canvas[size_t(y) * size_t(width) * 4])) break;
    madePixels += uint64_t(frame.picture.width) * uint64_t(frame.picture.height);
    if (madePixels > kMostFramePixels) {
      reason = "its frames make more than " + std::to_string(kMostFramePixels) + " pixels";
      return false;
    }
    frames.push_back(std::move(frame));
    // What the frame leaves for the next one.
    if (control.disposal == DISPOSE_BACKGROUND) {
      for (int y = std::max(image.Top, 0); y < std::min(image.Top + image.Height, height); ++y)
        for (int x = std::max(image.Left, 0); x < std::min(image.Left + image.Width, width); ++x)
          std::fill_n(&canvas[(size_t(y) * size_t(width) + size_t(x)) * 4], 4, uint8_t(0));
    } else if (control.disposal == DISPOSE_PREVIOUS) {
      canvas = saved;
    }
    control = {};
  }
  if (frames.empty()) {
    reason = "it holds no image";
    return false;
  }
  return true;
}

}  // namespace

bool ReadGifFrames(const std::filesystem::path& path, const PlanPicture& plan, std::vector<PictureFrame>& frames,
                   std::string& reason) {
  frames.clear();
  FILE* stream = std::fopen(path.c_str(), "rb");
  if (!stream) {
    reason = std::strerror(errno);
    return false;
  }
  struct stat status {};
  if (fstat(fileno(stream), &status) != 0 || !S_ISREG(status.st_mode)) {
    reason = "is not a regular file";
    std::fclose(stream);
    return false;
  }
  PictureFile file{stream, uint64_t(status.st_size)};
  // giflib opens any file that begins "GIF"; the pictures' reader takes the two versions only.
  char version[6] = {};
  if (!file.Read(version, 6) || !file.Seek(0) ||
      (std::memcmp(version, "GIF87a", 6) != 0 && std::memcmp(version, "GIF89a", 6) != 0)) {
    reason = "is no GIF (GIF87a or GIF89a)";
    std::fclose(stream);
    return false;
  }
  int error = 0;
  GifFileType* gif = DGifOpen(&file, ReadGifBytes, &error);
  bool ok = gif != nullptr;
  std::string why;
  if (!gif) {
    const char* text = GifErrorString(error);
    why = text ? text : "it cannot be opened";
  } else {
    ok = ReadAllFrames(gif, file.length, plan, frames, why);
    if (!ok && why.empty()) {
      const char* text = GifErrorString(gif->Error);
      why = text ? text : "it is damaged";
    }
    DGifCloseFile(gif, &error);
  }
  std::fclose(stream);
  if (!ok) {
    frames.clear();
    reason = "is a GIF that cannot be read: " + why;
  }
  return ok;
}
