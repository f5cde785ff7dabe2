// The BASIC program writers on any request. The first 13 bytes choose the kind of program (one
// picture, a sprite through its mask, a sheet with or without masks, strips, planes, a loader
// routine, the example game, an animation, one picture of SCREEN 1, 2 or 13, a full screen's
// display memory), the dialect, the
// screen, the position (a routine's first and last line), the pictures' sizes and the header's
// length, and how many tiles, strips or frames; the rest, split at line ends, are the host's file
// names, which become DOS names as qvl basic makes them. A program written is printable ASCII with
// CR LF line ends, numbered ascending where the dialect numbers lines (a routine's within its
// lines), and opens every file it was given; a refusal is one line. The plane files of the fast
// load hold every picture laid out on the hidden page at its place, bit p of each colour in plane p.
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "formats/get_put_array.h"
#include "formats/memory_image.h"
#include "formats/screen_arrays.h"
#include "formats/screen_colours.h"
#include "formats/sheet.h"
#include "fuzz/fuzz_outputs.h"
#include "fuzz/fuzz_target.h"
#include "toolbox/basic/animation_program.h"
#include "toolbox/basic/dialects.h"
#include "toolbox/basic/example_game.h"
#include "toolbox/basic/page_files.h"
#include "toolbox/basic/picture_program.h"
#include "toolbox/basic/routines.h"
#include "toolbox/basic/screen_program.h"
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

