// Viewing the image file: the file loaded from disk into a fresh array and put on the right
// half of the screen, the made message, and the information box with the loading
// instructions (width, height, the array dimension to declare).
#include <string>

#include "app/converter_state.h"
#include "draw/lines.h"
#include "draw/text.h"
#include "services/runtime/console.h"
#include "services/runtime/image_array.h"

namespace {

constexpr int16_t kPanelLeft = 320, kPanelRight = 630;
constexpr int16_t kInfoLeft = 154, kInfoTop = 200, kInfoRight = 320, kInfoBottom = 285;
constexpr int32_t kImageX = 328, kLastX = 639;
constexpr uint16_t kPanelFill = 0x0008;     // dark grey, replace
constexpr uint16_t kBoxFill = 0x0001;       // blue, replace
constexpr uint16_t kBoxFrame = 0x000F;      // white, replace
constexpr uint16_t kNameColours = 0x080F;   // white on dark grey
constexpr uint16_t kMadeColours = 0x080E;   // yellow on dark grey
constexpr uint16_t kInfoColours = 0x010F;   // white on blue

// What the view shows: after a make the bitmap's own figures; for V the file's, since a file
// that existed before the run may come from another bitmap.
struct ViewedImage {
  int32_t width, height;
  int32_t length;  // bytes of the array in the file
};

ViewedImage ImageToView() {
  if (gState.OutputState == kOutputExisted) {
    const ImageFileInfo info = ReadImageFileInfo(gState.OutputName);
    return {info.width, info.height, info.length};
  }
  if (gState.ArrayBytes < 0) FatalError(ErrorCode::SubscriptOutOfRange);  // an upper bound below 0
  return {gState.SourceWidth, gState.SourceHeight, gState.ArrayBytes};
}

}  // namespace

int16_t CentredNameColumn(size_t length) {
  if (length > 60) return 1;
  const int twice = 62 - int(length);  // twice 31 - length / 2
  int column = twice / 2;
  if (twice % 2 != 0 && column % 2 != 0) ++column;  // a half goes to the even neighbour
  return int16_t(column);
}

void ViewImageFile() {
  if (gState.BackgroundSaved == 0) {
    gState.BackgroundSaved = 1;
    CaptureImage(kBackgroundLeft, kBackgroundTop, kBackgroundRight, kBackgroundBottom, gState.BackgroundArray);
  }
  FillBox(kPanelLeft, gState.PanelTop, kPanelRight, gState.ImageBottom, kPanelFill);
  DrawTextOpaque(gState.InfoRow, 42, gState.OutputName, kNameColours);

  const ViewedImage image = ImageToView();
  // Indices 0 to n of a 16-bit array hold 2n + 2 bytes, more than the file's array.
  const int32_t n = image.length / 2;
  gState.ViewArray.clear();
  gState.ViewArray.assign(size_t(n) + 1, 0);
  LoadImageFile(gState.OutputName, gState.ViewArray);

  int32_t x = kImageX;
  if (kImageX + image.width > kLastX) x = kLastX - image.width;
  // A picture too wide for any place on the screen is put at x -1, which the put refuses.
  PutImage(int16_t(x < 0 ? -1 : x), gState.ImageTop, gState.ViewArray);

  if (gState.OutputState == kOutputMade) {
    DrawTextOpaque(gState.InfoRow, 55, gState.Remade == 0 ? "Made and displayed" : "Re-Made and displayed",
                   kMadeColours);
    gState.Remade = 1;
  }
  gState.OutputState = kOutputMade;

  FillBox(kInfoLeft, kInfoTop, kInfoRight, kInfoBottom, kBoxFill);
  DrawBox(kInfoLeft, kInfoTop, kInfoRight, kInfoBottom, kBoxFrame);
  const int16_t row = gState.InfoBoxRow;
  DrawTextOpaque(row, CentredNameColumn(gState.OutputName.size()), gState.OutputName, kInfoColours);
  DrawTextOpaque(int16_t(row + 1), 22, "W = " + NumberText(image.width) + ", H = " + NumberText(image.height),
                 kInfoColours);
  DrawTextOpaque(int16_t(row + 2), 22, "BLOAD to an array,", kInfoColours);
  DrawTextOpaque(int16_t(row + 3), 22, "DIM name(" + NumberText(n) + " )", kInfoColours);
}
