#include "toolbox/commands/info.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "formats/basic_screens.h"
#include "formats/terminal_text.h"
#include "toolbox/cli/command_line.h"
#include "toolbox/cli/files.h"
#include "toolbox/commands/commands.h"
#include "toolbox/commands/info_sheet.h"
#include "toolbox/commands/palette_option.h"

namespace {

constexpr char kUsage[] =
    "usage: qvl info FILE.QVL... [--json] [--palette FILE.PAL]\n"
    "Shows each image file's header (FDh, segment, offset, length), the picture's width and\n"
    "height and the array bytes they need, whether the length matches them, the DIM line of a\n"
    "16-bit integer array that holds the file, and where on SCREEN 9 (640x350) and SCREEN 12\n"
    "(640x480) the picture fits. A file that is not an image array: the reason, exit status 1.\n"
    "The palette the picture is shown in, when it has one of its own: that of FILE.PAL beside\n"
    "FILE.QVL (qvl make writes it) or of the palette file given.\n"
    "  --json     one JSON array with an object per file\n"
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
  const unsigned n = DimBound(h.length);
  r.lines.push_back("BASIC      DIM name( " + std::to_string(n) + " ): 16-bit integers 0 to " + std::to_string(n) +
                    " hold the file");
  std::string screens = "[";
  for (const BasicScreen& s : kBasicScreens) {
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

int RunInfo(const CommandCall& call) {
  bool json = false;
  std::vector<std::string> files;
  std::string given;
  for (size_t i = 0; i < call.args.size(); ++i) {
    const std::string_view a = call.args[i];
    if (a == "--json") {
      json = true;
    } else if (a == "--palette") {
      if (i + 1 >= call.args.size()) return BadUsage(call, "--palette needs a palette file");
      given = std::string(call.args[++i]);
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
    if (ok && !ReadImageFile(*bytes, image, error)) {
      ok = false;
      error = "not an image file: " + error;
    } else if (!ok) {
      error = "cannot read it: " + error;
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
      std::string line = "palette    " + TerminalText(paletteFile) + ", SCREEN " + std::to_string(palette->screen) + ":";
      std::string colours;
      for (const Rgb& c : ShownColours(*palette)) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%02X%02X%02X", c.r, c.g, c.b);
        line += std::string(" ") + hex;
        colours += std::string(colours.empty() ? "" : ", ") + "\"" + hex + "\"";
      }
      report.lines.push_back(line);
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
