// The planar image array and the image file: a rectangle of the four planes read out through
// Read Map Select and put back through the map mask, bit mask and latches, and the array on
// disk behind the 7-byte memory-image header. Left out: the put modes other than replace.
// Behaviour from the EGA/VGA technical references and the BASIC GET/PUT array and BSAVE formats.
#include "services/runtime/image_array.h"

#include <algorithm>
#include <vector>

#include "services/pc/adapter.h"
#include "services/pc/files.h"
#include "services/pc/video_bios.h"

namespace {

constexpr uint32_t kPixelDataStart = 4;  // Width and Height come first

uint32_t PlaneRowBytes(uint32_t width) { return (width + 7) / 8; }

// The mask whose top (width mod 8) bits are set: the bits of a plane row's last byte that
// carry pixels (FFh when the width is a multiple of 8).
uint8_t LastByteMask(uint32_t width) {
  const uint32_t used = width % 8;
  return used == 0 ? 0xFF : uint8_t(0xFF00 >> used);
}

// The registers back to their state after the mode switch; Read Map Select at plane 3.
void RestoreRegisters() {
  SetSequencerRegister(kSeqMapMask, kAllPlanes);
  SetGraphicsRegister(kGcEnableSetReset, 0x00);
  SetGraphicsRegister(kGcColourCompare, 0x00);
  SetGraphicsRegister(kGcDataRotate, kFunctionReplace);
  SetGraphicsRegister(kGcBitMask, kAllBits);
  SetGraphicsRegister(kGcColourDontCare, kAllPlanes);
  SetGraphicsRegister(kGcMode, kModeWrite0);
  SetGraphicsRegister(kGcReadMapSelect, 0x03);
}

}  // namespace

uint32_t ImageArrayBytes(uint32_t width, uint32_t height) {
  const uint64_t bytes = kPixelDataStart + 4ull * height * PlaneRowBytes(width);
  return bytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(bytes);
}

// Each output byte is the pair (display byte, next display byte) shifted left by left mod 8.
// The display bytes read for a plane row are exactly those that hold its pixels: the byte
// after the row's last pixel is never read (its bits would only fall into the unused bits).
// Offsets are 16-bit, so a rectangle past the end of display memory wraps to its start, as
// the CPU's offset arithmetic does.
ErrorCode TryCaptureImage(int16_t x1, int16_t y1, int16_t x2, int16_t y2, ImageArray& array) {
  const int32_t left = std::min(x1, x2), right = std::max(x1, x2);
  const int32_t top = std::min(y1, y2), bottom = std::max(y1, y2);
  const uint32_t width = uint32_t(right - left + 1), height = uint32_t(bottom - top + 1);
  if (width > 0xFFFF || height > 0xFFFF) return ErrorCode::IllegalFunctionCall;
  if (ImageArrayCapacity(array) < ImageArrayBytes(width, height)) return ErrorCode::IllegalFunctionCall;

  array[0] = uint16_t(width);
  array[1] = uint16_t(height);
  const uint32_t rowBytes = PlaneRowBytes(width);
  const int shift = left & 7;
  const uint32_t span = (uint32_t(shift) + width + 7) / 8;  // display bytes holding the pixels
  const uint8_t lastMask = LastByteMask(width);
  SetGraphicsRegister(kGcMode, kModeWrite0);  // read mode 0
  std::vector<uint8_t> read(span + 1, 0);     // a plane row's display bytes, and a 0 after them
  std::vector<uint8_t> planeRow(rowBytes);
  uint32_t out = kPixelDataStart;
  const int32_t scanLine = CurrentMode().bytesPerLine;
  for (int32_t line = top; line <= bottom; ++line) {
    const int32_t start = line * scanLine + (left >> 3);
    for (int plane = 0; plane < 4; ++plane, out += rowBytes) {
      SetGraphicsRegister(kGcReadMapSelect, uint8_t(plane));
      ReadRun(uint16_t(start), int32_t(span), read.data());
      if (shift == 0) {
        std::copy_n(read.begin(), rowBytes, planeRow.begin());  // byte-aligned: the bytes as read
      } else {
        for (uint32_t j = 0; j < rowBytes; ++j)
          planeRow[j] = uint8_t((uint32_t(read[j]) << 8 | read[j + 1]) << shift >> 8);
      }
      planeRow[rowBytes - 1] &= lastMask;
      SetImageArrayBytes(array, out, planeRow.data(), rowBytes);
    }
  }
  RestoreRegisters();
  return ErrorCode::None;
}

