// The title banner on the black bar across the top of the screen: the name lettered in
// green straight-line segments, an underline from the lettering to the right edge, the tag.
#include "app/converter_state.h"
#include "draw/lines.h"
#include "draw/text.h"
#include "services/runtime/program_end.h"

// x1, y1, x2, y2 of each segment. The lettering (records 1 to 106) lies within x 4 to 133 and
// y 2 to 14: seven letters of 15 pixels with gaps of 4, stems three pixels wide.
const int16_t BannerSegments[kBannerRecords * 4] = {
    // Q: a ring three pixels wide at the sides, two at top and bottom, and its tail
    7, 2, 15, 2, 15, 2, 18, 5, 18, 5, 18, 11, 18, 11, 15, 14,
    15, 14, 7, 14, 7, 14, 4, 11, 4, 11, 4, 5, 4, 5, 7, 2,
    7, 3, 15, 3, 15, 3, 17, 5, 17, 5, 17, 11, 17, 11, 15, 13,
    15, 13, 7, 13, 7, 13, 5, 11, 5, 11, 5, 5, 5, 5, 7, 3,
    6, 5, 6, 11, 16, 5, 16, 11, 12, 9, 18, 14, 13, 9, 19, 14,
    // U
    23, 2, 23, 11, 24, 2, 24, 11, 25, 2, 25, 11, 23, 11, 26, 14,
    24, 11, 26, 13, 26, 14, 34, 14, 26, 13, 34, 13, 34, 14, 37, 11,
    34, 13, 36, 11, 37, 11, 37, 2, 36, 11, 36, 2, 35, 11, 35, 2,
    // O: the ring again
    45, 2, 53, 2, 53, 2, 56, 5, 56, 5, 56, 11, 56, 11, 53, 14,
    53, 14, 45, 14, 45, 14, 42, 11, 42, 11, 42, 5, 42, 5, 45, 2,
    45, 3, 53, 3, 53, 3, 55, 5, 55, 5, 55, 11, 55, 11, 53, 13,
    53, 13, 45, 13, 45, 13, 43, 11, 43, 11, 43, 5, 43, 5, 45, 3,
    44, 5, 44, 11, 54, 5, 54, 11,
    // R: stem, bowl and leg
    61, 2, 61, 14, 62, 2, 62, 14, 63, 2, 63, 14, 61, 2, 72, 2,
    61, 3, 72, 3, 72, 2, 75, 5, 72, 3, 74, 5, 75, 5, 75, 6,
    74, 5, 74, 6, 75, 6, 72, 9, 74, 6, 72, 8, 61, 8, 72, 8,
    61, 9, 72, 9, 67, 9, 74, 14, 68, 9, 75, 14,
    // V
    80, 2, 86, 14, 81, 2, 87, 14, 82, 2, 87, 13, 94, 2, 88, 14,
    93, 2, 87, 14, 92, 2, 87, 13,
    // E
    99, 2, 99, 14, 100, 2, 100, 14, 101, 2, 101, 14, 99, 2, 113, 2,
    99, 3, 113, 3, 99, 8, 110, 8, 99, 9, 110, 9, 99, 13, 113, 13,
    99, 14, 113, 14,
    // L
    118, 2, 118, 14, 119, 2, 119, 14, 120, 2, 120, 14, 118, 13, 132, 13,
    118, 14, 132, 14,
    // The Q and the first stem of the U once more: the lettering fills its 106 records.
    7, 2, 15, 2, 15, 2, 18, 5, 18, 5, 18, 11, 18, 11, 15, 14,
    15, 14, 7, 14, 7, 14, 4, 11, 4, 11, 4, 5, 4, 5, 7, 2,
    7, 3, 15, 3, 15, 3, 17, 5, 17, 5, 17, 11, 17, 11, 15, 13,
    15, 13, 7, 13, 7, 13, 5, 11, 5, 11, 5, 5, 5, 5, 7, 3,
    6, 5, 6, 11, 16, 5, 16, 11, 12, 9, 18, 14, 13, 9, 19, 14,
    23, 2, 23, 11,
    // The underline, from the lettering to the right edge of the screen.
    135, 13, 638, 13,
};

namespace {

constexpr uint16_t kBannerColour = 2;     // green, replacing what is there
constexpr uint16_t kTagColour = 0x0802;   // only the low byte, green, takes effect
int gBannerCursor = 0;                    // the next value of BannerSegments to read

}  // namespace

int16_t ReadBannerValue() {
  // The banner takes the table exactly once per run; a read beyond it is a fault of the caller.
  if (gBannerCursor >= kBannerRecords * 4) FatalError(ErrorCode::IllegalFunctionCall);
  return BannerSegments[gBannerCursor++];
}

void RestoreBannerCursor() { gBannerCursor = 0; }

void DrawBanner() {
  for (int i = 1; i <= kBannerRecords; ++i) {
    const int16_t x1 = ReadBannerValue(), y1 = ReadBannerValue();
    const int16_t x2 = ReadBannerValue(), y2 = ReadBannerValue();
    DrawLine(x1, y1, x2, y2, kBannerColour);
  }
  DrawTextClear(1, 75, " 5q ", kTagColour);
}
