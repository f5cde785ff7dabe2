#include "toolbox/commands/screen_image.h"

#include <cstdio>
#include <filesystem>

#include "toolbox/cli/command_line.h"
#include "toolbox/cli/files.h"

namespace {

std::string Size(const ScreenLayout& l, std::span<const uint8_t> data) {
  GetPutSize size;
  std::string reason;
  ScreenArraySize(l, data, size, reason);
  return std::to_string(size.width) + " x " + std::to_string(size.height);
}

}  // namespace

bool ParseScreenNumber(std::string_view value, int& screen, std::string& reason) {
  const std::optional<long> n = ParseNumber(value, 0, 99);
  if (!n || !ScreenLayoutNumbered(int(*n))) {
    reason = "--screen takes " + ScreenNumbersText() + ", not '" + std::string(value) + "'";
    return false;
  }
  screen = int(*n);
  return true;
}

bool FindScreenColours(const std::string& imageFile, const std::string& given, std::optional<ScreenColours>& colours,
                       std::string& file, std::string& reason) {
  colours.reset();
  file.clear();
  std::string candidate = given;
  if (candidate.empty()) {
    for (const char* extension : {".PAL", ".pal"}) {
      std::error_code ec;
      if (std::filesystem::exists(WithoutExtension(imageFile) + extension, ec)) {
        candidate = WithoutExtension(imageFile) + extension;
        break;
      }
    }
    if (candidate.empty()) return true;
  }
  std::string error;
  const std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(candidate, error, kDacColourFileBytes + 1);
  if (!bytes || !IsColourFile(*bytes)) {
    if (given.empty()) return true;  // a 16-colour palette, or nothing readable: for FindPalette to say
    if (!bytes) {
      reason = "cannot read it: " + error;
      file = candidate;
      return false;
    }
    return true;  // a 16-colour palette file named: FindPalette reads it
  }
  ScreenColours found;
  file = candidate;
  if (!DecodeColourFile(*bytes, found, reason)) return false;
  colours = found;
  return true;
}

bool ReadByToolboxScreens(std::span<const uint8_t> data, int screen, const std::optional<ScreenColours>& colours) {
  if (screen != 0) return screen != 9 && screen != 12;
  if (colours) return true;
  for (const ScreenLayout* l : ScreensOfArray(data))
    if (!l->Planar()) return true;
  return false;
}

bool ReadScreenImage(std::span<const uint8_t> bytes, int screen, std::optional<ScreenColours> colours,
                     ScreenImage& image, std::string& reason) {
  image = {};
  if (!ReadMemoryImage(bytes, image.file, reason)) return false;
  const std::span<const uint8_t> data = image.file.data;
  if (screen == 0 && colours) screen = colours->screen;
  if (screen == 0) {
    const std::vector<const ScreenLayout*> fits = ScreensOfArray(data);
    std::vector<const ScreenLayout*> packed;
    for (const ScreenLayout* l : fits)
      if (!l->Planar()) packed.push_back(l);
    if (packed.empty() && !fits.empty()) {
      screen = fits.front()->screen.number;
    } else if (packed.size() == 1) {
      screen = packed.front()->screen.number;
    } else if (packed.empty()) {
      reason = "its array is no screen's layout (planar for SCREEN 7 to 12, packed for SCREEN 1, 2 and 13)";
      return false;
    } else {
      reason = "its bytes are a picture of";
      for (size_t i = 0; i < packed.size(); ++i)
        reason += std::string(i == 0 ? " " : i + 1 == packed.size() ? " or " : ", ") + "SCREEN " +
                  std::to_string(packed[i]->screen.number) + " (" + Size(*packed[i], data) + ")";
      reason += ", which the bytes cannot tell apart: give --screen";
      return false;
    }
  }
  image.layout = ScreenLayoutNumbered(screen);
  if (!image.layout) {
    reason = "there is no SCREEN " + std::to_string(screen);
    return false;
  }
  if (colours && colours->screen != screen) {
    reason = "its colour file is for SCREEN " + std::to_string(colours->screen) + ", not " + std::to_string(screen);
    return false;
  }
  if (!DecodeScreenArray(*image.layout, data, image.picture, reason)) return false;
  if (image.picture.width == 0 || image.picture.height == 0) {
    reason = "the array is " + std::to_string(image.picture.width) + " x " + std::to_string(image.picture.height) +
             " pixels: no picture";
    return false;
  }
  image.colours = colours;
  return true;
}