// Each display byte is the pair (previous array byte, array byte) shifted right by x mod 8.
// The first and last display bytes of a row are written through a bit mask that admits only
// the rectangle's pixels, so their other pixels and the row's unused bits stay as they are.
ErrorCode TryPutImage(int16_t x, int16_t y, const ImageArray& array) {
  if (ImageArrayCapacity(array) < kPixelDataStart) return ErrorCode::IllegalFunctionCall;
  const uint32_t width = array[0], height = array[1];
  if (width == 0 || height == 0) return ErrorCode::IllegalFunctionCall;
  // Unsigned 16-bit sums: a negative x or y is 32768 or more and fails the screen test.
  const uint32_t right = uint32_t(uint16_t(x)) + width - 1;
  const uint32_t bottom = uint32_t(uint16_t(y)) + height - 1;
  if (right > 0xFFFF || bottom > 0xFFFF) return ErrorCode::IllegalFunctionCall;
  const VideoMode& mode = CurrentMode();
  if (right >= uint32_t(mode.width) || bottom >= uint32_t(ScreenHeight())) return ErrorCode::IllegalFunctionCall;
  if (ImageArrayCapacity(array) < ImageArrayBytes(width, height)) return ErrorCode::IllegalFunctionCall;

  const uint32_t rowBytes = PlaneRowBytes(width);
  const int shift = x & 7;
  const uint32_t span = (uint32_t(shift) + width + 7) / 8;
  const uint8_t firstMask = uint8_t(0xFF >> shift);
  const uint8_t lastMask = uint8_t(0xFF << (7 - (right & 7)));
  SetGraphicsRegister(kGcEnableSetReset, 0x00);
  SetGraphicsRegister(kGcDataRotate, kFunctionReplace);
  SetGraphicsRegister(kGcMode, kModeWrite0);
  uint8_t bitMask = 0xFF;
  SetGraphicsRegister(kGcBitMask, bitMask);
  const auto maskAt = [&](uint32_t k) {
    return uint8_t((k == 0 ? firstMask : 0xFF) & (k + 1 == span ? lastMask : 0xFF));
  };
  std::vector<uint8_t> values(span), planeRow(span + 1, 0);
  uint32_t in = kPixelDataStart;
  for (uint32_t row = 0; row < height; ++row) {
    const uint32_t start = (uint32_t(uint16_t(y)) + row) * mode.bytesPerLine + uint32_t(x >> 3);
    for (int plane = 0; plane < 4; ++plane, in += rowBytes) {
      SetSequencerRegister(kSeqMapMask, uint8_t(1 << plane));
      GetImageArrayBytes(array, in, planeRow.data(), rowBytes);  // and 0 after them
      if (shift == 0) {
        std::copy_n(planeRow.begin(), span, values.begin());  // byte-aligned: the array's bytes
      } else {
        uint8_t previous = 0;
        for (uint32_t k = 0; k < span; ++k) {
          const uint8_t current = planeRow[k];
          values[k] = uint8_t((uint32_t(previous) << 8 | current) >> shift);
          previous = current;
        }
      }
      // Each display byte is read (the latches: the masked-out pixels keep their colours) and
      // written; bytes in a row that share a bit mask go as one run.
      for (uint32_t k = 0; k < span;) {
        const uint8_t mask = maskAt(k);
        if (mask != bitMask) {
          bitMask = mask;
          SetGraphicsRegister(kGcBitMask, bitMask);
        }
        // Between the first and the last byte every mask is the full one.
        uint32_t end = k + 1;
        if (mask == 0xFF && end < span - 1) end = span - 1;
        if (end == span - 1 && maskAt(end) == mask) end = span;
        ReadWriteBytes(uint16_t(start + k), int32_t(end - k), &values[k]);
        k = end;
      }
    }
  }
  RestoreRegisters();
  return ErrorCode::None;
}

