#include "toolbox/commands/info.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "formats/basic_screens.h"
#include "formats/memory_image.h"
#include "formats/screen_palette.h"
#include "formats/screen_arrays.h"
#include "formats/terminal_text.h"
#include "toolbox/cli/command_line.h"
#include "toolbox/cli/files.h"
#include "toolbox/commands/commands.h"
#include "toolbox/commands/full_screen.h"
#include "toolbox/commands/info_sheet.h"
#include "toolbox/commands/palette_option.h"
#include "toolbox/commands/screen_image.h"

namespace fs = std::filesystem;

namespace {

constexpr char kUsage[] =
    "usage: qvl info FILE.QVL... [--json] [--palette FILE.PAL] [--screen N]\n"
    "Shows each image file's header (FDh, segment, offset, length), the picture's width and\n"
    "height and the array bytes they need, whether the length matches them, the DIM line of a\n"
    "16-bit integer array that holds the file, and where on SCREEN 9 (640x350) and SCREEN 12\n"
    "(640x480) the picture fits. A file that is not an image array: the reason, exit status 1.\n"
    "The palette the picture is shown in, when it has one of its own: that of FILE.PAL beside\n"
    "FILE.QVL (qvl make writes it) or of the palette file given.\n"
    "A packed array (SCREEN 1, 2 and 13, qvl prep --screen N): its screen, from its colour file\n"
    "NAME.PAL or --screen, or every screen whose layout its bytes fit.\n"
    "The toolbox's other files: a palette file (NAME.PAL: its screen and colours) and a plane of\n"
    "display memory (NAME.PL0 to NAME.PL3 of qvl screen --planes: its screen and how to load it),\n"
    "and a full screen's display memory of SCREEN 1, 2, 7, 8 or 13 (qvl screen --screen N: NAME.SCR\n"
    "or NAME.PL0 to NAME.PL3); SCREEN 1's and 2's are alike but for the colour file NAME.PAL beside a\n"
    "SCREEN 1 screen, so --screen says which where there is none.\n"
    "FILE - is standard input.\n"
    "  --json     one JSON array with an object per file\n"
    "  --screen   read every file as that screen's array\n"
    "  --palette  the palette file of every file named\n";

constexpr InfoRecogniser kRecognisers[] = {RecogniseSheet};

}  // namespace

std::span<const InfoRecogniser> InfoRecognisers() { return kRecognisers; }

namespace {

// The length of the well-formed UTF-8 sequence at the start of `text` (no overlong form, no
// surrogate, nothing above U+10FFFF), or 0.
size_t Utf8Length(std::string_view text) {
  const auto byte = [&](size_t i) { return i < text.size() ? uint8_t(text[i]) : uint8_t(0); };
  const uint8_t lead = byte(0);
  const auto follows = [&](size_t i) { return (byte(i) & 0xC0) == 0x80; };
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return follows(1) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    const uint8_t second = byte(1);
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F)) return 0;
    return follows(1) && follows(2) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    const uint8_t second = byte(1);
    if ((lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F)) return 0;
    return follows(1) && follows(2) && follows(3) ? 4 : 0;
  }
  return 0;
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    const size_t length = Utf8Length(text.substr(i));
    if (length == 0) {
      out += "\\uFFFD";  // a byte that is not UTF-8: the replacement character
      ++i;
      continue;
    }
    const auto c = uint8_t(text[i]);
    const bool c1 = length == 2 && c == 0xC2 && uint8_t(text[i + 1]) < 0xA0;
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20 || c == 0x7F || c1) {
      // Controls as escapes (C1 ones too, which JSON would allow as they are), so that none
      // reaches a terminal that shows the output.
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04X", c1 ? unsigned(uint8_t(text[i + 1])) : unsigned(c));
      out += code;
    } else {
      out.append(text.substr(i, length));
    }
    i += length;
  }
  return out + "\"";
}

