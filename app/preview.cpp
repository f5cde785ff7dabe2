// The preview: the source bitmap drawn pixel by pixel into the rectangle the layout chose,
// bottom row first, from blocks of pixel data that always hold whole rows, with the file name
// as its caption.
#include <array>
#include <memory>
#include <new>

#include "app/converter_state.h"
#include "draw/pixel.h"
#include "draw/text.h"
#include "formats/palette.h"
#include "services/runtime/file_statements.h"
#include "services/runtime/program_end.h"

PreviewReads gPreviewReads;

namespace {

constexpr uint16_t kCaptionColours = 0x080F;  // white on dark grey

using Block = std::array<uint8_t, kBlockBytes>;
std::unique_ptr<Block> gBlockBuffer;

void ReadBlock(Block& block, int32_t position) {
  PreviewReads& reads = gPreviewReads;
  if (reads.count < int(std::size(reads.positions))) reads.positions[reads.count] = position;
  ++reads.count;
  ReadAt(kSourceFile, position, block.data(), uint16_t(kBlockBytes));
}

// A byte of the block; the layout refuses rows longer than the block, so an index outside it
// only comes from a state the layout never makes, and reads as 0.
uint8_t ByteAt(const Block& block, int32_t index) {
  return index >= 0 && index < kBlockBytes ? block[size_t(index)] : 0;
}

// One row from its first byte in the block, two pixels a byte, the left one in the high half;
// the row ends at the first pixel whose x would pass `right`, so its padding is never drawn.
// Pixel x = left + 2j and its right-hand neighbour come from the row's byte j. Each goes
// through PlotPixel on its own, as the program plots them: write mode 2 and a bit mask of one
// pixel, a read that loads the latches and a write, then the registers back as they were.
// The bytes past the block read as 0 (ByteAt).
void DrawRow(const Block& block, int32_t byteIndex, int left, int right, int y) {
  const uint16_t lineBytes = CurrentMode().bytesPerLine;
  for (int px = left; px <= right; px += 2, ++byteIndex) {
    const uint8_t b = ByteAt(block, byteIndex);
    PlotPixel(int16_t(px), int16_t(y), DisplayColourOfBitmapIndex(uint8_t(b >> 4)), lineBytes);
    if (px + 1 > right) return;
    PlotPixel(int16_t(px + 1), int16_t(y), DisplayColourOfBitmapIndex(uint8_t(b & 0x0F)), lineBytes);
  }
}

}  // namespace

void SetAsidePreviewStorage() {
  if (gBlockBuffer) return;
  try {
    gBlockBuffer = std::make_unique<Block>();
  } catch (const std::bad_alloc&) {
    FatalError(ErrorCode::OutOfMemory);
  }
}

void GiveBackPreviewStorage() { gBlockBuffer.reset(); }

bool PreviewStorageHeld() { return gBlockBuffer != nullptr; }

void DrawPreview() {
  ConverterState& s = gState;
  SetAsidePreviewStorage();  // normally held since the start of the main sequence
  Block& block = *gBlockBuffer;
  block.fill(0);

  DrawTextOpaque(s.InfoRow, int16_t(s.ImageLeft / 8 + 1), s.SourceName, kCaptionColours);

  // A bitmap without columns draws no pixel. The layout's 16-bit sums give the width -32768 a
  // right edge of 32767, which would paint a row of 32768 pixels across the whole display.
  const bool hasColumns = s.SourceWidth > 0;
  ReadBlock(block, s.DataPosition);
  int32_t rowStart = 0;
  for (int y = s.ImageBottom; y >= s.ImageTop; --y) {  // the file's first row at the bottom
    if (hasColumns) DrawRow(block, rowStart, s.ImageLeft, s.ImageRight, y);
    // The next row comes from a new block when it would not fit wholly into this one.
    rowStart += s.RowBytes;
    if (rowStart + s.RowBytes > kBlockBytes) {
      s.DataPosition += rowStart;
      ReadBlock(block, s.DataPosition);
      rowStart = 0;
    }
  }
}