ErrorCode TrySaveImageFile(std::string_view name, const ImageArray& array, uint16_t length) {
  if (ImageArrayCapacity(array) < length) return ErrorCode::IllegalFunctionCall;
  std::vector<uint8_t> bytes(kImageFileHeaderBytes + length);
  bytes[0] = kImageFileSignature;
  bytes[1] = uint8_t(kImageFileSegment);
  bytes[2] = uint8_t(kImageFileSegment >> 8);
  bytes[3] = 0;  // offset: the array starts on a paragraph
  bytes[4] = 0;
  bytes[5] = uint8_t(length);
  bytes[6] = uint8_t(length >> 8);
  GetImageArrayBytes(array, 0, bytes.data() + kImageFileHeaderBytes, length);
  return TryWriteWholeFile(name, bytes.data(), uint32_t(bytes.size()));
}

namespace {

// The file's bytes, checked: the signature, and data at least as long as Length.
ErrorCode ReadCheckedImageFile(std::string_view name, std::vector<uint8_t>& bytes, uint16_t& length) {
  if (ErrorCode e = TryReadWholeFile(name, bytes); e != ErrorCode::None) return e;
  if (bytes.size() < kImageFileHeaderBytes || bytes[0] != kImageFileSignature) return ErrorCode::BadFileMode;
  length = uint16_t(bytes[5] | bytes[6] << 8);
  if (bytes.size() - kImageFileHeaderBytes < length) return ErrorCode::BadFileMode;
  return ErrorCode::None;
}

}  // namespace

ErrorCode TryLoadImageFile(std::string_view name, ImageArray& array) {
  std::vector<uint8_t> bytes;
  uint16_t length = 0;
  if (ErrorCode e = ReadCheckedImageFile(name, bytes, length); e != ErrorCode::None) return e;
  if (ImageArrayCapacity(array) < length) return ErrorCode::IllegalFunctionCall;
  SetImageArrayBytes(array, 0, bytes.data() + kImageFileHeaderBytes, length);
  return ErrorCode::None;
}

ErrorCode TryReadImageFileInfo(std::string_view name, ImageFileInfo& info) {
  std::vector<uint8_t> bytes;
  uint16_t length = 0;
  if (ErrorCode e = ReadCheckedImageFile(name, bytes, length); e != ErrorCode::None) return e;
  const uint8_t* data = bytes.data() + kImageFileHeaderBytes;
  info.length = length;
  info.width = length >= 2 ? uint16_t(data[0] | data[1] << 8) : 0;
  info.height = length >= 4 ? uint16_t(data[2] | data[3] << 8) : 0;
  return ErrorCode::None;
}

void CaptureImage(int16_t x1, int16_t y1, int16_t x2, int16_t y2, ImageArray& array, SourceLocation where) {
  Check(TryCaptureImage(x1, y1, x2, y2, array), where);
}
void PutImage(int16_t x, int16_t y, const ImageArray& array, SourceLocation where) {
  Check(TryPutImage(x, y, array), where);
}
void SaveImageFile(std::string_view name, const ImageArray& array, uint16_t length, SourceLocation where) {
  Check(TrySaveImageFile(name, array, length), where);
}
void LoadImageFile(std::string_view name, ImageArray& array, SourceLocation where) {
  Check(TryLoadImageFile(name, array), where);
}
ImageFileInfo ReadImageFileInfo(std::string_view name, SourceLocation where) {
  ImageFileInfo info;
  Check(TryReadImageFileInfo(name, info), where);
  return info;
}
