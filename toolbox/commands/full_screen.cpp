#include "toolbox/commands/full_screen.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "formats/memory_image.h"
#include "formats/screen_memory.h"
#include "toolbox/basic/screen_program.h"
#include "toolbox/cli/files.h"
#include "toolbox/cli/output_file.h"
#include "toolbox/commands/screen_image.h"

namespace fs = std::filesystem;

namespace {

std::string Hex4(unsigned v) {
  char text[8];
  std::snprintf(text, sizeof text, "%04Xh", v & 0xFFFF);
  return text;
}

std::string ScreensText(const std::vector<const ScreenLayout*>& screens) {
  std::string text;
  for (size_t i = 0; i < screens.size(); ++i)
    text += std::string(i == 0 ? "" : i + 1 == screens.size() ? " or " : ", ") +
            std::to_string(screens[i]->screen.number);
  return text;
}

// The plane a file's name says (NAME.PL0 to NAME.PL3), or -1.
int PlaneOfName(const std::string& file) {
  const std::string name = fs::path(file).filename().string();
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || name.size() != dot + 4) return -1;
  const char p = name[dot + 1], l = name[dot + 2], n = name[dot + 3];
  return (p == 'P' || p == 'p') && (l == 'L' || l == 'l') && n >= '0' && n <= '3' ? n - '0' : -1;
}

// The screen of the memory among `candidates`: --screen, else the colour file's, else the one
// candidate. False, with the reason, when none or several remain.
bool ChooseScreen(const std::vector<const ScreenLayout*>& candidates, int screen,
                  const std::optional<ScreenColours>& colours, const ScreenLayout*& chosen, std::string& reason) {
  const auto numbered = [&](int n) -> const ScreenLayout* {
    for (const ScreenLayout* l : candidates)
      if (l->screen.number == n) return l;
    return nullptr;
  };
  if (screen != 0 || colours) {
    const int wanted = screen != 0 ? screen : colours->screen;
    chosen = numbered(wanted);
    if (!chosen) {
      reason = "it is the display memory of SCREEN " + ScreensText(candidates) + ", not of SCREEN " +
               std::to_string(wanted) + (screen != 0 ? "" : " (as its colour file says)");
      return false;
    }
    if (colours && colours->screen != wanted) {
      reason = "its colour file is for SCREEN " + std::to_string(colours->screen) + ", not " + std::to_string(wanted);
      return false;
    }
    return true;
  }
  if (candidates.size() == 1) {
    chosen = candidates.front();
    return true;
  }
  reason = "it is the display memory of SCREEN " + ScreensText(candidates) +
           ", which the bytes cannot tell apart: give --screen (a SCREEN 1 screen has its colour file NAME.PAL "
           "beside it)";
  return false;
}

}  // namespace

std::vector<const ScreenLayout*> ToolboxScreensOfMemory(std::span<const uint8_t> file) {
  MemoryImage image;
  std::string reason;
  std::vector<const ScreenLayout*> screens;
  if (!ReadMemoryImage(file, image, reason) || image.header.offset != 0) return screens;
  for (const ScreenLayout* l : ScreensOfMemory(image.header.segment, image.header.length))
    if (l->screen.number != 9 && l->screen.number != 12) screens.push_back(l);
  return screens;
}

