#include "toolbox/commands/basic_games.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "formats/basic_screens.h"
#include "formats/image_file.h"
#include "formats/memory_image.h"
#include "formats/screen_arrays.h"
#include "formats/sheet.h"
#include "toolbox/basic/animation_program.h"
#include "toolbox/basic/example_game.h"
#include "toolbox/basic/page_files.h"
#include "toolbox/basic/routines.h"
#include "toolbox/cli/command_line.h"
#include "toolbox/commands/frame_delays_file.h"
#include "toolbox/commands/palette_option.h"
#include "toolbox/commands/screen_image.h"
#include "toolbox/screen_picture.h"
#include "toolbox/cli/files.h"
#include "toolbox/cli/output_file.h"

namespace fs = std::filesystem;

namespace {

constexpr uint16_t kDisplaySegment = 0xA000;
constexpr uint32_t kPlaneLineBytes = 80;

struct NamedFile {
  std::string path, dosName;
  std::vector<uint8_t> bytes;
};

// The file read, with its DOS name; nothing, reported, when it cannot be or has no DOS name.
std::optional<NamedFile> ReadNamed(const CommandCall& call, const std::string& path, int& status) {
  std::string error;
  std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(path, error);
  if (!bytes) {
    status = FileFailed(call, path, "cannot read it: " + error);
    return std::nullopt;
  }
  const std::optional<std::string> dosName = DosFileName(fs::path(path).filename().string());
  if (!dosName) {
    status = FileFailed(call, path, "not a DOS name, which the program could not open");
    return std::nullopt;
  }
  return NamedFile{path, *dosName, std::move(*bytes)};
}

bool IsScreenPlane(const std::vector<uint8_t>& bytes, int lines) {
  MemoryImage image;
  std::string reason;
  return ReadMemoryImage(bytes, image, reason) && image.header.segment == kDisplaySegment &&
         image.header.offset == 0 && image.header.length == kPlaneLineBytes * uint32_t(lines);
}

std::optional<LoadedArray> ReadArrayOf(const CommandCall& call, const NamedFile& f, int& status) {
  ImageFile image;
  std::string reason;
  if (!ReadImageFile(f.bytes, image, reason)) {
    status = FileFailed(call, f.path, "not an image file: " + reason);
    return std::nullopt;
  }
  return LoadedArray{f.dosName, image.width, image.height, image.file.header.length};
}

// The plane files of the hidden page's load (page_files.h) of each file of `files` that the
// program loads so, written beside it. False, reported in `status`, when one cannot be.
bool WritePageFiles(const CommandCall& call, const std::vector<const NamedFile*>& files,
                    const std::vector<std::string>& throughPage, int& status) {
  for (const std::string& dosName : throughPage) {
    const auto named =
        std::find_if(files.begin(), files.end(), [&](const NamedFile* f) { return f->dosName == dosName; });
    if (named == files.end()) continue;
    const NamedFile& f = **named;
    ImageFile image;
    SheetLayout sheet;
    std::string reason;
    if (!ReadImageFile(f.bytes, image, reason)) continue;  // read before, when the program was written
    const bool several = ReadSheet(image.array(), sheet, reason);
    const uint32_t count = several ? sheet.pictures : 1;
    PageLayout layout;
    std::vector<IndexedImage> pictures;
    if (!LayOutOnPage(image.width, image.height, count, layout) ||
        !PicturesOfArrays(image.array(), count, several ? 2ull * sheet.elements : 0, pictures, reason)) {
      status = FileFailed(call, f.path, "its pictures do not fit on the hidden page: " + reason);
      return false;
    }
    for (const BesideFile& beside : PageFilesOf(f.dosName, layout, pictures)) {
      const fs::path out = fs::path(f.path).parent_path() / beside.dosName;
      const std::string extension = fs::path(beside.dosName).extension().string();  // the rules hold a view of it
      const OutputRules rules{extension, "a plane file"};
      std::string error;
      if (!SaveOutput(out, beside.bytes, rules, error)) {
        status = FileFailed(call, out.string(), "cannot write it: " + error);
        return false;
      }
    }
  }
  return true;
}

}  // namespace

