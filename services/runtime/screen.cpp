// The program's screen statements over the video BIOS and the adapter.
#include "services/runtime/screen.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "services/pc/adapter.h"
#include "services/pc/machine.h"
#include "services/pc/memory.h"
#include "services/pc/platform.h"
#include "services/pc/video_bios.h"
#include "services/runtime/console.h"

namespace {

// Where the mode switch keeps the palette tables it hands to the BIOS (ES:DX).
constexpr uint16_t kSwitchTableSegment = 0x0900;

// The program's palette for 640x480: palette register n = n, border 16, and the DAC entries.
constexpr uint8_t kVgaDac[16][3] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};

}  // namespace

ErrorCode SetDisplayMode(uint8_t mode) {
  if (!FindMode(CurrentMachine(), mode)) return ErrorCode::IllegalFunctionCall;
  Registers r{.ax = mode};
  VideoBiosInt10(r);
  if (mode == kMode640x480) {
    r = {.ax = 0x1010,
         .bx = 16};  // the border's DAC entry: black
    VideoBiosInt10(r);
    for (uint8_t i = 0; i < 16; ++i) PokeByte(kSwitchTableSegment, i, i);
    PokeByte(kSwitchTableSegment, 16, 16);
    r = {.ax = 0x1002, .es = kSwitchTableSegment};
    VideoBiosInt10(r);
    for (int i = 0; i < 16; ++i)
      for (int c = 0; c < 3; ++c) PokeByte(kSwitchTableSegment, uint16_t(3 * i + c), kVgaDac[i][c]);
    r = {.ax = 0x1012, .bx = 0, .cx = 16, .es = kSwitchTableSegment};
    VideoBiosInt10(r);
  } else if (mode == kMode640x350) {
    for (uint8_t i = 0; i < 16; ++i) PokeByte(kSwitchTableSegment, i, kEgaPalette[i]);
    PokeByte(kSwitchTableSegment, 16, 0);
    r = {.ax = 0x1002, .es = kSwitchTableSegment};
    VideoBiosInt10(r);
  }
  BiosSetCursor(0, 0);
  if (mode != kTextMode) gTextColour = 15;
  return ErrorCode::None;
}

void ClearScreen() {
  if (InGraphicsMode()) {
    // Every visible scan line, whatever font the text rows are measured in: set/reset gives
    // colour 0 to all four planes, a byte at a time after its read.
    if (HasEgaVga()) {
      SetGraphicsRegister(kGcSetReset, 0);
      SetGraphicsRegister(kGcEnableSetReset, kAllPlanes);
      ReadWriteRun(0, ScreenHeight() * CurrentMode().bytesPerLine, 1, 0);
      NormalRegisters();
    }
  } else {
    gHost->TextScreenClear();
  }
  BiosSetCursor(0, 0);
}

namespace {

// The first byte from `from` on, short of `end`, where open & ~filled is not `value` (filled
// may be null: nothing filled); eight bytes at a time where it can.
int FirstByteNot(const uint8_t* open, const uint8_t* filled, int from, int end, uint8_t value) {
  const uint64_t eight = uint64_t(value) * 0x0101010101010101u;
  int b = from;
  for (; b + 8 <= end; b += 8) {
    uint64_t o, f = 0;
    std::memcpy(&o, open + b, 8);
    if (filled) std::memcpy(&f, filled + b, 8);
    if ((o & ~f) != eight) break;
  }
  while (b < end && uint8_t(open[b] & ~(filled ? filled[b] : 0)) == value) ++b;
  return b;
}

}  // namespace

