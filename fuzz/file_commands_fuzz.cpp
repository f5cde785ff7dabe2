// qvl info (text and --json), qvl png and qvl basic on any file. The first 10 bytes choose: the
// file's name, basic's dialect and mode (a program, a --routine with or without --prefix and
// --lines, an --example game), --screen (any screen or none, for every command) and --at, and
// whether the rest is split into two files (a sprite and its --sprite mask, two strips, the
// delays file NAME.ANI or the colour or palette file NAME.PAL beside the first, or a --palette
// file); the rest is the file. Each command either succeeds with well-formed output or refuses,
// and nothing it prints to a terminal holds a control byte but the line end; info accepts what png
// and basic may read, the PNG has the picture's size, the program is printable ASCII with its
// lines numbered ascending where the dialect numbers them (a routine's within --lines). Whatever
// screen's array the bytes decode as, the array written of that picture decodes to it again.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "formats/frame_delays.h"
#include "formats/image_file.h"
#include "formats/memory_image.h"
#include "formats/screen_arrays.h"
#include "fuzz/fuzz_outputs.h"
#include "fuzz/fuzz_target.h"
#include "toolbox/basic/dialects.h"
#include "toolbox/basic/page_files.h"
#include "toolbox/cli/files.h"
#include "toolbox/commands/command.h"
#include "toolbox/commands/full_screen.h"