int WriteExampleGame(const CommandCall& call, const std::vector<std::string>& files, BasicDialect dialect, int atX,
                     int atY) {
  const int lines = BasicScreenNumbered(kPageScreen).height;
  if (files.size() < 3) return BadUsage(call, "--example needs a background, a sprite and its mask");
  int status = kExitOk;
  ExampleGameRequest request;
  request.dialect = dialect;
  const std::optional<NamedFile> first = ReadNamed(call, files[0], status);
  if (!first) return status;
  std::vector<NamedFile> sprites;
  size_t next = 1;
  if (IsScreenPlane(first->bytes, lines)) {
    std::vector<std::string> planes = {files[0]};
    const auto isPlane = [&](const std::string& f) {
      std::string unread;
      const auto bytes = ReadWholeFile(f, unread);
      return bytes && IsScreenPlane(*bytes, lines);
    };
    const bool allNamed = files.size() >= 6 && std::all_of(files.begin() + 1, files.begin() + 4, isPlane);
    for (int p = 1; p < 4; ++p) {
      if (allNamed) {
        planes.push_back(files[size_t(p)]);
        continue;
      }
      std::string sibling = files[0];
      if (sibling.empty() || sibling.back() != '0')
        return FileFailed(call, files[0], "a plane file of a full screen, but not NAME.PL0: name all four planes");
      sibling.back() = char('0' + p);
      planes.push_back(sibling);
    }
    next = allNamed ? 4 : 1;
    for (const std::string& plane : planes) {
      const std::optional<NamedFile> f = ReadNamed(call, plane, status);
      if (!f) return status;
      if (!IsScreenPlane(f->bytes, lines))
        return FileFailed(call, plane, "not a plane of SCREEN 9's 350 lines (qvl screen --planes writes them)");
      request.planeFiles.push_back(f->dosName);
    }
  } else {
    const std::optional<LoadedArray> picture = ReadArrayOf(call, *first, status);
    if (!picture) return status;
    request.picture = *picture;
    const BasicScreen& screen = BasicScreenNumbered(kPageScreen);
    request.x = atX >= 0 ? atX : std::max(0, (screen.width - int(picture->width)) / 2);
    request.y = atX >= 0 ? atY : std::max(0, (screen.height - int(picture->height)) / 2);
  }
  const size_t rest = files.size() - next;
  if (rest != 2 && rest != 4)
    return BadUsage(call, "--example takes one or two sprites after the background, each followed by its mask");
  for (size_t k = next; k < files.size(); k += 2) {
    GameSprite sprite;
    for (int part = 0; part < 2; ++part) {
      std::optional<NamedFile> f = ReadNamed(call, files[k + size_t(part)], status);
      if (!f) return status;
      const std::optional<LoadedArray> a = ReadArrayOf(call, *f, status);
      if (!a) return status;
      (part == 0 ? sprite.picture : sprite.mask) = *a;
      sprites.push_back(std::move(*f));
    }
    request.sprites.push_back(sprite);
  }
  std::string program, reason;
  std::vector<std::string> throughPage;
  if (!ExampleGameProgram(request, program, reason, &throughPage)) return FileFailed(call, "", reason);
  std::vector<const NamedFile*> loaded = {&*first};
  for (const NamedFile& f : sprites) loaded.push_back(&f);
  if (!WritePageFiles(call, loaded, throughPage, status)) return status;
  std::fwrite(program.data(), 1, program.size(), call.out);
  return kExitOk;
}

std::optional<int> WriteAnimationIfAny(const CommandCall& call, const std::string& file, BasicDialect dialect,
                                       int screen, int atX, int atY, const std::string& givenPalette) {
  std::optional<std::vector<uint16_t>> delays;
  std::string delaysFile, reason;
  if (!FindDelays(file, delays, delaysFile, reason)) return FileFailed(call, delaysFile, reason);
  if (!delays) return std::nullopt;
  int status = kExitOk;
  const std::optional<NamedFile> f = ReadNamed(call, file, status);
  if (!f) return status;
  ImageFile image;
  if (!ReadImageFile(f->bytes, image, reason)) return FileFailed(call, file, "not an image file: " + reason);
  AnimationRequest request;
  request.dialect = dialect;
  request.screen = screen;
  request.sheet = {f->dosName, image.width, image.height, image.file.header.length};
  if (!ReadSheet(image.array(), request.layout, reason)) {
    // One picture: an animation of one frame.
    request.layout = {image.width, image.height, 1, uint32_t(GetPutArrayElements(image.width, image.height))};
    if (image.file.header.length != 2 * request.layout.elements && !image.lengthMatches)
      return FileFailed(call, file, "not a sheet of frames: " + reason);
  }
  if (delays->size() != request.layout.pictures)
    return FileFailed(call, delaysFile, "holds " + std::to_string(delays->size()) + " delays, " + file + " " +
                                            std::to_string(request.layout.pictures) + " frames");
  request.delays = std::move(*delays);
  const BasicScreen& shown = BasicScreenNumbered(screen);
  request.x = atX >= 0 ? atX : std::max(0, (shown.width - int(request.layout.width)) / 2);
  request.y = atX >= 0 ? atY : std::max(0, (shown.height - int(request.layout.height)) / 2);
  std::optional<ScreenPalette> palette;
  std::string paletteFile;
  if (!FindPalette(file, givenPalette, palette, paletteFile, reason))
    return FileFailed(call, paletteFile, reason);
  if (palette) {
    ScreenPalette onScreen;
    if (!PaletteForScreen(*palette, screen, onScreen, reason))
      return FileFailed(call, paletteFile, "is for SCREEN " + std::to_string(palette->screen) + ": " + reason);
    request.palette = onScreen;
  }
  std::string program;
  std::vector<std::string> throughPage;
  if (!AnimationProgram(request, program, reason, &throughPage)) return FileFailed(call, file, reason);
  if (!WritePageFiles(call, {&*f}, throughPage, status)) return status;
  std::fwrite(program.data(), 1, program.size(), call.out);
  return kExitOk;
}

