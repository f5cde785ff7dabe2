#include "toolbox/picture.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "toolbox/cli/files.h"
#include "toolbox/picture_formats.h"

namespace {

bool Starts(std::span<const uint8_t> start, std::string_view magic) {
  return start.size() >= magic.size() && std::memcmp(start.data(), magic.data(), magic.size()) == 0;
}
bool IsPng(std::span<const uint8_t> s) { return Starts(s, "\x89PNG\r\n\x1a\n"); }
bool IsJpeg(std::span<const uint8_t> s) { return Starts(s, "\xFF\xD8\xFF"); }
bool IsGif(std::span<const uint8_t> s) { return Starts(s, "GIF87a") || Starts(s, "GIF89a"); }
bool IsBmp(std::span<const uint8_t> s) { return Starts(s, "BM"); }
bool IsNetpbm(std::span<const uint8_t> s) { return s.size() >= 2 && s[0] == 'P' && s[1] >= '1' && s[1] <= '7'; }

constexpr PictureFormat kFormats[] = {
    {"PNG", "PNG", IsPng, DecodePng},
    {"JPEG", "JPEG", IsJpeg, DecodeJpeg},
    {"GIF", "GIF (first frame)", IsGif, DecodeGif},
    {"BMP", "BMP", IsBmp, DecodeBmp},
    {"netpbm", "netpbm (PNM, PAM)", IsNetpbm, DecodeNetpbm},
};

// "A, B, C or D" of each format's name or listing.
template <typename Of>
std::string Listed(Of of) {
  std::string list;
  for (size_t i = 0; i < std::size(kFormats); ++i) {
    if (i > 0) list += i + 1 == std::size(kFormats) ? " or " : ", ";
    list += of(kFormats[i]);
  }
  return list;
}

std::string SizeText(int64_t width, int64_t height) { return std::to_string(width) + " x " + std::to_string(height); }

bool ReadFrom(PictureFile& file, const PlanPicture& plan, LinearPicture& picture, std::string& reason) {
  picture = {};
  uint8_t start[kSniffedBytes];
  const size_t got = std::fread(start, 1, sizeof start, file.stream);
  const auto format = std::find_if(std::begin(kFormats), std::end(kFormats),
                                   [&](const PictureFormat& f) { return f.sniff({start, got}); });
  if (format == std::end(kFormats)) {
    reason = "is not a " + Listed([](const PictureFormat& f) { return f.name; }) + " picture";
    return false;
  }
  if (!file.Seek(0)) {
    reason = std::string("cannot be read: ") + std::strerror(errno);
    return false;
  }
  PictureRows rows(file.length, plan, picture);
  std::string why;
  bool ok = format->decode(file, rows, why);
  if (ok && !rows.Done()) ok = false, why = "it ends before its last row";
  if (!ok) {
    reason = rows.PlanRefused() ? why : "is a " + std::string(format->name) + " that cannot be read: " + why;
    picture = {};
  }
  return ok;
}

}  // namespace

const std::span<const PictureFormat> kPictureFormats = kFormats;

std::string PictureFormatList() {
  return Listed([](const PictureFormat& f) { return f.listed; });
}

// ---- Rows ----
const std::array<uint16_t, 256>& LinearOf8Bit() {
  // The same values as the 16-bit table's at v * 257, so that a picture's 8 and 16-bit forms agree.
  static const std::array<uint16_t, 256> table = [] {
    std::array<uint16_t, 256> t{};
    for (int v = 0; v < 256; ++v) t[size_t(v)] = uint16_t(std::lround(SrgbToLinear(v * 257 / 65535.0) * 65535.0));
    return t;
  }();
  return table;
}

const std::vector<uint16_t>& LinearOf16Bit() {
  static const std::vector<uint16_t> table = [] {
    std::vector<uint16_t> t(65536);
    for (int v = 0; v < 65536; ++v) t[size_t(v)] = uint16_t(std::lround(SrgbToLinear(v / 65535.0) * 65535.0));
    return t;
  }();
  return table;
}

bool PictureRows::Declare(int64_t width, int64_t height, uint64_t leastBytes, std::string& reason) {
  if (width <= 0 || height <= 0) {
    reason = "it declares " + SizeText(width, height) + " pixels";
    return false;
  }
  if (width > kLongestPictureSide || height > kLongestPictureSide || width * height > kLargestPicturePixels) {
    reason = "it declares " + SizeText(width, height) + " pixels, more than the " +
             std::to_string(kLargestPicturePixels) + " (and sides of at most " + std::to_string(kLongestPictureSide) +
             ") read";
    return false;
  }
  if (leastBytes > fileLength_) {
    reason = "its " + std::to_string(fileLength_) + " bytes cannot hold the " + SizeText(width, height) +
             " pixels it declares (at least " + std::to_string(leastBytes) + "): it is cut short";
    return false;
  }
  if (!planOf_(int(width), int(height), plan_, reason)) {
    planRefused_ = true;
    return false;
  }
  if (plan_.keepWidth == 0) plan_.keepWidth = plan_.width;
  if (plan_.keepHeight == 0) plan_.keepHeight = plan_.height;
  width_ = int(width);
  height_ = int(height);
  return true;
}

