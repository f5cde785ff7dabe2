// The BASIC program writers on any request. The first 13 bytes choose the kind of program (one
// picture, a sprite through its mask, a sheet with or without masks, strips, planes), the
// dialect, the screen, the position, the pictures' sizes and the header's length, and how many
// tiles or strips; the rest, split at line ends, are the host's file names, which become DOS
// names as qvl basic makes them. A program written is printable ASCII with CR LF line ends,
// numbered ascending where the dialect numbers lines, and opens every file it was given; a
// refusal is one line.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "formats/get_put_array.h"
#include "formats/sheet.h"
#include "fuzz/fuzz_outputs.h"
#include "fuzz/fuzz_target.h"
#include "toolbox/basic/dialects.h"
#include "toolbox/basic/picture_program.h"
#include "toolbox/basic/sprite_programs.h"
#include "toolbox/cli/files.h"

namespace {

uint16_t Word(const uint8_t* at) { return uint16_t(at[0] | at[1] << 8); }

// The host names after the options, each made a DOS name (or "A.QVL" where it is none).
std::vector<std::string> DosNames(const uint8_t* data, size_t size) {
  std::vector<std::string> names;
  const std::string_view rest(reinterpret_cast<const char*>(data), size);
  for (size_t at = 0; at <= rest.size() && names.size() < 8;) {
    const size_t end = std::min(rest.find('\n', at), rest.size());
    names.push_back(DosFileName(rest.substr(at, end - at)).value_or("A.QVL"));
    at = end + 1;
  }
  while (names.size() < 8) names.push_back("B" + std::to_string(names.size()) + ".QVL");
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 13) return 0;
  const int kind = data[0] % 6;
  const BasicDialect dialect = Dialects()[size_t(data[0] / 6 % Dialects().size())].id;
  const bool lineNumbers = DialectOf(dialect).lineNumbers;
  const int screens[] = {9, 12, 13, 0};
  const int screen = screens[data[1] & 3];
  const int x = int16_t(Word(data + 2)), y = int16_t(Word(data + 4));
  const uint32_t width = Word(data + 6), height = Word(data + 8);
  const uint32_t length = Word(data + 10);
  const uint32_t count = 1 + data[12];
  const std::vector<std::string> names = DosNames(data + 13, size - 13);

  std::string program, reason;
  bool written = false;
  std::vector<std::string> opened;  // the files the program must name
  switch (kind) {
    case 0: {  // one picture, as qvl basic asks: on a screen the dialect has, where it fits
      const BasicScreen* s = ScreenNumbered(screen);
      if (!s || !DialectOf(dialect).HasScreen(screen) || width == 0 || height == 0) return 0;
      if (x < 0 || y < 0 || x + int64_t(width) > s->width || y + int64_t(height) > s->height) return 0;
      PictureRequest request{dialect, names[0], width, height, std::max<uint32_t>(length, 4), screen, x, y,
                              std::nullopt};
      program = PictureProgram(request);
      written = true;
      opened = {names[0]};
      break;
    }
    case 1: {  // a sprite and its mask, the mask's size from the count
      const LoadedArray sprite{names[0], width, height, length};
      const LoadedArray mask{names[1], data[12] & 1 ? width : width + 1, height, length};
      written = SpriteProgram(dialect, sprite, mask, x, y, screen, program, reason);
      opened = {names[0], names[1]};
      break;
    }
    case 2:
    case 3: {  // a sheet of count tiles of one size, as ReadSheet lays out a file of at most 65535 bytes
      if (width == 0 || height == 0) return 0;
      const uint64_t elements = GetPutArrayElements(width, height);
      if (elements * 2 * count > 0xFFFF) return 0;
      const SheetLayout layout{width, height, count, uint32_t(elements)};
      const LoadedArray sheet{names[0], width, height, 2 * elements * count};
      const LoadedArray masks{names[1], width, height, 2 * elements * count};
      written = SheetProgram(dialect, sheet, layout, kind == 3 ? &masks : nullptr, x, y, screen, program, reason);
      opened = {names[0]};
      if (kind == 3) opened.push_back(names[1]);
      break;
    }
    case 4: {  // strips of 640 columns, the later ones of the heights after the options
      std::vector<LoadedArray> strips;
      for (uint32_t i = 0; i < std::min<uint32_t>(count, 8); ++i) {
        const uint32_t h = i == 0 || 13 + i >= size ? height : data[13 + i];
        strips.push_back({names[i], width, h, GetPutArrayBytes(width, h) > 0xFFFF ? 0xFFFF : length});
        opened.push_back(names[i]);
      }
      written = StripsProgram(dialect, strips, screen, program, reason);
      break;
    }
    default: {  // planes: four files, or as many as the count says
      const std::vector<std::string> planes(names.begin(), names.begin() + std::min<uint32_t>(count % 6, 8));
      written = PlanesProgram(dialect, planes, screen, program, reason);
      opened = planes;
      break;
    }
  }
  if (written) {
    FUZZ_CHECK(fuzz::IsBasicProgram(program, lineNumbers));
    for (const std::string& name : opened) FUZZ_CHECK(program.find(name) != std::string::npos);
  } else {
    FUZZ_CHECK(program.empty() && !reason.empty() && reason.find('\n') == std::string::npos);
  }
  return 0;
}
