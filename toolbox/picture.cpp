#include "toolbox/picture.h"

#include <gif_lib.h>
#include <netpbm/pam.h>
#include <setjmp.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "toolbox/stb_config.h"
#include <stb/stb_image.h>

namespace {

// Linear light of every 16-bit sRGB-encoded sample.
const std::vector<uint16_t>& LinearOfEncoded() {
  static const std::vector<uint16_t> table = [] {
    std::vector<uint16_t> t(65536);
    for (int v = 0; v < 65536; ++v) t[size_t(v)] = uint16_t(std::lround(SrgbToLinear(v / 65535.0) * 65535.0));
    return t;
  }();
  return table;
}

bool TooLarge(int64_t width, int64_t height, std::string& reason) {
  if (width <= 0 || height <= 0) {
    reason = "has no pixels (" + std::to_string(width) + "x" + std::to_string(height) + ")";
    return true;
  }
  if (width * height > kLargestPicturePixels) {
    reason = "is too large (" + std::to_string(width) + "x" + std::to_string(height) + " pixels)";
    return true;
  }
  return false;
}

// Fills `picture` from 8-bit RGBA bytes.
void FromRgba8(int width, int height, const uint8_t* rgba, LinearPicture& picture) {
  const auto& linear = LinearOfEncoded();
  picture.width = width;
  picture.height = height;
  const size_t samples = size_t(width) * size_t(height) * 4;
  picture.rgba.resize(samples);
  for (size_t i = 0; i < samples; i += 4) {
    for (size_t c = 0; c < 3; ++c) picture.rgba[i + c] = linear[rgba[i + c] * 257u];
    picture.rgba[i + 3] = uint16_t(rgba[i + 3] * 257u);
  }
}

bool DecodeWithStb(std::span<const uint8_t> file, LinearPicture& picture, std::string& reason) {
  if (file.size() > size_t(INT32_MAX)) {
    reason = "is too large";
    return false;
  }
  const auto* bytes = file.data();
  const int size = int(file.size());
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(bytes, size, &width, &height, &channels)) {
    reason = stbi_failure_reason();
    return false;
  }
  if (TooLarge(width, height, reason)) return false;
  if (stbi_is_16_bit_from_memory(bytes, size)) {
    stbi_us* p = stbi_load_16_from_memory(bytes, size, &width, &height, &channels, 4);
    if (!p) {
      reason = stbi_failure_reason();
      return false;
    }
    const auto& linear = LinearOfEncoded();
    picture.width = width;
    picture.height = height;
    const size_t samples = size_t(width) * size_t(height) * 4;
    picture.rgba.assign(p, p + samples);
    for (size_t i = 0; i < samples; i += 4)
      for (size_t c = 0; c < 3; ++c) picture.rgba[i + c] = linear[picture.rgba[i + c]];
    stbi_image_free(p);
    return true;
  }
  stbi_uc* p = stbi_load_from_memory(bytes, size, &width, &height, &channels, 4);
  if (!p) {
    reason = stbi_failure_reason();
    return false;
  }
  FromRgba8(width, height, p, picture);
  stbi_image_free(p);
  return true;
}

// A little-endian field of a bitmap's header; bytes past the end read as 0.
uint32_t Le(std::span<const uint8_t> file, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | (at + size_t(i) < file.size() ? file[at + size_t(i)] : 0);
  return v;
}

// The size a bitmap's header claims, read before a library allocates for it. The OS/2 core
// header (12 bytes) has 16-bit sizes; every later header 32-bit ones, the height signed.
bool BmpClaimsTooMuch(std::span<const uint8_t> file, std::string& reason) {
  if (file.size() < 26) {
    reason = "is cut short in its header";
    return true;
  }
  const bool core = Le(file, 14, 4) == 12;
  const int64_t width = core ? int64_t(Le(file, 18, 2)) : int64_t(int32_t(Le(file, 18, 4)));
  const int64_t height = core ? int64_t(Le(file, 20, 2)) : std::llabs(int64_t(int32_t(Le(file, 22, 4))));
  return TooLarge(width, height, reason);
}

bool DecodeBmp(const ToolboxHost& host, std::span<const uint8_t> file, LinearPicture& picture,
               std::string& reason) {
  if (BmpClaimsTooMuch(file, reason)) return false;
  std::string hostReason;
  if (host.decodeBmp) {
    ToolboxRgbaImage image;
    if (host.decodeBmp(file, image, hostReason)) {
      if (TooLarge(image.width, image.height, reason)) return false;
      FromRgba8(image.width, image.height, image.rgba.data(), picture);
      return true;
    }
  }
  // Some bitmaps the host's library refuses (unusual bit fields) stb_image reads.
  std::string stbReason;
  if (DecodeWithStb(file, picture, stbReason)) return true;
  // What kind it is, from the header, beside the library's word.
  const bool core = Le(file, 14, 4) == 12;
  const std::string kind = std::to_string(Le(file, core ? 24 : 28, 2)) + " bits a pixel" +
                           (core ? "" : ", compression " + std::to_string(Le(file, 30, 4)));
  reason = "is a BMP that cannot be read (" + kind + ": " + (hostReason.empty() ? stbReason : hostReason) + ")";
  picture = {};
  return false;
}