namespace {

std::string Hex(unsigned v) {
  char text[8];
  std::snprintf(text, sizeof text, "%04Xh", v & 0xFFFF);
  return text;
}

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (uint8_t(c) >= 0x20) out += c;
  }
  return out + "\"";
}

}  // namespace

bool DescribeScreenImage(std::span<const uint8_t> bytes, int screen, const std::optional<ScreenColours>& colours,
                         const std::string& coloursFile, ScreenImageReport& report, std::string& reason) {
  report = {};
  MemoryImage memory;
  if (!ReadMemoryImage(bytes, memory, reason)) return false;
  const MemoryImageHeader& h = memory.header;
  std::vector<const ScreenLayout*> layouts;
  ScreenImage image;
  if (screen != 0 || colours) {
    if (!ReadScreenImage(bytes, screen, colours, image, reason)) return false;
    layouts.push_back(image.layout);
  } else {
    for (const ScreenLayout* l : ScreensOfArray(memory.data))
      if (!l->Planar()) layouts.push_back(l);
    if (layouts.empty()) {
      reason = "its array is no screen's layout";
      return false;
    }
  }
  report.lines.push_back("header     FDh, segment " + Hex(h.segment) + ", offset " + Hex(h.offset) + ", length " +
                         std::to_string(h.length));
  report.json = {"\"signature\": 253", "\"segment\": " + std::to_string(h.segment),
                 "\"offset\": " + std::to_string(h.offset), "\"length\": " + std::to_string(h.length)};
  std::string screens;
  for (const ScreenLayout* l : layouts) {
    GetPutSize size;
    if (!ScreenArraySize(*l, memory.data, size, reason)) return false;
    const uint64_t arrayBytes = ScreenArrayBytes(*l, size.width, size.height);
    const std::string pixel = l->Planar()             ? std::string("planar")
                              : l->bitsPerPixel == 1 ? std::string("1 bit a pixel")
                                                     : std::to_string(l->bitsPerPixel) + " bits a pixel";
    std::string line = "SCREEN " + std::to_string(l->screen.number) + (l->screen.number < 10 ? "   " : "  ") +
                       std::to_string(size.width) + " x " + std::to_string(size.height) + " pixels, " + pixel + ", " +
                       std::to_string(arrayBytes) + " array bytes, " +
                       ScreenArrayDim(*l, size.width, size.height, "name%");
    const bool fits = size.width <= uint32_t(l->screen.width) && size.height <= uint32_t(l->screen.height);
    line += fits ? ", fits at x 0 to " + std::to_string(l->screen.width - int(size.width)) + ", y 0 to " +
                       std::to_string(l->screen.height - int(size.height))
                 : ", does not fit on the screen";
    report.lines.push_back(line);
    if (!screens.empty()) screens += ", ";
    screens += "{\"screen\": " + std::to_string(l->screen.number) + ", \"width\": " + std::to_string(size.width) +
               ", \"height\": " + std::to_string(size.height) + ", \"arrayBytes\": " + std::to_string(arrayBytes) +
               ", \"fits\": " + (fits ? "true" : "false") + "}";
  }
  if (layouts.size() > 1)
    report.lines.push_back("layout     packed: the bytes do not tell these screens apart; qvl png and basic "
                           "take --screen N");
  report.json.push_back(std::string("\"layout\": ") + (layouts.front()->Planar() ? "\"planar\"" : "\"packed\""));
  report.json.push_back("\"screens\": [" + screens + "]");
  if (colours) {
    std::string line = "colours    " + coloursFile + ": ";
    if (colours->screen == 1)
      line += "COLOR " + std::to_string(colours->cga.background) + ", " + std::to_string(colours->cga.palette) +
              " (CGA palette " + std::to_string(colours->cga.palette) + " on background " +
              std::to_string(colours->cga.background) + ")";
    else
      line += colours->dac == DefaultDacLevels() ? "the default 256 colours" : "256 colours of the picture's own";
    report.lines.push_back(line);
    report.json.push_back("\"colours\": {\"file\": " + Quoted(coloursFile) + ", \"screen\": " +
                          std::to_string(colours->screen) + "}");
  }
  return true;
}
