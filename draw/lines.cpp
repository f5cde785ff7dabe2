// Lines and boxes through set/reset. DrawLine loads the colour into set/reset once, selects the
// bit mask register once, and traces the line with one of six routines chosen by its direction;
// each routine reads and writes every display byte the line touches on a scan line exactly once,
// writing only the bit mask (one byte to the data port) before each access.
#include "draw/lines.h"

#include <cstdlib>

#include "services/pc/adapter.h"
#include "services/pc/video_bios.h"

namespace {


// What a tracing routine starts from; all of it is discarded when the line is drawn.
struct Trace {
  uint16_t offset;   // display byte of the current pixel
  uint8_t mask;      // the current pixel's bit, bit 7 = leftmost pixel of the byte
  int32_t count;     // pixels to draw, major + 1
  int32_t error;     // e: >= 0 means the next step is diagonal
  int32_t straight;  // added to e on a straight step: 2 x minor
  int32_t diagonal;  // added to e on a diagonal step: 2 x minor - 2 x major
  int16_t lineStep;  // the mode's bytes a scan line going down the screen, their negative going up
};

// One access: the bit mask to the data port (index 8 is selected), then a read that loads the
// latches and a write. Set/reset supplies every plane, so the value written does not matter.
inline void WriteMasked(uint16_t offset, uint8_t mask) {
  OutPortByte(kGcDataPort, mask);
  ReadDisplay(offset);
  WriteDisplay(offset, 0xFF);
}

// One pixel right: the mask rotates right; out of bit 0 it wraps to bit 7 of the next byte.
inline bool StepRight(uint8_t& mask) {
  mask = uint8_t(mask >> 1 | mask << 7);
  return mask == 0x80;
}
// One pixel left: the mask rotates left; out of bit 7 it wraps to bit 0 of the byte before.
inline bool StepLeft(uint8_t& mask) {
  mask = uint8_t(mask << 1 | mask >> 7);
  return mask == 0x01;
}

// x-major: pixels that share a byte and a scan line gather in the pending mask and go out in
// one access when the line leaves the byte, steps to the next scan line, or ends.
template <bool kRightward>
void XMajor(const Trace& start) {
  Trace t = start;
  uint8_t pending = t.mask;
  const uint16_t byteStep = kRightward ? 1 : uint16_t(-1);
  for (int32_t step = 1; step < t.count; ++step) {
    if (t.error >= 0) {
      t.error += t.diagonal;
      WriteMasked(t.offset, pending);
      if (kRightward ? StepRight(t.mask) : StepLeft(t.mask)) t.offset += byteStep;
      t.offset += uint16_t(t.lineStep);
      pending = t.mask;
    } else {
      t.error += t.straight;
      if (kRightward ? StepRight(t.mask) : StepLeft(t.mask)) {
        WriteMasked(t.offset, pending);
        pending = 0;
        t.offset += byteStep;
      }
      pending |= t.mask;
    }
  }
  WriteMasked(t.offset, pending);
}

// y-major: one pixel per scan line, each its own access.
template <bool kRightward>
void YMajor(const Trace& start) {
  Trace t = start;
  const uint16_t byteStep = kRightward ? 1 : uint16_t(-1);
  for (int32_t n = t.count; n > 0; --n) {
    WriteMasked(t.offset, t.mask);
    t.offset += uint16_t(t.lineStep);
    if (t.error >= 0) {
      t.error += t.diagonal;
      if (kRightward ? StepRight(t.mask) : StepLeft(t.mask)) t.offset += byteStep;
    } else {
      t.error += t.straight;
    }
  }
}

// Horizontal run from the left end: the rest of the first byte, whole bytes, then the leading
// pixels of a last byte.
void HorizontalRun(const Trace& start) {
  Trace t = start;
  int32_t n = t.count;
  // From the start bit towards bit 0: at most 8 - (x mod 8) pixels fit in the first byte.
  uint8_t first = 0;
  for (uint8_t bit = t.mask; bit != 0 && n > 0; bit >>= 1, --n) first |= bit;
  WriteMasked(t.offset, first);
  if (n == 0) return;
  ++t.offset;
  if (const int32_t whole = n >> 3; whole > 0) {
    OutPortByte(kGcDataPort, kAllBits);
    ReadWriteRun(t.offset, whole, 1, 0xFF);
    t.offset = uint16_t(t.offset + whole);
  }
  if (const int32_t last = n & 7; last != 0) WriteMasked(t.offset, uint8_t(0xFF00 >> last));
}

// Vertical run: the column's mask once, then one access per scan line.
void VerticalRun(const Trace& t) {
  OutPortByte(kGcDataPort, t.mask);
  ReadWriteRun(t.offset, t.count, t.lineStep, 0xFF);
}

// The record goes by reference: copied whole through the stack, its load waited for the
// stores of its fields to drain.
using TraceRoutine = void (*)(const Trace&);

// Indexed by (direction code + 1) div 2, counting from 1.
constexpr TraceRoutine kTraceRoutines[6] = {
    XMajor<true>,   // 1: x-major rightward (codes 1, 2)
    XMajor<false>,  // 2: x-major leftward (codes 3, 4)
    YMajor<true>,   // 3: y-major rightward (codes 5, 6)
    YMajor<false>,  // 4: y-major leftward (codes 7, 8)
    HorizontalRun,  // 5: horizontal run (codes 9, 10)
    VerticalRun,    // 6: vertical run (codes 11, 12)
};

// DrawLine on scan lines of `scanLine` bytes: a box reads the mode's once for all its lines.
void DrawLineOn(uint16_t scanLine, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t colour) {
  SetGraphicsRegister(kGcMode, kModeWrite0);
  SetGraphicsRegister(kGcSetReset, uint8_t(colour));
  SetGraphicsRegister(kGcDataRotate, uint8_t(colour >> 8));
  SetGraphicsRegister(kGcEnableSetReset, kAllPlanes);

  // Direction code 1 to 12 from the signs of dy and dx and the major axis.
  const int16_t dx = int16_t(x2 - x1), dy = int16_t(y2 - y1);
  const int32_t absDx = std::abs(int32_t(dx)), absDy = std::abs(int32_t(dy));
  int code = dy == 0 ? 9 : dy > 0 ? 1 : 2;
  if (dx == 0) {
    code += 6;
    if (code >= 15) code -= 6;  // a single point stays a horizontal run
  } else if (dx < 0) {
    code += 2;
  }
  if (absDx < absDy) code += 4;
  int16_t x = x1;
  if (dy == 0 && dx < 0) {  // horizontal lines are drawn from their left end
    code = 10;
    x = x2;
  }

  const bool yMajor = absDx < absDy;
  const int32_t major = yMajor ? absDy : absDx, minor = yMajor ? absDx : absDy;
  Trace t;
  t.offset = uint16_t(uint16_t(y1) * scanLine + (uint16_t(x) >> 3));
  t.mask = uint8_t(0x80 >> (x & 7));
  t.count = major + 1;
  t.error = 2 * minor - major;
  t.straight = 2 * minor;
  t.diagonal = 2 * minor - 2 * major;
  t.lineStep = (code & 1) ? int16_t(scanLine) : int16_t(-scanLine);

  OutPortByte(kGcIndexPort, kGcBitMask);  // from here on each bit mask is one data-port byte
  kTraceRoutines[(code + 1) / 2 - 1](t);

  SetGraphicsRegister(kGcEnableSetReset, 0x00);
  SetGraphicsRegister(kGcDataRotate, kFunctionReplace);
  SetGraphicsRegister(kGcBitMask, kAllBits);
}

}  // namespace

void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t colour) {
  DrawLineOn(CurrentMode().bytesPerLine, x1, y1, x2, y2, colour);
}

void FillBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t colour) {
  const uint16_t scanLine = CurrentMode().bytesPerLine;
  const int16_t top = y1 < y2 ? y1 : y2;
  const int32_t rows = std::abs(int32_t(y2) - int32_t(y1)) + 1;
  int16_t y = top;
  for (int32_t n = 0; n < rows; ++n, y = int16_t(y + 1)) DrawLineOn(scanLine, x1, y, x2, y, colour);
}

void DrawBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t colour) {
  const uint16_t scanLine = CurrentMode().bytesPerLine;
  DrawLineOn(scanLine, x1, y1, x2, y1, colour);  // top
  DrawLineOn(scanLine, x1, y2, x2, y2, colour);  // bottom
  DrawLineOn(scanLine, x1, y1, x1, y2, colour);  // left
  DrawLineOn(scanLine, x2, y1, x2, y2, colour);  // right
}