// ---- GIF ----
// giflib reads the file record by record; the first image is drawn on the logical screen,
// which is transparent where the image does not cover it.
struct GifInput {
  std::span<const uint8_t> file;
  size_t at = 0;
};

int ReadGifBytes(GifFileType* gif, GifByteType* to, int count) {
  auto* in = static_cast<GifInput*>(gif->UserData);
  const size_t n = std::min(size_t(count > 0 ? count : 0), in->file.size() - in->at);
  std::memcpy(to, in->file.data() + in->at, n);
  in->at += n;
  return int(n);
}

bool ReadFirstGifImage(GifFileType* gif, LinearPicture& picture, std::string& reason) {
  int transparent = NO_TRANSPARENT_COLOR;
  for (;;) {
    GifRecordType record;
    if (DGifGetRecordType(gif, &record) == GIF_ERROR) return false;
    if (record == TERMINATE_RECORD_TYPE) {
      reason = "holds no image";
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
      reason = "has no colour table";
      return false;
    }
    if (TooLarge(gif->SWidth, gif->SHeight, reason) || TooLarge(image.Width, image.Height, reason)) return false;
    const auto& linear = LinearOfEncoded();
    picture.width = gif->SWidth;
    picture.height = gif->SHeight;
    picture.rgba.assign(size_t(picture.width) * size_t(picture.height) * 4, 0);
    std::vector<GifPixelType> line(size_t(image.Width));
    // Interlaced images send rows 0, 8, 16...; then 4, 12...; then 2, 6...; then 1, 3...
    static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    const int passes = image.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass)
      for (int row = image.Interlace ? kStart[pass] : 0; row < image.Height; row += image.Interlace ? kStep[pass] : 1) {
        if (DGifGetLine(gif, line.data(), image.Width) == GIF_ERROR) return false;
        const int y = image.Top + row;
        if (y < 0 || y >= picture.height) continue;
        for (int col = 0; col < image.Width; ++col) {
          const int x = image.Left + col, index = line[size_t(col)];
          if (x < 0 || x >= picture.width || index == transparent) continue;
          uint16_t* d = &picture.rgba[(size_t(y) * size_t(picture.width) + size_t(x)) * 4];
          if (index < map->ColorCount) {
            const GifColorType& c = map->Colors[index];
            d[0] = linear[c.Red * 257u], d[1] = linear[c.Green * 257u], d[2] = linear[c.Blue * 257u];
          }
          d[3] = 65535;
        }
      }
    return true;
  }
}

bool DecodeGif(std::span<const uint8_t> file, LinearPicture& picture, std::string& reason) {
  GifInput input{file};
  int error = 0;
  GifFileType* gif = DGifOpen(&input, ReadGifBytes, &error);
  if (!gif) {
    reason = std::string("is a GIF that cannot be read (") + GifErrorString(error) + ")";
    return false;
  }
  reason.clear();
  const bool ok = ReadFirstGifImage(gif, picture, reason);
  if (!ok && reason.empty()) {
    const char* why = GifErrorString(gif->Error);
    reason = std::string("is a GIF that cannot be read (") + (why ? why : "damaged") + ")";
  }
  DGifCloseFile(gif, &error);
  if (!ok) picture = {};
  return ok;
}

// ---- netpbm ----
// libnetpbm reports an error by calling the message function and then jumping to the buffer
// set; nothing with a destructor lives between the jump and its target.
char gNetpbmError[256];
void KeepNetpbmError(const char* message) {
  std::snprintf(gNetpbmError, sizeof gNetpbmError, "%s", message);
  for (size_t n = std::strlen(gNetpbmError); n > 0 && std::isspace((unsigned char)gNetpbmError[n - 1]);)
    gNetpbmError[--n] = 0;
}
void IgnoreNetpbmMessage(const char*) {}

struct NetpbmRead {
  struct pam header;
  tuple* row = nullptr;
};