namespace {

// An array of SCREEN `screen` (a toolbox screen's layout): a picture, or a sheet's tiles.
std::optional<LoadedArray> ReadScreenArrayOf(const CommandCall& call, const NamedFile& f, const ScreenLayout& screen,
                                             std::optional<SheetLayout>& tiles, int& status) {
  MemoryImage memory;
  GetPutSize size;
  std::string reason;
  SheetLayout sheet;
  const auto fail = [&](const std::string& why) {
    status = FileFailed(call, f.path, why);
    return std::nullopt;
  };
  if (!ReadMemoryImage(f.bytes, memory, reason) || !ScreenArraySize(screen, memory.data, size, reason))
    return fail("not an image file: " + reason);
  const std::string of = "SCREEN " + std::to_string(screen.screen.number);
  if (ReadScreenSheet(screen, memory.data, sheet, reason)) {
    tiles = sheet;
  } else if (size.width == 0 || size.height == 0 || size.width > uint32_t(screen.screen.width) ||
             size.height > uint32_t(screen.screen.height) ||
             (uint64_t(memory.header.length) + 1) / 2 != ScreenArrayElements(screen, size.width, size.height)) {
    return fail("not a picture or a sheet of " + of + ": its first words say " + std::to_string(size.width) + " x " +
                std::to_string(size.height) + " pixels, its length is " + std::to_string(memory.header.length));
  }
  return LoadedArray{f.dosName, size.width, size.height, memory.header.length};
}

}  // namespace

int WriteRoutine(const CommandCall& call, const std::string& file, const std::optional<std::string>& masks,
                 BasicDialect dialect, std::string prefix, const std::string& lines, std::optional<int> screen) {
  RoutineRequest request;
  request.dialect = dialect;
  request.firstLine = 1000;
  request.lastLine = 1999;
  if (!lines.empty()) {
    const size_t dash = lines.find('-');
    const std::optional<long> first =
        dash == std::string::npos ? std::nullopt : ParseNumber(std::string_view(lines).substr(0, dash), 1, 65529);
    const std::optional<long> last =
        dash == std::string::npos ? std::nullopt : ParseNumber(std::string_view(lines).substr(dash + 1), 1, 65529);
    if (!first || !last || *last < *first)
      return BadUsage(call, "--lines takes FIRST-LAST, line numbers 1 to 65529, not '" + lines + "'");
    request.firstLine = int(*first);
    request.lastLine = int(*last);
  }
  int status = kExitOk;
  const std::optional<NamedFile> f = ReadNamed(call, file, status);
  if (!f) return status;
  std::string reason;
  std::optional<ScreenColours> colours;
  std::string coloursFile;
  if (!screen && !FindScreenColours(file, "", colours, coloursFile, reason))
    return FileFailed(call, file, "its colours " + coloursFile + ": " + reason);
  const int number = screen.value_or(colours ? colours->screen : 0);
  std::optional<NamedFile> m;
  if (masks) {
    m = ReadNamed(call, *masks, status);
    if (!m) return status;
  }
  if (ToolboxWritesScreen(number)) {
    const ScreenLayout& layout = *ScreenLayoutNumbered(number);
    request.screen = number;
    const std::optional<LoadedArray> picture = ReadScreenArrayOf(call, *f, layout, request.layout, status);
    if (!picture) return status;
    request.picture = *picture;
    if (m) {
      std::optional<SheetLayout> maskTiles;
      const std::optional<LoadedArray> mask = ReadScreenArrayOf(call, *m, layout, maskTiles, status);
      if (!mask) return status;
      request.mask = *mask;
    }
  } else {
    ImageFile image;
    if (!ReadImageFile(f->bytes, image, reason)) {
      MemoryImage memory;
      std::string unread;
      bool packed = ReadMemoryImage(f->bytes, memory, unread) && ReadByToolboxScreens(memory.data, 0, {});
      SheetLayout tiles;
      for (const ScreenLayout& l : kScreenLayouts)
        packed = packed || (!l.Planar() && !memory.data.empty() && ReadScreenSheet(l, memory.data, tiles, unread));
      return FileFailed(call, file, "not an image file: " + reason +
                                        (packed ? " (an array of SCREEN 1, 2 or 13? give --screen N)" : ""));
    }
    request.picture = {f->dosName, image.width, image.height, image.file.header.length};
    SheetLayout layout;
    if (ReadSheet(image.array(), layout, reason)) request.layout = layout;
    if (m) {
      const std::optional<LoadedArray> mask = ReadArrayOf(call, *m, status);
      if (!mask) return status;
      request.mask = *mask;
    }
  }
  request.prefix = prefix.empty() ? RoutinePrefixOf(f->dosName) : prefix;
  if (!RoutinePrefixOk(request.prefix, reason)) return BadUsage(call, reason);
  std::string program;
  std::vector<std::string> throughPage;
  if (!RoutineProgram(request, program, reason, &throughPage)) return FileFailed(call, file, reason);
  std::vector<const NamedFile*> loaded = {&*f};
  if (m) loaded.push_back(&*m);
  if (!WritePageFiles(call, loaded, throughPage, status)) return status;
  std::fwrite(program.data(), 1, program.size(), call.out);
  return kExitOk;
}
