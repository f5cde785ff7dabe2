// Making the image file: the preview rectangle captured from display memory into an image
// array and saved as OutputName, then shown back from disk.
#include "app/converter_state.h"
#include "formats/converter_bitmap.h"
#include "services/runtime/image_array.h"

namespace {

// Elements of CaptureArray: indices 0 to ArrayLength while that holds the array, otherwise
// 0 to ArrayBytes div 2 (at least ArrayBytes bytes).
size_t CaptureElements() {
  const int32_t bytes = gState.ArrayBytes;
  if (bytes < 0) FatalError(ErrorCode::SubscriptOutOfRange);  // an upper bound below 0
  if (bytes <= 32767) return size_t(gState.ArrayLength) + 1;
  return size_t(bytes / 2) + 1;
}

}  // namespace

const char* MakeRefusal() {
  return ConverterMakeRefusal(gState.SourceWidth, gState.SourceHeight, gState.ArrayBytes);
}

void MakeImageFile() {
  if (MakeRefusal() != nullptr) return;  // the command loop says why; nothing is written
  if (gState.BackgroundSaved == 1) {
    // A view has drawn since the last make: the information box goes.
    PutImage(kBackgroundLeft, kBackgroundTop, gState.BackgroundArray);
    gState.BackgroundSaved = 0;
  }
  // The preview as drawn, over whatever has been painted across a wide one since: the exists
  // box, the view's panel and loaded image. Every make of a run captures the same pixels.
  if (!gState.PreviewArray.empty()) PutImage(gState.ImageLeft, gState.ImageTop, gState.PreviewArray);
  gState.CaptureArray.clear();
  gState.CaptureArray.assign(CaptureElements(), 0);
  CaptureImage(gState.ImageLeft, gState.ImageTop, gState.ImageRight, gState.ImageBottom, gState.CaptureArray);
  SaveImageFile(gState.OutputName, gState.CaptureArray, uint16_t(gState.ArrayBytes));
  gState.OutputState = kOutputMade;
  ViewImageFile();
}