namespace {

struct Report {
  std::vector<std::string> lines;
  std::vector<std::string> json;
};

std::string Hex4(unsigned v) {
  char text[8];
  std::snprintf(text, sizeof text, "%04Xh", v & 0xFFFF);
  return text;
}

Report Describe(const ImageFile& image) {
  Report r;
  const MemoryImageHeader& h = image.file.header;
  r.lines.push_back("header     FDh, segment " + Hex4(h.segment) + ", offset " + Hex4(h.offset) + ", length " +
                    std::to_string(h.length));
  std::string picture = "picture    " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                        " pixels, " + std::to_string(image.arrayBytes) + " array bytes: ";
  picture += image.lengthMatches ? "the length matches"
                                 : "the length holds " + std::to_string(h.length - image.arrayBytes) + " bytes more";
  r.lines.push_back(picture);
  if (image.file.bytesAfterData)
    r.lines.push_back("after      " + std::to_string(image.file.bytesAfterData) +
                      " bytes after the data, which BLOAD does not read");
  const uint64_t n = DimBound(h.length);
  std::string dim = "BASIC      DIM name( " + std::to_string(n) + " ): 16-bit integers 0 to " + std::to_string(n) +
                    " hold the file";
  if (ConverterDimBound(h.length) != n)
    dim += " (the converter's box says " + std::to_string(ConverterDimBound(h.length)) + ": one to spare)";
  r.lines.push_back(dim);
  std::string screens = "[";
  for (const ScreenLayout& layout : kScreenLayouts) {
    if (!layout.Planar()) continue;
    const BasicScreen& s = layout.screen;
    const bool fits = image.width <= unsigned(s.width) && image.height <= unsigned(s.height);
    std::string line = "SCREEN " + std::to_string(s.number) + (s.number < 10 ? "   " : "  ") +
                       std::to_string(s.width) + " x " + std::to_string(s.height) + ": ";
    if (fits) {
      line += "fits at x 0 to " + std::to_string(s.width - int(image.width)) + ", y 0 to " +
              std::to_string(s.height - int(image.height));
    } else {
      line += image.width > unsigned(s.width) ? "does not fit: wider than the screen"
                                              : "does not fit: taller than the screen";
    }
    r.lines.push_back(line);
    if (screens.size() > 1) screens += ", ";
    screens += "{\"screen\": " + std::to_string(s.number) + ", \"width\": " + std::to_string(s.width) +
               ", \"height\": " + std::to_string(s.height) + ", \"fits\": " + (fits ? "true" : "false");
    if (fits)
      screens += ", \"xMax\": " + std::to_string(s.width - int(image.width)) +
                 ", \"yMax\": " + std::to_string(s.height - int(image.height));
    screens += "}";
  }
  screens += "]";
  r.json = {"\"signature\": 253",
            "\"segment\": " + std::to_string(h.segment),
            "\"offset\": " + std::to_string(h.offset),
            "\"length\": " + std::to_string(h.length),
            "\"width\": " + std::to_string(image.width),
            "\"height\": " + std::to_string(image.height),
            "\"arrayBytes\": " + std::to_string(image.arrayBytes),
            std::string("\"lengthMatches\": ") + (image.lengthMatches ? "true" : "false"),
            "\"bytesAfterData\": " + std::to_string(image.file.bytesAfterData),
            "\"dim\": " + std::to_string(n),
            "\"screens\": " + screens};
  if (!image.lengthMatches) {
    for (InfoRecogniser recognise : InfoRecognisers()) {
      InfoExtra extra;
      if (!recognise(image, extra)) continue;
      for (std::string& line : extra.lines) r.lines.push_back(std::move(line));
      for (std::string& member : extra.jsonMembers) r.json.push_back(std::move(member));
      break;
    }
  }
  return r;
}

std::string HexColours(const ScreenPalette& palette, std::string* json) {
  std::string line;
  for (const Rgb& c : ShownColours(palette)) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02X%02X%02X", c.r, c.g, c.b);
    line += std::string(" ") + hex;
    if (json) *json += std::string(json->empty() ? "" : ", ") + "\"" + hex + "\"";
  }
  return line;
}

