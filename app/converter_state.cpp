// The converter's one global record.
#include "app/converter_state.h"

ConverterState gState;

void ResetConverterState() {
  gState = ConverterState{};
  gPreviewReads = PreviewReads{};
  GiveBackPreviewStorage();
  RestoreBannerCursor();
}
