#include "toolbox/commands/info_sheet.h"

#include "formats/sheet.h"
#include "toolbox/sprites/sprites.h"

bool RecogniseSheet(const ImageFile& image, InfoExtra& extra) {
  SheetLayout layout;
  std::string reason;
  if (!ReadSheet(image.array(), layout, reason)) return false;
  const std::string n = std::to_string(layout.elements);
  extra.lines.push_back("sheet      " + std::to_string(layout.pictures) + " pictures of " +
                        std::to_string(layout.width) + " x " + std::to_string(layout.height) + ", " + n +
                        " elements each; picture k starts at element k x " + n);
  for (const std::string& line : SheetTable(layout.pictures, layout.elements)) extra.lines.push_back("           " + line);
  extra.jsonMembers.push_back("\"sheet\": {\"pictures\": " + std::to_string(layout.pictures) +
                              ", \"width\": " + std::to_string(layout.width) + ", \"height\": " +
                              std::to_string(layout.height) + ", \"elements\": " + n + "}");
  return true;
}