// `count` pictures of width x height, their colours from `bytes`, laid out on the page as the
// fast loaders lay them out and written as plane files: each file a memory image of the hidden
// page's segment and whole scan lines, and each picture's pixels in the planes at its place.
void CheckPagePlanes(uint32_t width, uint32_t height, uint32_t count, const uint8_t* bytes, size_t size) {
  PageLayout layout;
  if (!LayOutOnPage(width, height, count, layout)) return;
  FUZZ_CHECK(layout.places.size() == count && layout.lines >= height && layout.lines <= kPageLines);
  std::vector<IndexedImage> pictures(count);
  for (uint32_t k = 0; k < count; ++k) {
    pictures[k] = {width, height, std::vector<uint8_t>(size_t(width) * height)};
    for (size_t i = 0; i < pictures[k].pixels.size(); ++i)
      pictures[k].pixels[i] = uint8_t((size ? bytes[(i + k) % size] : i) + k) & 15;
  }
  const std::array<std::vector<uint8_t>, 4> planes = PagePlaneFiles(layout, pictures);
  for (const std::vector<uint8_t>& plane : planes) {
    MemoryImage image;
    std::string why;
    FUZZ_CHECK(ReadMemoryImage(plane, image, why));
    FUZZ_CHECK(image.header.segment == kHiddenPageSegment && image.header.offset == 0);
    FUZZ_CHECK(image.data.size() == size_t(kPageLineBytes) * layout.lines);
  }
  for (uint32_t k = 0; k < count; ++k) {
    const PagePlace place = layout.places[k];
    FUZZ_CHECK(place.x + width <= kPageWidth && place.y + height <= layout.lines);
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x) {
        const uint32_t at = kMemoryImageHeaderBytes + (place.y + y) * kPageLineBytes + (place.x + x) / 8, bit = 0x80u >> ((place.x + x) % 8);
        uint8_t colour = 0;
        for (int p = 0; p < 4; ++p) colour |= uint8_t((planes[size_t(p)][at] & bit ? 1 : 0) << p);
        FUZZ_CHECK(colour == pictures[k].At(x, y));
      }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 13) return 0;
  const int kind = data[0] % 10;
  const BasicDialect dialect = Dialects()[size_t(data[0] / 10 % Dialects().size())].id;
  const bool lineNumbers = DialectOf(dialect).lineNumbers;
  const int screens[] = {9, 12, 13, 0, 1, 2, 7, 8};
  const int screen = screens[data[1] & 7];
  const int x = int16_t(Word(data + 2)), y = int16_t(Word(data + 4));
  const uint32_t width = Word(data + 6), height = Word(data + 8);
  const uint32_t length = Word(data + 10);
  const uint32_t count = 1 + data[12];
  const std::vector<std::string> names = DosNames(data + 13, size - 13);

  CheckPagePlanes(width, height, count, data + 13, size - 13);

  std::string program, reason;
  bool written = false;
  std::vector<std::string> opened;  // the files the program must name
  int firstLine = 0, lastLine = 65529;  // the lines a numbered program keeps to
  // A sheet of `count` tiles of width x height as ReadSheet lays out a file of at most 65535
  // bytes, or nothing.
  const auto sheetOf = [&](uint32_t tiles) -> std::optional<SheetLayout> {
    if (width == 0 || height == 0) return std::nullopt;
    const uint64_t elements = GetPutArrayElements(width, height);
    if (elements * 2 * tiles > 0xFFFF) return std::nullopt;
    return SheetLayout{width, height, tiles, uint32_t(elements)};
  };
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
    case 5: {  // planes: four files, or as many as the count says
      const std::vector<std::string> planes(names.begin(), names.begin() + std::min<uint32_t>(count % 6, 8));
      written = PlanesProgram(dialect, planes, screen, program, reason);
      opened = planes;
      break;
    }
    case 6: {  // a loader routine of a picture, a sprite and its mask or a sheet, at lines x to y
      static const char* const kPrefixes[] = {"", "SPR", "A1", "FNX", "1A", "ABCDEFG", "T", "ZZZZZZ"};
      RoutineRequest r;
      r.dialect = dialect;
      r.prefix = data[12] & 8 ? RoutinePrefixOf(names[0]) : kPrefixes[data[12] & 7];
      r.firstLine = x, r.lastLine = y;
      r.picture = {names[0], width, height, length};
      if (data[12] & 16) r.mask = LoadedArray{names[1], width, height + (data[12] >> 7), length};
      if (data[12] & 32) {
        r.layout = sheetOf(1 + (data[12] >> 6 & 1) * 3);
        if (!r.layout) return 0;
        r.picture.bytes = 2 * uint64_t(r.layout->elements) * r.layout->pictures;
        if (r.mask) r.mask->bytes = r.picture.bytes;
      }
      written = RoutineProgram(r, program, reason);
      opened = {names[0]};
      if (r.mask) opened.push_back(names[1]);
      firstLine = x, lastLine = y;
      break;
    }
    case 7: {  // the example game on a background picture or planes, with one or two sprites
      ExampleGameRequest r;
      r.dialect = dialect;
      if (data[12] & 1) {
        r.planeFiles = {names[2], names[3], names[4], names[5]};
      } else {
        r.picture = {names[2], width, height, length};
        r.x = x, r.y = y;
      }
      const uint32_t side = 1 + (data[12] >> 2 & 63);
      for (int i = 0; i < 1 + (data[12] >> 1 & 1); ++i)
        r.sprites.push_back({{names[size_t(6 + i)], side, side, 4 + 4 * side * ((side + 7) / 8)},
                             {names[size_t(i)], side, side + (count == 256), 4 + 4 * side * ((side + 7) / 8)}});
      written = ExampleGameProgram(r, program, reason);
      opened = data[12] & 1 ? r.planeFiles : std::vector<std::string>{names[2]};
      for (const GameSprite& sprite : r.sprites) opened.insert(opened.end(), {sprite.picture.dosName, sprite.mask.dosName});
      break;
    }
    case 8: {  // an animation of count frames, with as many delays or one more
      AnimationRequest r;
      r.dialect = dialect;
      const std::optional<SheetLayout> layout = sheetOf(count);
      if (!layout) return 0;
      r.layout = *layout;
      r.sheet = {names[0], width, height, 2 * uint64_t(layout->elements) * count};
      for (uint32_t i = 0; i < count + (length & 1); ++i) r.delays.push_back(uint16_t(length * (i + 1)));
      r.screen = screen;
      r.x = x, r.y = y;
      written = AnimationProgram(r, program, reason);
      opened = {names[0]};
      break;
    }
    case 9:
      if (data[1] & 0x40) {  // a full screen's display memory, on a screen the dialect has
        const int full[] = {1, 2, 7, 8, 13};
        ScreenMemoryRequest r;
        r.dialect = dialect;
        r.screen = full[data[1] % 5];
        if (!DialectOf(dialect).HasScreen(r.screen)) return 0;
        const size_t files = r.screen == 7 || r.screen == 8 ? 4 : 1;
        for (size_t k = 0; k < files; ++k) r.files.push_back(names[k]);
        if (data[12] & 1) {
          ScreenColours colours = DefaultScreenColours(r.screen);
          colours.cga = {data[12] >> 1 & 1, data[12] >> 2 & 15};
          for (size_t i = 0; i < 256; ++i) colours.dac[i] = {uint8_t(i * data[12] & 63), uint8_t(i & 63), uint8_t(data[12] & 63)};
          r.colours = colours;
        }
        program = ScreenMemoryProgram(r);
        written = true;
        opened = r.files;
        // BLOADs only: no OPEN, which could create a file (remarks and quoted names left out).
        std::string statements;
        for (size_t at = 0; at < program.size();) {
          const size_t end = std::min(program.find("\r\n", at), program.size());
          std::string line = program.substr(at, end - at);
          at = end + 2;
          const size_t text = line.find_first_not_of("0123456789 ");
          if (text == std::string::npos || line.compare(text, 4, "REM ") == 0 || line[text] == '\'') continue;
          bool quoted = false;
          for (char c : line.substr(text))
            if (c == '"') quoted = !quoted;
            else if (!quoted) statements += c;
          statements += '\n';
        }
        FUZZ_CHECK(statements.find("BLOAD") != std::string::npos && statements.find("OPEN") == std::string::npos);
        break;
      }
      [[fallthrough]];
    default: {  // one picture of SCREEN 1, 2 or 13 as qvl basic asks: on a screen the dialect has, where it fits
      const int packed[] = {1, 2, 13};
      PackedPictureRequest r;
      r.dialect = dialect;
      r.screen = packed[data[1] % 3];
      const BasicScreen* s = &ScreenLayoutNumbered(r.screen)->screen;
      if (!s || !DialectOf(dialect).HasScreen(r.screen) || width == 0 || height == 0) return 0;
      if (x < 0 || y < 0 || x + int64_t(width) > s->width || y + int64_t(height) > s->height) return 0;
      r.dosName = names[0];
      r.width = width, r.height = height, r.length = std::max<uint32_t>(length, 4);
      r.x = x, r.y = y;
      if (r.screen != 2 && data[12] & 1) {
        ScreenColours colours = DefaultScreenColours(r.screen);
        colours.cga = {data[12] >> 1 & 1, data[12] >> 2 & 15};
        for (size_t i = 0; i < 256; ++i) colours.dac[i] = {uint8_t(i * data[12] & 63), uint8_t(i & 63), uint8_t(data[12] & 63)};
        r.colours = colours;
      }
      program = PackedPictureProgram(r);
      written = true;
      opened = {names[0]};
      break;
    }
  }
  if (written) {
    FUZZ_CHECK(fuzz::IsBasicProgram(program, lineNumbers));
    if (lineNumbers)
      for (size_t at = 0; at < program.size(); at = program.find("\r\n", at) + 2) {
        const long number = std::stol(program.substr(at, 6));
        FUZZ_CHECK(number >= firstLine && number <= lastLine);
      }
    // A file loaded through the hidden page is opened as its plane files.
    for (const std::string& name : opened)
      FUZZ_CHECK(program.find(name) != std::string::npos ||
                 program.find(PagePlaneFileName(name, 0)) != std::string::npos);
  } else {
    FUZZ_CHECK(program.empty() && !reason.empty() && reason.find('\n') == std::string::npos);
  }
  return 0;
}
