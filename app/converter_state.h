// The converter's one global record, and the stages of its main sequence. Integers are signed
// and keep their stated widths: 16-bit fields wrap and compare as 16-bit values.
#pragma once

#include <cstdint>
#include <string>

#include "services/runtime/image_array.h"

// The display the program chose (DisplayKind).
constexpr int16_t kDisplayEga = 5;  // 640x350, EGA colour
constexpr int16_t kDisplayVga = 8;  // 640x480, VGA colour
// What the program knows of the image file (OutputState).
constexpr int16_t kOutputAbsent = 0;   // no image file of that name
constexpr int16_t kOutputMade = 1;     // made or viewed in this run
constexpr int16_t kOutputExisted = 3;  // there before the run and not yet viewed

struct ConverterState {
  std::string SourceName;      // base name + ".BMP"
  std::string OutputName;      // base name + ".QVL"
  int16_t DisplayKind = 0;     // kDisplayVga or kDisplayEga once chosen
  int16_t PixelDataOffset = 0; // low half of the bitmap's pixel data offset
  int16_t SourceWidth = 0;
  int16_t SourceHeight = 0;
  int16_t PaddedWidth = 0;     // SourceWidth rounded up to a multiple of 8
  int16_t RowBytes = 0;        // bytes per pixel row in the file
  int16_t ImageLeft = 0, ImageTop = 0, ImageRight = 0, ImageBottom = 0;
  int16_t InfoRow = 0;         // text row of the caption
  int16_t PanelTop = 0;        // y of the top of the right-hand panel
  int16_t InfoBoxRow = 0;      // text row of the first information line
  int16_t PromptBoxTop = 0;    // y of the top of the prompt box
  int32_t DataPosition = 0;    // 1-based file position of the block being decoded
  int32_t ArrayBytes = 0;      // bytes of the image array of the preview rectangle
  int32_t ArrayLength = 0;     // ArrayBytes folded into the 16-bit range
  int16_t OutputState = 0;     // kOutputAbsent, kOutputExisted or kOutputMade
  int16_t Remade = 0;
  int16_t BackgroundSaved = 0;
  ImageArray BackgroundArray;  // 3875 elements once allocated
  ImageArray CaptureArray;
  ImageArray ViewArray;
  ImageArray PreviewArray;     // the preview as drawn, put back before a make that follows a view
};

extern ConverterState gState;

// The file number the source bitmap is open under, from its opening to the end of the preview.
constexpr int kSourceFile = 1;

// Start-up and source file selection.
void SelectDisplay();
void ChooseSourceName();
void OpenSourceFile();
void PrepareScreen();
// Bitmap header check and screen layout. The header's 16-bit fields read, at their 1-based
// positions in the file:
constexpr int32_t kSignatureField = 1, kPixelDataOffsetField = 11, kWidthField = 19, kHeightField = 23;
void CheckBitmapHeader();
void ComputeLayout();
void ComputeArraySize();
// Pixel decoding and preview.
void DrawPreview();
// Title banner.
void DrawBanner();
// The output name and its existence test, then the command loop, which only ends the program.
[[noreturn]] void DeriveOutputNameAndRunCommandLoop();
[[noreturn]] void CommandLoop();
// Making and viewing the image file.
void MakeImageFile();
void ViewImageFile();
// Why Enter cannot make an image file of this bitmap (the line the prompt box shows), or
// nullptr when it can.
const char* MakeRefusal();
// The information box's column for a name of that length: 31 - length / 2, halves to the
// even neighbour, at least column 1.
int16_t CentredNameColumn(size_t length);

// A fresh record (a new run, or a test): every field as at start, the arrays empty, the
// banner's read cursor back at its first value.
void ResetConverterState();

// The background-save array's size, allocated at start and kept, and the rectangle it holds:
// the screen under the information box, saved by a view and put back by the make that follows.
constexpr int kBackgroundElements = 3875;
constexpr int16_t kBackgroundLeft = 153, kBackgroundTop = 199, kBackgroundRight = 321, kBackgroundBottom = 286;

// The working storage of DrawPreview (its block of pixel data), set aside before the display
// is chosen and given back once the preview is drawn. A lack of memory ends the program with
// error 7.
constexpr int kBlockBytes = 8192;
void SetAsidePreviewStorage();
void GiveBackPreviewStorage();
bool PreviewStorageHeld();

// The widest bitmap whose rows fit in one block (rows of at most kBlockBytes bytes).
constexpr int kWidestSource = 2 * kBlockBytes;

// The block reads DrawPreview made in this run: the 1-based file position of each, in order.
struct PreviewReads {
  int count = 0;
  int32_t positions[64] = {};  // the first 64 positions; later reads are only counted
};
extern PreviewReads gPreviewReads;

// The banner's lettering and underline: 107 records of x1, y1, x2, y2, read through a cursor
// that only moves forward.
constexpr int kBannerRecords = 107;
extern const int16_t BannerSegments[kBannerRecords * 4];
int16_t ReadBannerValue();
void RestoreBannerCursor();