// Reads the header into `read`; then, unless the picture is too large, every row into
// `samples` (depth values a pixel, scaled to 0..65535). False when the library gave up.
bool ReadNetpbm(FILE* in, NetpbmRead& read, std::vector<uint16_t>& samples, std::string& reason) {
  jmp_buf jump;
  jmp_buf* saved = nullptr;
  pm_setjmpbufsave(&jump, &saved);
  if (setjmp(jump) != 0) {
    pm_setjmpbuf(saved);
    if (read.row) pnm_freepamrow(read.row);
    read.row = nullptr;
    reason = gNetpbmError[0] ? gNetpbmError : "cannot be read";
    return false;
  }
  // Only the fields up to the tuple type: with more, the library keeps the header's comments,
  // and a header that ends in error leaks them.
  pnm_readpaminit(in, &read.header, PAM_STRUCT_SIZE(tuple_type));
  const struct pam& h = read.header;
  bool ok = !TooLarge(h.width, h.height, reason) && h.depth >= 1 && h.depth <= 16 && h.maxval >= 1;
  if (ok) {
    read.row = pnm_allocpamrow(&read.header);
    samples.resize(size_t(h.width) * size_t(h.height) * h.depth);
    size_t at = 0;
    for (int y = 0; y < h.height; ++y) {
      pnm_readpamrow(&read.header, read.row);
      for (int x = 0; x < h.width; ++x)
        for (unsigned d = 0; d < h.depth; ++d)
          samples[at++] = uint16_t(std::min<sample>(read.row[x][d], h.maxval) * 65535 / h.maxval);
    }
    pnm_freepamrow(read.row);
    read.row = nullptr;
  } else if (reason.empty()) {
    reason = "has an unusable header";
  }
  pm_setjmpbuf(saved);
  return ok;
}

bool DecodeNetpbm(std::span<const uint8_t> file, LinearPicture& picture, std::string& reason) {
  static const bool initialised = [] {
    pm_init("qvl", 0);
    pm_setusererrormsgfn(KeepNetpbmError);
    pm_setusermessagefn(IgnoreNetpbmMessage);
    return true;
  }();
  (void)initialised;
  FILE* in = fmemopen(const_cast<uint8_t*>(file.data()), file.size(), "rb");
  if (!in) {
    reason = "cannot be read";
    return false;
  }
  gNetpbmError[0] = 0;
  NetpbmRead read;
  std::memset(&read.header, 0, sizeof read.header);
  std::vector<uint16_t> samples;
  const bool ok = ReadNetpbm(in, read, samples, reason);
  std::fclose(in);
  if (!ok) return false;
  const struct pam& h = read.header;
  const unsigned colourPlanes = h.depth >= 3 ? 3 : 1;
  // The tuple types with opacity keep it in their last plane (RGB_ALPHA, GRAYSCALE_ALPHA,
  // BLACKANDWHITE_ALPHA).
  const std::string_view type(h.tuple_type, strnlen(h.tuple_type, sizeof h.tuple_type));
  const bool alpha = type.ends_with("_ALPHA") && h.depth >= 2;
  const unsigned opacityPlane = h.depth - 1;
  const auto& linear = LinearOfEncoded();
  picture.width = h.width;
  picture.height = h.height;
  picture.rgba.resize(size_t(h.width) * size_t(h.height) * 4);
  for (size_t p = 0, n = size_t(h.width) * size_t(h.height); p < n; ++p) {
    const uint16_t* s = &samples[p * h.depth];
    uint16_t* d = &picture.rgba[p * 4];
    for (unsigned c = 0; c < 3; ++c) d[c] = linear[s[colourPlanes == 3 ? c : 0]];
    d[3] = alpha ? s[opacityPlane] : 65535;
  }
  return true;
}

bool StartsWith(std::span<const uint8_t> file, std::string_view magic) {
  return file.size() >= magic.size() && std::memcmp(file.data(), magic.data(), magic.size()) == 0;
}

}  // namespace

double SrgbToLinear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
double LinearToSrgb(double v) { return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055; }

bool DecodePicture(const ToolboxHost& host, std::span<const uint8_t> file, LinearPicture& picture,
                   std::string& reason) {
  picture = {};
  if (StartsWith(file, "BM")) return DecodeBmp(host, file, picture, reason);
  if (StartsWith(file, "GIF87a") || StartsWith(file, "GIF89a")) return DecodeGif(file, picture, reason);
  if (file.size() >= 2 && file[0] == 'P' && file[1] >= '1' && file[1] <= '7')
    return DecodeNetpbm(file, picture, reason) || (picture = {}, false);
  const bool png = StartsWith(file, "\x89PNG\r\n\x1a\n"), jpeg = StartsWith(file, "\xFF\xD8\xFF");
  if (!png && !jpeg) {
    reason = "is not a PNG, JPEG, GIF, BMP or netpbm picture";
    return false;
  }
  if (DecodeWithStb(file, picture, reason)) return true;
  reason = std::string("is a ") + (png ? "PNG" : "JPEG") + " that cannot be read (" + reason + ")";
  picture = {};
  return false;
}