namespace {

// Names of every kind: DOS names, one too long for DOS, UTF-8 and a byte that is not UTF-8, and
// the names of the toolbox's palette and plane files.
const char* const kNames[] = {"PIC.QVL",    "A1.QVL",    "picture.qvl", "LONGNAME9.QVL", "\xC3\x89.QVL", "x\x9B.QVL",
                              "a\"b\\c.QVL", "S.QVL",     "PIC.PAL",     "SCREEN.PL2",    "walk.qvl",     "FN.QVL",
                              "FULL.SCR"};
const int kScreens[] = {0, 1, 2, 7, 8, 9, 12, 13};  // 0: none given
// --routine's --prefix and --lines, good and bad.
const char* const kPrefixes[] = {"", "SPR", "A1", "FNX", "1A", "ABCDEFG", "x y", "Z"};
const char* const kLines[] = {"", "1000-1999", "60000-65529", "10-12", "65529-65535", "5-3", "100", "1-65529"};

// Every array of every screen that the bytes hold: decoded, written again and decoded, the same
// picture of the same size.
void CheckScreenArrays(std::span<const uint8_t> array) {
  for (const ScreenLayout& layout : kScreenLayouts) {
    IndexedImage picture, again;
    std::string why;
    if (!DecodeScreenArray(layout, array, picture, why)) {
      FUZZ_CHECK(!why.empty() && why.find('\n') == std::string::npos);
      continue;
    }
    FUZZ_CHECK(picture.pixels.size() == size_t(picture.width) * picture.height);
    for (uint8_t c : picture.pixels) FUZZ_CHECK(c < layout.colours);
    const std::vector<uint8_t> written = EncodeScreenArray(layout, picture);
    FUZZ_CHECK(written.size() == ScreenArrayBytes(layout, picture.width, picture.height));
    FUZZ_CHECK(written.size() <= array.size() && std::equal(written.begin(), written.begin() + 4, array.begin()));
    FUZZ_CHECK(DecodeScreenArray(layout, written, again, why));
    FUZZ_CHECK(again.width == picture.width && again.height == picture.height && again.pixels == picture.pixels);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 10) return 0;
  const uint8_t flags = data[0];
  const std::string_view dialects[] = {"qbasic", "gwbasic", "pcbasic"};
  const std::string_view dialect = dialects[(flags & 3) % 3];
  const int screen = kScreens[flags >> 2 & 7];
  const bool at = flags & 32;
  const int mode = flags >> 6;  // 0 a program, 1 a routine, 2 a routine of --prefix and --lines, 3 an example
  const int x = (data[1] | data[2] << 8) % 700, y = (data[3] | data[4] << 8) % 520;
  // 0 one file, 1 a sprite and its mask, 2 two strips, 3 the delays file beside, 4 the colour or
  // palette file beside, 5 a --palette file
  const int split = data[5] % 6;
  const size_t firstBytes = split ? std::min(size - 10, size_t(data[6] | data[7] << 8)) : size - 10;
  const std::string name = kNames[data[8] % std::size(kNames)];
  const char* const prefix = kPrefixes[data[9] & 7];
  const char* const lines = kLines[data[9] >> 3 & 7];

  fuzz::EmptyFolders();
  const std::filesystem::path file = fuzz::Drive() / name;
  const std::string stem = std::filesystem::path(name).stem().string();
  const std::filesystem::path second = fuzz::Drive() / (split == 3   ? stem + ".ANI"
                                                         : split == 4 ? stem + ".PAL"
                                                         : split == 5 ? std::string("GIVEN.PAL")
                                                                      : std::string("SECOND.QVL"));
  const fuzz::Bytes first(data + 10, data + 10 + firstBytes), rest(data + 10 + firstBytes, data + size);
  if (second != file) fuzz::WriteFile(second, rest);
  if (split == 0 || second != file) fuzz::WriteFile(file, first);
  ImageFile image;
  std::string why;
  const bool isImage = ReadImageFile(first, image, why);
  MemoryImage memory;
  if (ReadMemoryImage(first, memory, why)) CheckScreenArrays(memory.data);
  CheckScreenArrays(first);
  // A delays file read is the one written of its delays.
  std::vector<uint16_t> delays, again;
  if (ReadFrameDelays(rest, delays, why)) {
    FUZZ_CHECK(delays.size() <= kMostFrameDelays);
    const std::string written = WriteFrameDelays(delays);
    FUZZ_CHECK(ReadFrameDelays(std::span(reinterpret_cast<const uint8_t*>(written.data()), written.size()), again, why));
    FUZZ_CHECK(again == delays);
  } else {
    FUZZ_CHECK(!why.empty() && why.find('\n') == std::string::npos);
  }

  std::vector<std::string> screenOption, paletteOption;
  if (screen) screenOption = {"--screen", std::to_string(screen)};
  if (split == 5) paletteOption = {"--palette", second.string()};
  const auto with = [](std::vector<std::string> words, const std::vector<std::string>& more) {
    words.insert(words.end(), more.begin(), more.end());
    return words;
  };
  // Only a file with nothing beside it that says otherwise is the image file ReadImageFile reads.
  // (An image file named NAME.PAL is read as its own palette file, and refused.)
  const bool plain = split <= 2 && !screen && !name.ends_with(".PAL");

  const fuzz::QvlResult text = fuzz::RunQvl(with(with({"info", file.string()}, screenOption), paletteOption));
  FUZZ_CHECK(text.status != kExitBadUsage);
  if (plain && isImage) FUZZ_CHECK(text.status == kExitOk);
  FUZZ_CHECK(text.status == kExitOk ? text.err.empty() && !text.out.empty() : text.out.empty() && !text.err.empty());
  FUZZ_CHECK(fuzz::IsTerminalText(text.out));

  std::vector<std::string> info = with(with({"info", "--json", file.string()}, screenOption), paletteOption);
  if (split == 1 || split == 2) info.push_back(second.string());
  const fuzz::QvlResult json = fuzz::RunQvl(info);
  FUZZ_CHECK(fuzz::IsJson(json.out));
  FUZZ_CHECK((json.out.find("\"error\": ") == std::string::npos) == (json.status == kExitOk));
  if (split == 0) FUZZ_CHECK(json.status == text.status);

  const std::filesystem::path png = fuzz::Drive() / "OUT.PNG";
  const fuzz::QvlResult picture = fuzz::RunQvl(with(with({"png", file.string(), png.string()}, screenOption), paletteOption));
  IndexedImage decoded;
  const bool decodes = isImage && DecodeGetPutArray(image.array(), decoded, why);
  FUZZ_CHECK(picture.status != kExitBadUsage);
  // A file whose header names a screen's display memory is read as that memory, however its
  // data would decode as an array.
  const bool memoryFile = !ToolboxScreensOfMemory(first).empty();
  if (plain && !memoryFile) FUZZ_CHECK(!decodes || picture.status == kExitOk);
  FUZZ_CHECK(fuzz::Exists(png) == (picture.status == kExitOk));
  if (picture.status == kExitOk) {
    FUZZ_CHECK(picture.err.empty());
    const fuzz::Bytes written = fuzz::ReadFile(png);
    uint32_t width = 0, height = 0;
    FUZZ_CHECK(fuzz::PngSize(written, width, height));
    // The largest picture a file holds: SCREEN 2's 8 pixels a byte of a 65535-byte array.
    FUZZ_CHECK(width >= 1 && height >= 1 && uint64_t(width) * height <= 8 * 65535);
    if (plain && decodes && !memoryFile) FUZZ_CHECK(width == image.width && height == image.height);
    // What png and info read, both take.
    if (split == 0) FUZZ_CHECK(text.status == kExitOk);
  } else {
    FUZZ_CHECK(!picture.err.empty());
  }

  std::vector<std::string> basic = {"basic", file.string()};
  if (split == 1 && mode == 3) basic.push_back(second.string());  // the example takes masks after the sprites
  if (split == 1 && mode != 3) basic.insert(basic.end(), {"--sprite", second.string()});
  if (split == 2) basic.push_back(second.string());
  basic.insert(basic.end(), {"--dialect", std::string(dialect)});
  if (mode == 1 || mode == 2) basic.push_back("--routine");
  if (mode == 2 && *prefix) basic.insert(basic.end(), {"--prefix", prefix});
  if (mode == 2 && *lines) basic.insert(basic.end(), {"--lines", lines});
  if (mode == 3) basic.push_back("--example");
  basic = with(with(basic, screenOption), paletteOption);
  if (at) basic.insert(basic.end(), {"--at", std::to_string(x) + "," + std::to_string(y)});
  const fuzz::QvlResult program = fuzz::RunQvl(basic);
  const bool lineNumbers = DialectNamed(dialect)->lineNumbers;
  if (program.status == kExitOk) {
    FUZZ_CHECK(program.err.empty());
    FUZZ_CHECK(fuzz::IsBasicProgram(program.out, lineNumbers));
    if (mode == 2 && std::strchr(lines, '-') && lineNumbers) {
      const long low = std::stol(lines), high = std::stol(std::strchr(lines, '-') + 1);
      for (size_t at = 0; at < program.out.size(); at = program.out.find("\r\n", at) + 2) {
        const long number = std::stol(program.out.substr(at, 6));
        FUZZ_CHECK(number >= low && number <= high);
      }
    }
  } else {
    FUZZ_CHECK(program.out.empty() && !program.err.empty());
  }
  if (!isImage && split == 0 && text.status != kExitOk) FUZZ_CHECK(program.status != kExitOk);
  // All that basic writes are the plane files of the fast load beside the file, each whole scan
  // lines of a page, or a whole screen's display memory beside a whole screen's array.
  for (const std::string& entry : fuzz::Listing(fuzz::Drive())) {
    if (entry == name || fuzz::Drive() / entry == second || entry == "OUT.PNG") continue;
    FUZZ_CHECK(program.status == kExitOk);
    if (entry.ends_with(".SCR") || (entry.size() > 4 && entry.substr(entry.size() - 4, 3) == ".PL")) {
      FUZZ_CHECK(DosFileName(entry) == entry && !ToolboxScreensOfMemory(fuzz::ReadFile(fuzz::Drive() / entry)).empty());
      continue;
    }
    FUZZ_CHECK(DosFileName(entry) == entry && entry.size() > 4 && entry.substr(entry.size() - 4, 3) == ".PG" &&
               entry.back() >= '0' && entry.back() <= '3');
    MemoryImage plane;
    FUZZ_CHECK(ReadMemoryImage(fuzz::ReadFile(fuzz::Drive() / entry), plane, why));
    // Strips that make up the screen go straight to the page shown.
    FUZZ_CHECK((plane.header.segment == kHiddenPageSegment || plane.header.segment == kVisiblePageSegment) &&
               plane.header.offset == 0 && plane.data.size() % kPageLineBytes == 0 &&
               plane.data.size() <= kPageLineBytes * kPageLines);
  }
  return 0;
}
