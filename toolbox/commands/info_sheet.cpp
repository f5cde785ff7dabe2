#include "toolbox/commands/info_sheet.h"

#include "formats/sheet.h"
#include "toolbox/sprites/sprites.h"

namespace {

void ReportSheet(const SheetLayout& layout, std::vector<std::string>& lines, std::vector<std::string>& json) {
  const std::string n = std::to_string(layout.elements);
  lines.push_back("sheet      " + std::to_string(layout.pictures) + " pictures of " + std::to_string(layout.width) +
                  " x " + std::to_string(layout.height) + ", " + n + " elements each; picture k starts at element k x " +
                  n);
  for (const std::string& line : SheetTable(layout.pictures, layout.elements)) lines.push_back("           " + line);
  json.push_back("\"sheet\": {\"pictures\": " + std::to_string(layout.pictures) + ", \"width\": " +
                 std::to_string(layout.width) + ", \"height\": " + std::to_string(layout.height) +
                 ", \"elements\": " + n + "}");
}

}  // namespace

bool RecogniseSheet(const ImageFile& image, InfoExtra& extra) {
  SheetLayout layout;
  std::string reason;
  if (!ReadSheet(image.array(), layout, reason)) return false;
  ReportSheet(layout, extra.lines, extra.jsonMembers);
  return true;
}

bool RecogniseScreenSheet(const ScreenLayout& screen, std::span<const uint8_t> data, std::vector<std::string>& lines,
                          std::vector<std::string>& json) {
  SheetLayout layout;
  std::string reason;
  if (!ReadScreenSheet(screen, data, layout, reason)) return false;
  ReportSheet(layout, lines, json);
  return true;
}
