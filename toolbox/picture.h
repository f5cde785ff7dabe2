// Pictures read from PNG, JPEG, GIF, BMP and netpbm files, as 16-bit samples in linear light.
//
// A file is known by its first bytes (each format of kPictureFormats sniffs them) and read as a
// stream, a row at a time, only as far as the picture wanted needs: every size, depth and length
// a file declares is checked against the file and one pixel limit before anything is allocated
// for it, and the rows go straight into a resampler, so a large picture costs memory for the
// picture made of it, not for itself (JPEG is decoded at 1/2, 1/4 or 1/8 of its size where that
// still gives enough pixels).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Red, green and blue in linear light and straight (not premultiplied) alpha, 0..65535 each,
// four samples a pixel, top row first.
struct LinearPicture {
  int width = 0, height = 0;
  std::vector<uint16_t> rgba;
  const uint16_t* At(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

// The largest picture read: 16384 x 16384 pixels, and no side longer than 65535.
constexpr int64_t kLargestPicturePixels = int64_t(1) << 28;
constexpr int64_t kLongestPictureSide = 65535;

// What is made of a picture once its size is known: it is resampled to width x height, and of
// that only the top-left keepWidth x keepHeight is kept (0: all of it).
struct PicturePlan {
  int width = 0, height = 0;
  int keepWidth = 0, keepHeight = 0;
};
// Given the picture's own size, the plan; false, with a one-line reason, refuses the picture
// before any of its pixels is decoded.
using PlanPicture = std::function<bool(int width, int height, PicturePlan& plan, std::string& reason)>;

// One format: its name in messages, what it is called where the formats are listed, whether a
// file's first bytes are this format's, and its decoder (in toolbox/picture_formats.h).
struct PictureFile;
class PictureRows;
struct PictureFormat {
  std::string_view name;
  std::string_view listed;
  bool (*sniff)(std::span<const uint8_t> start);
  bool (*decode)(PictureFile& file, PictureRows& rows, std::string& reason);
};
extern const std::span<const PictureFormat> kPictureFormats;
// How many first bytes the sniffers look at, at most.
constexpr size_t kSniffedBytes = 16;
// The formats as a list for a help text: "PNG, JPEG, GIF (first frame), ... or netpbm (PNM, PAM)".
std::string PictureFormatList();

// The picture in `file` (or in `bytes`), made as `plan` says. False, with a one-line reason that
// names the format, when it cannot be read or the plan refuses it.
bool ReadPicture(const std::filesystem::path& file, const PlanPicture& plan, LinearPicture& picture,
                 std::string& reason);
bool ReadPicture(std::span<const uint8_t> bytes, const PlanPicture& plan, LinearPicture& picture,
                 std::string& reason);
// The whole picture at its own size.
bool DecodePicture(std::span<const uint8_t> bytes, LinearPicture& picture, std::string& reason);

// The sRGB transfer function and its inverse, on 0..1.
double SrgbToLinear(double encoded);
double LinearToSrgb(double linear);
