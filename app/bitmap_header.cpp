// The bitmap header check, the screen layout of the preview and the panels, and the size of
// the image array the preview rectangle makes. Only the signature, the low halves of the pixel
// data offset, the width and the height are read; every other header byte is ignored.
#include <cmath>
#include <string>

#include "app/converter_state.h"
#include "formats/converter_bitmap.h"
#include "services/runtime/console.h"
#include "services/runtime/file_statements.h"
#include "services/runtime/screen.h"

namespace {

constexpr int16_t kBitmapSignature = 19778;  // "BM"
constexpr int16_t kSixteenColourOffset = 118;  // 14 + 40 header bytes, 16 colour entries

// A 16-bit little-endian field of file 1 at a 1-based position; bytes beyond the end read as 0.
int16_t ReadField(int32_t position) {
  uint8_t bytes[2] = {};
  ReadAt(kSourceFile, position, bytes, 2);
  return int16_t(bytes[0] | bytes[1] << 8);
}

// The refusals of the file checks: two lines in light green (the first may start with the file
// name, printed on its own so that a long name moves the rest of its line to the next row rather
// than breaking it), a pause, the file closed, the screen cleared, the end.
[[noreturn]] void Refuse(const std::string& name, const std::string& first, const std::string& second) {
  SetTextColour(10);
  PrintText(name);
  PrintLine(first);
  PrintLine(second);
  Pause(5);
  CloseFile(kSourceFile);
  ClearScreen();
  EndProgram();
}

}  // namespace

void CheckBitmapHeader() {
  if (ReadField(kSignatureField) != kBitmapSignature)
    Refuse("", "NOT a MS BitMaP Image Filename", "Only the .BMP format will convert.");
  gState.PixelDataOffset = ReadField(kPixelDataOffsetField);
  if (gState.PixelDataOffset == kSixteenColourOffset) return;
  Refuse(gState.SourceName, " Is NOT in 16 Color, 1 Plane format.", "This program will not make a conversion.");
}

void ComputeLayout() {
  ConverterState& s = gState;
  s.SourceHeight = ReadField(kHeightField);
  s.SourceWidth = ReadField(kWidthField);

  s.PaddedWidth = ConverterPaddedWidth(s.SourceWidth);
  // Halves round to the even neighbour, as an integer assignment does; only odd negative
  // widths meet a half.
  s.RowBytes = int16_t(std::nearbyint(s.PaddedWidth / 2.0));

  int16_t left = int16_t(312 - s.SourceWidth);
  if (left > 216) left = 216;
  if (left < 0) left = 0;
  s.ImageLeft = left;

  if (s.SourceHeight <= 160) {
    s.ImageTop = 140;
  } else if (s.SourceHeight <= 259) {
    s.ImageTop = 56;
  } else {
    SetTextPosition(20, 12);
    PrintLine(" IMAGE IS TOO TALL TO PROCESS");  // in the colour already in force
    Pause(4);
    ClearScreen();
    EndProgram();  // closes file 1
  }

  // Rows longer than the preview's block cannot be decoded from it: such a bitmap (wider than
  // any screen) is refused like the other bitmaps the program cannot convert.
  if (s.SourceWidth > kWidestSource)
    Refuse(s.SourceName, " Is TOO WIDE to process.", "This program will not make a conversion.");

  if (s.DisplayKind == kDisplayVga) {
    s.InfoRow = int16_t(s.ImageTop / 16);
    s.PanelTop = int16_t(s.ImageTop - 31);
    s.InfoBoxRow = 14;
    s.PromptBoxTop = 363;
  } else {
    s.InfoRow = int16_t(std::nearbyint(s.ImageTop / 14.0 - 1));
    s.PanelTop = int16_t(s.ImageTop - 32);
    s.InfoBoxRow = 16;
    s.PromptBoxTop = 321;
  }
  s.ImageRight = int16_t(s.SourceWidth + s.ImageLeft - 1);
  s.ImageBottom = int16_t(s.SourceHeight + s.ImageTop - 1);
  s.DataPosition = int32_t(s.PixelDataOffset) + 1;
}

void ComputeArraySize() {
  ConverterState& s = gState;
  s.ArrayBytes = ConverterArrayBytes(s.SourceWidth, s.SourceHeight);
  s.ArrayLength = s.ArrayBytes <= 32767 ? s.ArrayBytes : 65536 - s.ArrayBytes;
}