void PictureRows::DecodedSize(int width, int height) {
  width_ = width;
  height_ = height;
}

bool PictureRows::Row(const uint8_t* rgba) {
  const auto& linear = LinearOf8Bit();
  linear_.resize(size_t(width_) * 4);
  for (size_t i = 0; i < linear_.size(); i += 4) {
    linear_[i] = linear[rgba[i]], linear_[i + 1] = linear[rgba[i + 1]], linear_[i + 2] = linear[rgba[i + 2]];
    linear_[i + 3] = uint16_t(rgba[i + 3] * 257u);
  }
  return Linear(linear_.data());
}

bool PictureRows::Row(const uint16_t* rgba) {
  const auto& linear = LinearOf16Bit();
  linear_.resize(size_t(width_) * 4);
  for (size_t i = 0; i < linear_.size(); i += 4) {
    linear_[i] = linear[rgba[i]], linear_[i + 1] = linear[rgba[i + 1]], linear_[i + 2] = linear[rgba[i + 2]];
    linear_[i + 3] = rgba[i + 3];
  }
  return Linear(linear_.data());
}

bool PictureRows::Linear(const uint16_t* row) {
  const bool ownSize = width_ == plan_.width && height_ == plan_.height;
  if (rows_ == 0) {
    if (ownSize) {
      picture_.width = plan_.keepWidth;
      picture_.height = plan_.keepHeight;
      picture_.rgba.assign(size_t(plan_.keepWidth) * size_t(plan_.keepHeight) * 4, 0);
    } else {
      resampler_.emplace(width_, height_, plan_.width, plan_.height, plan_.keepWidth, plan_.keepHeight, picture_);
    }
  }
  if (Done()) return false;
  if (ownSize) {
    std::copy_n(row, size_t(plan_.keepWidth) * 4, &picture_.rgba[size_t(rows_) * size_t(plan_.keepWidth) * 4]);
  } else {
    resampler_->Push(row);
  }
  ++rows_;
  return !Done();
}

bool PictureRows::Done() const {
  if (resampler_) return resampler_->Done();
  return rows_ > 0 && rows_ >= plan_.keepHeight;
}

// ---- Reading ----
bool ReadPicture(const std::filesystem::path& path, const PlanPicture& plan, LinearPicture& picture,
                 std::string& reason) {
  picture = {};
  if (path == kStandardStream) {
    const std::optional<std::span<const uint8_t>> in = StandardInput(reason);
    return in && ReadPicture(*in, plan, picture, reason);
  }
  FILE* stream = std::fopen(path.c_str(), "rb");
  if (!stream) {
    reason = std::strerror(errno);
    if (const std::string other = NameUnderAnotherCase(path); !other.empty()) reason += " (there is " + other + ")";
    return false;
  }
  struct stat status {};
  bool ok = fstat(fileno(stream), &status) == 0;
  if (!ok) {
    reason = std::strerror(errno);
  } else if (S_ISDIR(status.st_mode)) {
    reason = "is a folder", ok = false;
  } else if (!S_ISREG(status.st_mode)) {
    // A device or a pipe could be endless.
    reason = "is not a regular file", ok = false;
  }
  if (ok) {
    PictureFile file{stream, uint64_t(status.st_size)};
    ok = ReadFrom(file, plan, picture, reason);
  }
  std::fclose(stream);
  return ok;
}

bool ReadPicture(std::span<const uint8_t> bytes, const PlanPicture& plan, LinearPicture& picture,
                 std::string& reason) {
  // fmemopen takes no empty buffer.
  static uint8_t none = 0;
  FILE* stream = bytes.empty() ? fmemopen(&none, 1, "rb")
                               : fmemopen(const_cast<uint8_t*>(bytes.data()), bytes.size(), "rb");
  if (!stream) {
    reason = std::string("cannot be read: ") + std::strerror(errno);
    return false;
  }
  if (bytes.empty()) std::fgetc(stream);
  PictureFile file{stream, bytes.size()};
  const bool ok = ReadFrom(file, plan, picture, reason);
  std::fclose(stream);
  return ok;
}

bool DecodePicture(std::span<const uint8_t> bytes, LinearPicture& picture, std::string& reason) {
  const PlanPicture ownSize = [](int width, int height, PicturePlan& plan, std::string&) {
    plan = {width, height, 0, 0};
    return true;
  };
  return ReadPicture(bytes, ownSize, picture, reason);
}

double SrgbToLinear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
double LinearToSrgb(double v) { return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055; }
