// Text in the graphics modes, straight from the video BIOS graphics font: a cell is one display
// byte wide and one font height tall, so each scan line of a glyph is one access in write mode 2
// with the glyph byte as the bit mask. The font height (0040:0085h) and the font pointer
// (vector 43h) are read again for every character, where the BIOS keeps them.
#include "draw/text.h"

#include <algorithm>

#include "services/pc/adapter.h"
#include "services/pc/memory.h"
#include "services/pc/video_bios.h"

namespace {


enum class Cells { Opaque, Clear };

uint16_t FontHeight() { return PeekWord(kBiosDataSegment, kBiosFontHeight); }

template <Cells kCells>
void DrawCharacter(uint16_t cell, uint16_t scanLine, uint8_t code, uint8_t foreground, uint8_t background) {
  const uint16_t height = FontHeight();
  const uint16_t fontOffset = PeekWord(kVectorSegment, kGraphicsFontVector);
  const uint16_t fontSegment = PeekWord(kVectorSegment, kGraphicsFontVector + 2);
  const uint16_t glyph = uint16_t(fontOffset + code * height);

  SetGraphicsRegister(kGcMode, kModeWrite2);
  SetSequencerRegister(kSeqMapMask, kAllPlanes);
  uint16_t offset = cell;
  for (uint16_t line = 0; line < height; ++line, offset = uint16_t(offset + scanLine)) {
    const uint8_t bits = PeekByte(fontSegment, uint16_t(glyph + line));
    if constexpr (kCells == Cells::Opaque) {
      SetGraphicsRegister(kGcBitMask, kAllBits);
      ReadDisplay(offset);
      WriteDisplay(offset, background);
    }
    SetGraphicsRegister(kGcBitMask, bits);
    ReadDisplay(offset);
    WriteDisplay(offset, foreground);
  }
}

// A row below 1 draws nothing. A column below 1 starts at column 1; a column past the last (80)
// carries on over the following rows as a string reaching past it does (column 81 is column 1
// of the next row).
template <Cells kCells>
void DrawText(int16_t row, int16_t column, std::string_view text, uint8_t foreground,
              uint8_t background) {
  if (row >= 1 && !text.empty()) {
    const VideoMode& mode = CurrentMode();
    const int32_t columns = mode.columns;
    const uint16_t scanLine = mode.bytesPerLine;
    int32_t firstRow = row, firstColumn = std::max<int32_t>(column, 1);
    firstRow += (firstColumn - 1) / columns;
    firstColumn = (firstColumn - 1) % columns + 1;
    uint16_t offset = uint16_t(uint32_t(firstRow - 1) * uint32_t(scanLine) * FontHeight() + uint32_t(firstColumn - 1));

    size_t next = 0;
    size_t onRow = std::min<size_t>(text.size(), size_t(columns - (firstColumn - 1)));
    for (;;) {
      for (const size_t end = next + onRow; next < end; ++next) {
        DrawCharacter<kCells>(offset, scanLine, uint8_t(text[next]), foreground, background);
        offset = uint16_t(offset + 1);
      }
      if (next == text.size()) break;
      // The row ended at its last column: column 1 of the next text row is a font height of
      // scan lines on from the row's start.
      offset = uint16_t(offset + scanLine * FontHeight() - columns);
      onRow = std::min<size_t>(text.size() - next, size_t(columns));
    }
  }
  SetGraphicsRegister(kGcBitMask, kAllBits);
  SetGraphicsRegister(kGcMode, kModeWrite0);
  SetGraphicsRegister(kGcDataRotate, kFunctionReplace);
  SetGraphicsRegister(kGcColourDontCare, kAllPlanes);
}

}  // namespace

void DrawTextOpaque(int16_t row, int16_t column, std::string_view text, uint16_t colours) {
  DrawText<Cells::Opaque>(row, column, text, uint8_t(colours), uint8_t(colours >> 8));
}

void DrawTextClear(int16_t row, int16_t column, std::string_view text, uint16_t colour) {
  DrawText<Cells::Clear>(row, column, text, uint8_t(colour), 0);
}