// The toolbox's own files that are no image array: a palette file (NAME.PAL) and a plane of
// display memory (NAME.PL0 to NAME.PL3 of qvl screen --planes). Nothing for another file.
std::optional<Report> DescribeOwnFile(const std::string& file, std::span<const uint8_t> bytes, int screen,
                                      const std::string& given) {
  Report r;
  // A full screen's display memory of SCREEN 1, 2, 7, 8 or 13 (qvl screen --screen N).
  if (!ToolboxScreensOfMemory(bytes).empty()) {
    std::optional<ScreenColours> colours;
    std::string coloursFile, unread;
    if (!FindScreenColours(file, given, colours, coloursFile, unread)) colours.reset();
    r.lines = DescribeScreenMemory(file, bytes, screen, colours, r.json);
    return r;
  }
  ScreenPalette palette;
  std::string unused;
  if (DecodePaletteFile(bytes, palette, unused)) {
    std::string colours;
    r.lines.push_back("palette    SCREEN " + std::to_string(palette.screen) + ", colours 0 to 15:" +
                      HexColours(palette, &colours));
    r.lines.push_back("BASIC      qvl basic sets it with PALETTE for the picture it shows");
    r.json = {"\"kind\": \"palette\"", "\"screen\": " + std::to_string(palette.screen),
              "\"colours\": [" + colours + "]"};
    return r;
  }
  MemoryImage memory;
  if (!ReadMemoryImage(bytes, memory, unused) || memory.header.segment != kDisplaySegment || memory.header.offset != 0)
    return std::nullopt;
  const std::string name = fs::path(file).filename().string();
  const size_t dot = name.rfind('.');
  const std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
  const bool planeName = extension.size() == 3 && (extension[0] == 'P' || extension[0] == 'p') &&
                         (extension[1] == 'L' || extension[1] == 'l') && extension[2] >= '0' && extension[2] <= '3';
  for (const int number : {9, 12}) {
    const BasicScreen& screen = BasicScreenNumbered(number);
    if (memory.data.size() != size_t(screen.width / 8) * size_t(screen.height)) continue;
    const std::string plane = planeName ? std::string(1, extension[2]) : "?";
    r.lines.push_back("plane      " + plane + " of display memory: SCREEN " + std::to_string(number) + ", " +
                      std::to_string(screen.width) + " x " + std::to_string(screen.height) + ", " +
                      std::to_string(memory.data.size()) + " bytes for segment A000h");
    const int mask = planeName ? 1 << (extension[2] - '0') : 1;
    r.lines.push_back("BASIC      OUT &H3C4, 2: OUT &H3C5, " + std::to_string(mask) +
                      ": DEF SEG = &HA000: BLOAD \"" + name + "\", 0 (qvl basic of the four files does it)");
    r.json = {"\"kind\": \"plane\"", "\"plane\": " + (planeName ? plane : std::string("null")),
              "\"screen\": " + std::to_string(number), "\"bytes\": " + std::to_string(memory.data.size())};
    return r;
  }
  return std::nullopt;
}