bool ReadScreenMemory(std::vector<std::string> files, int screen, const std::string& givenColours, bool siblings,
                      ScreenMemoryRead& out, std::string& file, std::string& reason) {
  out = {};
  if (files.empty()) {
    reason = "no file named";
    return false;
  }
  file = files[0];
  std::string error;
  std::optional<std::vector<uint8_t>> first = ReadWholeFile(files[0], error);
  if (!first) {
    reason = "cannot read it: " + error;
    return false;
  }
  const std::vector<const ScreenLayout*> candidates = ToolboxScreensOfMemory(*first);
  if (candidates.empty()) {
    reason = "not the display memory of SCREEN 1, 2, 7, 8 or 13";
    return false;
  }
  if (!FindScreenColours(files[0], givenColours, out.colours, out.coloursFile, error)) {
    file = out.coloursFile;
    reason = error;
    return false;
  }
  if (!ChooseScreen(candidates, screen, out.colours, out.layout, reason)) return false;
  const int count = ScreenMemoryFiles(*out.layout);
  if (siblings && files.size() == 1 && count > 1) {
    const std::string extension = fs::path(files[0]).extension().string();
    const std::string stem = WithoutExtension(files[0]);
    files.clear();
    for (int p = 0; p < count; ++p) files.push_back(stem + extension.substr(0, 3) + std::to_string(p));
  }
  if (files.size() != size_t(count)) {
    reason = "SCREEN " + std::to_string(out.layout->screen.number) + "'s display memory is " +
             (count == 1 ? std::string("one file") : std::to_string(count) + " files, its planes in order") + ", not " +
             std::to_string(files.size());
    return false;
  }
  std::vector<std::vector<uint8_t>> contents;
  std::vector<std::span<const uint8_t>> data;
  contents.reserve(files.size());
  for (size_t k = 0; k < files.size(); ++k) {
    file = files[k];
    std::optional<std::vector<uint8_t>> bytes = k == 0 ? std::move(first) : ReadWholeFile(files[k], error);
    if (!bytes) {
      reason = "cannot read it: " + error;
      return false;
    }
    const std::vector<const ScreenLayout*> its = ToolboxScreensOfMemory(*bytes);
    if (std::find(its.begin(), its.end(), out.layout) == its.end()) {
      reason = "not a plane of SCREEN " + std::to_string(out.layout->screen.number) + "'s display memory like " +
               files[0];
      return false;
    }
    if (const int named = PlaneOfName(files[k]); count > 1 && named >= 0 && named != int(k)) {
      reason = "its name says plane " + std::to_string(named) + ", given in the place of plane " + std::to_string(k) +
               ": give NAME.PL0 to NAME.PL3 in order";
      return false;
    }
    contents.push_back(std::move(*bytes));
  }
  for (const std::vector<uint8_t>& bytes : contents) {
    MemoryImage image;
    ReadMemoryImage(bytes, image, error);
    data.push_back(image.data);
  }
  file = files[0];
  if (!DecodeScreenMemory(*out.layout, data, out.screen, reason)) return false;
  out.files = std::move(files);
  return true;
}

std::vector<std::string> DescribeScreenMemory(const std::string& file, std::span<const uint8_t> bytes, int screen,
                                              const std::optional<ScreenColours>& colours,
                                              std::vector<std::string>& json) {
  std::vector<std::string> lines;
  json.clear();
  const std::vector<const ScreenLayout*> candidates = ToolboxScreensOfMemory(bytes);
  if (candidates.empty()) return lines;
  MemoryImage image;
  std::string reason;
  ReadMemoryImage(bytes, image, reason);
  const ScreenLayout* chosen = nullptr;
  const bool known = ChooseScreen(candidates, screen, colours, chosen, reason);
  const ScreenLayout& l = known ? *chosen : *candidates.front();
  const int count = ScreenMemoryFiles(l);
  const int plane = count > 1 ? PlaneOfName(file) : -1;
  const std::string name = fs::path(file).filename().string();
  std::string what = count > 1 ? "plane " + (plane >= 0 ? std::to_string(plane) : std::string("?")) + " of " : "";
  lines.push_back("memory     " + what + "SCREEN " + (known ? std::to_string(l.screen.number) : ScreensText(candidates)) +
                  "'s display memory, " +
                  (known ? std::to_string(l.screen.width) + " x " + std::to_string(l.screen.height) + ", " : "") +
                  std::to_string(image.header.length) + " bytes for segment " + Hex4(image.header.segment));
  if (!known) {
    lines.push_back("screen     " + reason);
  } else if (count > 1) {
    lines.push_back("BASIC      DEF SEG = &HA000: OUT &H3C4, 2: OUT &H3C5, " +
                    std::to_string(1 << std::max(plane, 0)) + ": BLOAD \"" + name +
                    "\", 0 (qvl basic of the four files does it)");
  } else {
    lines.push_back("BASIC      DEF SEG = &H" + Hex4(image.header.segment).substr(0, 4) + ": BLOAD \"" + name +
                    "\", 0 (qvl basic " + name + (l.screen.number == 2 ? " --screen 2" : "") + " does it)");
  }
  json = {"\"kind\": \"memory\"", "\"segment\": " + std::to_string(image.header.segment),
          "\"bytes\": " + std::to_string(image.header.length),
          "\"plane\": " + (plane >= 0 ? std::to_string(plane) : std::string("null"))};
  if (known) {
    json.push_back("\"screen\": " + std::to_string(l.screen.number));
  } else {
    std::string list;
    for (const ScreenLayout* c : candidates) list += (list.empty() ? "" : ", ") + std::to_string(c->screen.number);
    json.push_back("\"screens\": [" + list + "]");
  }
  return lines;
}

