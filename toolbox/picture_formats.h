// What a format's decoder is given and what it gives: the file as a stream, and the rows of the
// picture, top first, to PictureRows, which checks the size declared before anything is
// allocated for it and makes the picture wanted of the rows as they come.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "toolbox/picture.h"
#include "toolbox/resample.h"

// The file, open at its first byte, and its length.
struct PictureFile {
  FILE* stream = nullptr;
  uint64_t length = 0;
  // Exactly `count` bytes at the stream's place; false when the file ends first.
  bool Read(void* to, size_t count) { return std::fread(to, 1, count, stream) == count; }
  bool Seek(uint64_t at) { return at <= length && fseeko(stream, off_t(at), SEEK_SET) == 0; }
};

class PictureRows {
 public:
  PictureRows(uint64_t fileLength, const PlanPicture& plan, LinearPicture& picture)
      : fileLength_(fileLength), planOf_(plan), picture_(picture) {}

  // The size the file declares and the fewest bytes a file holding that many pixels has in this
  // format: checked against the pixel limit and the file's length, then given to the plan.
  // False, with the reason, refuses the file; nothing is to be allocated for its pixels before.
  bool Declare(int64_t width, int64_t height, uint64_t leastBytes, std::string& reason);
  // The size the plan makes the picture (after Declare): a decoder that can decode at a fraction
  // of the size chooses the smallest fraction still as large.
  int WantedWidth() const { return plan_.width; }
  int WantedHeight() const { return plan_.height; }
  // The size of the rows to come when it is not the size declared.
  void DecodedSize(int width, int height);

  // One row, top first: width x 4 samples, red, green, blue (sRGB-encoded) and straight alpha.
  // False once no more rows are needed: the decoder may stop there.
  bool Row(const uint8_t* rgba);
  bool Row(const uint16_t* rgba);
  bool Done() const;
  // Whether the reason given came from the plan (and is no fault of the file's).
  bool PlanRefused() const { return planRefused_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  bool Linear(const uint16_t* row);

  uint64_t fileLength_;
  const PlanPicture& planOf_;
  LinearPicture& picture_;
  PicturePlan plan_ = {};
  bool planRefused_ = false;
  int width_ = 0, height_ = 0, rows_ = 0;
  std::vector<uint16_t> linear_;
  std::optional<RowResampler> resampler_;
};

bool DecodePng(PictureFile& file, PictureRows& rows, std::string& reason);
bool DecodeJpeg(PictureFile& file, PictureRows& rows, std::string& reason);
bool DecodeGif(PictureFile& file, PictureRows& rows, std::string& reason);
bool DecodeBmp(PictureFile& file, PictureRows& rows, std::string& reason);
bool DecodeNetpbm(PictureFile& file, PictureRows& rows, std::string& reason);

// The linear light of each 8-bit and each 16-bit sRGB-encoded sample, 0..65535.
const std::array<uint16_t, 256>& LinearOf8Bit();
const std::vector<uint16_t>& LinearOf16Bit();