// A span fill through the adapter: read mode 1 with the border as compare colour tells, a byte
// at a time, which pixels are border; set/reset writes under a bit mask paint each span.
void FloodFill(int16_t x, int16_t y, uint8_t paint, uint8_t border) {
  if (!InGraphicsMode() || !HasEgaVga()) return;
  const VideoMode& mode = CurrentMode();
  // A planar scan line is shown whole, eight pixels a byte (video_modes.h); the width in that
  // form keeps the fill's loops as quick as a constant would.
  const int line = mode.bytesPerLine, width = 8 * line, height = ScreenHeight();
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  paint &= 0x0F;
  border &= 0x0F;

  // Per row: the open pixels (not border) as read once from the screen, and those already filled.
  std::vector<uint8_t> open(size_t(height) * size_t(line)), filled(open.size());
  std::vector<bool> loaded(size_t(height), false);
  SetGraphicsRegister(kGcColourCompare, border);
  SetGraphicsRegister(kGcColourDontCare, kAllPlanes);
  SetGraphicsRegister(kGcMode, kModeReadMode1 | kModeWrite0);
  SetGraphicsRegister(kGcSetReset, paint);
  SetGraphicsRegister(kGcEnableSetReset, kAllPlanes);
  uint8_t bitMask = kAllBits;

  auto row = [&](int yy) -> uint8_t* {
    uint8_t* o = &open[size_t(yy) * size_t(line)];
    if (!loaded[size_t(yy)]) {
      loaded[size_t(yy)] = true;
      ReadRun(uint16_t(yy * line), line, o);  // read mode 1: 1 = border
      for (int b = 0; b < line; ++b) o[b] = uint8_t(~o[b]);
    }
    return o;
  };
  auto bit = [](const uint8_t* r, int xx) { return (r[xx >> 3] >> (7 - (xx & 7))) & 1; };
  // Fillable: open and not yet filled.
  auto fillable = [&](int yy, int xx) {
    const uint8_t* o = row(yy);
    return bit(o, xx) && !bit(&filled[size_t(yy) * size_t(line)], xx);
  };

  struct Seed { int16_t x, y; };
  std::vector<Seed> stack{{x, y}};
  while (!stack.empty()) {
    const Seed s = stack.back();
    stack.pop_back();
    if (!fillable(s.y, s.x)) continue;
    const uint8_t* o = row(s.y);
    int left = s.x, right = s.x;
    // Whole open bytes are skipped eight pixels at a time.
    while (left > 0) {
      if ((left & 7) == 0 && left >= 8 && o[(left >> 3) - 1] == 0xFF) { left -= 8; continue; }
      if (!bit(o, left - 1)) break;
      --left;
    }
    while (right < width - 1) {
      if ((right & 7) == 7 && right + 8 < width && o[(right >> 3) + 1] == 0xFF) {
        right = 8 * FirstByteNot(o, nullptr, (right >> 3) + 1, width >> 3, 0xFF) - 1;
        continue;
      }
      if (!bit(o, right + 1)) break;
      ++right;
    }
    // Paint left..right, a byte at a time: read (latches), then write under the bit mask.
    uint8_t* f = &filled[size_t(s.y) * size_t(line)];
    for (int b = left >> 3; b <= right >> 3; ++b) {
      const int lo = std::max(left, b * 8) & 7, hi = std::min(right, b * 8 + 7) & 7;
      const uint8_t mask = uint8_t((0xFF >> lo) & (0xFF << (7 - hi)));
      if (mask != bitMask) SetGraphicsRegister(kGcBitMask, bitMask = mask);
      // The whole bytes up to the span's last one share the full mask: one run of accesses.
      const int whole = mask == kAllBits ? ((right + 1) >> 3) - b : 1;
      // Only the pixels painted count as filled: a partial byte's others may be fillable yet.
      if (mask == kAllBits) {
        for (int i = 0; i < whole; ++i) f[b + i] = kAllBits;
      } else {
        f[b] |= mask;
      }
      ReadWriteRun(uint16_t(s.y * line + b), whole, 1, 0);
      b += whole - 1;
    }
    // One seed for each run of fillable pixels above and below the span.
    for (int ny : {s.y - 1, s.y + 1}) {
      if (ny < 0 || ny >= height) continue;
      const uint8_t* no = row(ny);
      const uint8_t* nf = &filled[size_t(ny) * size_t(line)];
      bool inRun = false;
      for (int xx = left; xx <= right;) {
        const int b = xx >> 3;
        const uint8_t can = uint8_t(no[b] & ~nf[b]);
        if ((xx & 7) == 0 && xx + 7 <= right && (can == 0 || can == 0xFF)) {
          if (can == 0xFF && !inRun) stack.push_back({int16_t(xx), int16_t(ny)});
          inRun = can == 0xFF;
          // The whole bytes after it that are the same (all fillable or none) change nothing.
          xx = 8 * FirstByteNot(no, nf, b + 1, (right + 1) >> 3, can);
          continue;
        }
        const bool c = (can >> (7 - (xx & 7))) & 1;
        if (c && !inRun) stack.push_back({int16_t(xx), int16_t(ny)});
        inRun = c;
        ++xx;
      }
    }
  }
  NormalRegisters();
}