// The files the program opens beside the image files (the plane files of the hidden page's load),
// written into `folder`; the program's remarks name them. False, reported, when one cannot be.
bool WriteBesideFiles(const CommandCall& call, const fs::path& folder, const std::vector<BesideFile>& files) {
  for (const BesideFile& f : files) {
    const fs::path out = folder / f.dosName;
    const std::string extension = fs::path(f.dosName).extension().string();
    const OutputRules rules{extension, "a plane file"};
    std::string error;
    if (!SaveOutput(out, f.bytes, rules, error)) {
      FileFailed(call, out.string(), "cannot write it: " + error);
      return false;
    }
  }
  return true;
}

std::vector<BesideFile> FullScreenMemoryOf(const ScreenLayout& layout, const IndexedImage& picture,
                                           const std::string& dosName) {
  const int number = layout.screen.number;
  if ((number != 1 && number != 2 && number != 7 && number != 8) || picture.width != uint32_t(layout.screen.width) ||
      picture.height != uint32_t(layout.screen.height))
    return {};
  std::vector<std::vector<uint8_t>> memory = EncodeScreenMemory(layout, picture);
  const std::string stem = dosName.substr(0, dosName.rfind('.'));
  std::vector<BesideFile> files;
  for (size_t k = 0; k < memory.size(); ++k)
    files.push_back({stem + (memory.size() == 1 ? ".SCR" : ".PL" + std::to_string(k)),
                     WriteScreenMemoryImage(memory[k], ScreenMemorySegment(layout))});
  return files;
}

int WriteScreenMemoryBasic(const CommandCall& call, const std::vector<std::string>& files, int screen,
                           const std::string& givenColours, BasicDialect dialect) {
  ScreenMemoryRead read;
  std::string file, reason;
  if (!ReadScreenMemory(files, screen, givenColours, false, read, file, reason)) return FileFailed(call, file, reason);
  const Dialect& d = DialectOf(dialect);
  const int number = read.layout->screen.number;
  if (!d.HasScreen(number)) {
    std::string with;
    for (const Dialect& other : Dialects())
      if (other.HasScreen(number)) with += (with.empty() ? "" : " or ") + std::string(other.option);
    return BadUsage(call, std::string(d.title) + " has no SCREEN " + std::to_string(number) + ": use --dialect " + with);
  }
  ScreenMemoryRequest r;
  r.dialect = dialect;
  r.screen = number;
  r.colours = read.colours;
  for (const std::string& f : read.files) {
    const std::optional<std::string> dos = DosFileName(fs::path(f).filename().string());
    if (!dos) return FileFailed(call, f, "not a DOS name, which the program could not open");
    r.files.push_back(*dos);
  }
  const std::string program = ScreenMemoryProgram(r);
  std::fwrite(program.data(), 1, program.size(), call.out);
  return kExitOk;
}