int RunInfo(const CommandCall& call) {
  bool json = false;
  int screen = 0;
  std::vector<std::string> files;
  std::string given;
  for (size_t i = 0; i < call.args.size(); ++i) {
    const std::string_view a = call.args[i];
    if (a == "--json") {
      json = true;
    } else if (a == "--palette") {
      if (i + 1 >= call.args.size()) return BadUsage(call, "--palette needs a palette file");
      given = std::string(call.args[++i]);
    } else if (a == "--screen") {
      std::string why;
      if (i + 1 >= call.args.size()) return BadUsage(call, "--screen needs a number");
      if (!ParseScreenNumber(call.args[++i], screen, why)) return BadUsage(call, why);
    } else if (a.size() > 1 && a[0] == '-') {
      return BadUsage(call, "unknown option '" + std::string(a) + "'");
    } else {
      files.emplace_back(a);
    }
  }
  if (files.empty()) return BadUsage(call, "no file named");
  int status = kExitOk;
  if (json) std::fputs("[\n", call.out);
  for (size_t k = 0; k < files.size(); ++k) {
    const std::string& file = files[k];
    std::string error;
    std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(file, error);
    ImageFile image;
    bool ok = bytes.has_value();
    if (!ok) error = "cannot read it: " + error;
    if (const std::optional<Report> own = ok ? DescribeOwnFile(file, *bytes, screen, given) : std::nullopt) {
      if (json) {
        std::string object = "  {\"file\": " + JsonString(file);
        for (const std::string& member : own->json) object += ", " + member;
        std::fputs((object + (k + 1 < files.size() ? "},\n" : "}\n")).c_str(), call.out);
      } else {
        std::fprintf(call.out, "%s\n", TerminalText(file).c_str());
        for (const std::string& line : own->lines) std::fprintf(call.out, "  %s\n", line.c_str());
      }
      continue;
    }
    if (ok) {
      // Arrays of the screens the converter does not write have a report of their own.
      std::optional<ScreenColours> colours;
      std::string coloursFile;
      MemoryImage memory;
      if (!FindScreenColours(file, given, colours, coloursFile, error)) {
        ok = false;
        error = "its colours " + coloursFile + ": " + error;
      } else if (ReadMemoryImage(*bytes, memory, error) && ReadByToolboxScreens(memory.data, screen, colours)) {
        ScreenImageReport packed;
        if (!DescribeScreenImage(*bytes, screen, colours, coloursFile, packed, error)) {
          status = FileFailed(call, file, "not an image file: " + error);
          if (json) packed.json = {"\"error\": " + JsonString("not an image file: " + error)};
        } else if (const ScreenLayout* sheetScreen = ScreenLayoutNumbered(screen ? screen : colours ? colours->screen : 0)) {
          // A sheet of qvl sheet --screen N, when its screen is said.
          RecogniseScreenSheet(*sheetScreen, memory.data, packed.lines, packed.json);
        }
        if (json) {
          std::string object = "  {\"file\": " + JsonString(file);
          for (const std::string& member : packed.json) object += ", " + member;
          std::fputs((object + (k + 1 < files.size() ? "},\n" : "}\n")).c_str(), call.out);
        } else if (!packed.lines.empty()) {
          std::fprintf(call.out, "%s\n", TerminalText(file).c_str());
          for (const std::string& line : packed.lines) std::fprintf(call.out, "  %s\n", line.c_str());
        }
        continue;
      }
    }
    if (ok && !ReadImageFile(*bytes, image, error)) {
      ok = false;
      error = "not an image file: " + error;
    }
    std::optional<ScreenPalette> palette;
    std::string paletteFile;
    if (ok && !FindPalette(file, given, palette, paletteFile, error)) {
      ok = false;
      error = "its palette " + paletteFile + ": " + error;
    }
    if (!ok) {
      status = FileFailed(call, file, error);
    }
    Report report = ok ? Describe(image) : Report{};
    if (palette) {
      std::string colours;
      report.lines.push_back("palette    " + TerminalText(paletteFile) + ", SCREEN " + std::to_string(palette->screen) +
                             ":" + HexColours(*palette, &colours));
      report.json.push_back("\"palette\": {\"file\": " + JsonString(paletteFile) +
                            ", \"screen\": " + std::to_string(palette->screen) + ", \"colours\": [" + colours + "]}");
    }
    if (json) {
      std::string object = "  {\"file\": " + JsonString(file);
      if (ok) {
        for (const std::string& member : report.json) object += ", " + member;
      } else {
        object += ", \"error\": " + JsonString(error);
      }
      object += k + 1 < files.size() ? "},\n" : "}\n";
      std::fputs(object.c_str(), call.out);
    } else if (ok) {
      std::fprintf(call.out, "%s\n", TerminalText(file).c_str());
      for (const std::string& line : report.lines) std::fprintf(call.out, "  %s\n", line.c_str());
    }
  }
  if (json) std::fputs("]\n", call.out);
  return status;
}

}  // namespace

extern const Command kInfoCommand = {"info", "what an image file holds: header, size, DIM line, the screens it fits",
                                     kUsage, RunInfo};
