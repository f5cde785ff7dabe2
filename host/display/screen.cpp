#include "host/display/screen.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>

#include "formats/terminal_text.h"
#include "host/png/png_writer.h"
#include "services/pc/adapter.h"
#include "services/pc/memory.h"
#include "services/pc/video_bios.h"

namespace {

// For a plane byte: eight pixel bytes holding its bits, leftmost pixel (bit 7) first.
constexpr std::array<uint64_t, 256> MakeSpread() {
  std::array<uint64_t, 256> table{};
  for (int b = 0; b < 256; ++b)
    for (int i = 0; i < 8; ++i)
      if (b >> (7 - i) & 1) table[size_t(b)] |= uint64_t(1) << (8 * i);
  return table;
}
constexpr std::array<uint64_t, 256> kSpread = MakeSpread();

// Each scan line of a mode fills whole rows of the 4:3 area: a mode's width divides the area's.
static_assert(std::all_of(std::begin(kVideoModes), std::end(kVideoModes),
                         [](const VideoMode* m) { return !m->graphics || kShownWidth % m->width == 0; }));

}  // namespace

int ShownGraphicsHeight() {
  const VideoMode& mode = CurrentMode();
  return mode.graphics ? mode.height : 0;
}

void ReadShownScreen(ShownScreen& screen) {
  const VideoMode& mode = CurrentMode();
  screen.width = mode.width;
  screen.height = mode.graphics ? mode.height : 0;
  screen.colours = mode.colours;
  for (int n = 0; n < screen.colours; ++n) {
    const Rgb c = ShownColour(uint8_t(n));
    screen.rgb[n][0] = c.r, screen.rgb[n][1] = c.g, screen.rgb[n][2] = c.b;
  }
  uint8_t* out = screen.pixels;
  const int shownBytes = screen.width / 8;  // of each scan line's display bytes
  for (int line = 0; line < screen.height; ++line) {
    const uint32_t* cells = gAdapter.cell + line * mode.bytesPerLine;
    for (int b = 0; b < shownBytes; ++b, out += 8) {
      const uint32_t cell = cells[b];
      const uint64_t eight = kSpread[cell & 0xFF] | kSpread[cell >> 8 & 0xFF] << 1 |
                             kSpread[cell >> 16 & 0xFF] << 2 | kSpread[cell >> 24] << 3;
      if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, &eight, 8);  // one store: byte i is pixel i
      } else {
        for (int i = 0; i < 8; ++i) out[i] = uint8_t(eight >> (8 * i));
      }
    }
  }
}

void ScaleShownScreen(const ShownScreen& screen, int scale, uint32_t* out, int pitch) {
  uint32_t colours[kMaxModeColours] = {};
  for (int n = 0; n < screen.colours; ++n)
    colours[n] = uint32_t(screen.rgb[n][0]) << 16 | uint32_t(screen.rgb[n][1]) << 8 | screen.rgb[n][2];
  const int height = screen.height > 0 ? screen.height : kShownHeight;
  int lastSource = -1;
  uint32_t* lastRow = nullptr;
  for (int row = 0; row < kShownHeight * scale; ++row) {
    uint32_t* line = out + size_t(row) * size_t(pitch);
    const int source = screen.height > 0 ? SourceRow(row / scale, height) : -1;
    if (source == lastSource && lastRow) {
      std::memcpy(line, lastRow, sizeof(uint32_t) * size_t(kShownWidth * scale));
      continue;
    }
    if (source < 0) {
      std::memset(line, 0, sizeof(uint32_t) * size_t(kShownWidth * scale));
    } else {
      const uint8_t* pixels = screen.pixels + size_t(source) * size_t(screen.width);
      const int widen = kShownWidth / screen.width * scale;
      uint32_t* p = line;
      for (int x = 0; x < screen.width; ++x)
        for (int i = 0; i < widen; ++i) *p++ = colours[pixels[x] % kMaxModeColours];
    }
    lastSource = source, lastRow = line;
  }
}

void TakeSnapshot(Snapshots& snapshots) {
  if (snapshots.folder.empty() || ShownGraphicsHeight() == 0) return;
  // One screen to read into, made with the first screenshot and kept; every byte a screenshot
  // shows is read from the planes, so nothing is cleared beforehand.
  static const std::unique_ptr<ShownScreen> screen = std::make_unique_for_overwrite<ShownScreen>();
  ReadShownScreen(*screen);
  Rgb palette[kMaxModeColours];
  for (int n = 0; n < screen->colours; ++n) palette[n] = {screen->rgb[n][0], screen->rgb[n][1], screen->rgb[n][2]};
  if (snapshots.taken == 0) {
    std::error_code ignored;  // a folder that cannot be made shows up as the write's error
    std::filesystem::create_directories(snapshots.folder, ignored);
  }
  char name[32];
  std::snprintf(name, sizeof name, "%04d.png", ++snapshots.taken);
  std::string error;
  if (!WriteIndexedPng(snapshots.folder / name, screen->width, screen->height, screen->pixels, palette,
                       screen->colours, error) &&
      !snapshots.failed) {
    snapshots.failed = true;
    std::fprintf(stderr, "quorvel: screenshot not written: %s\n", TerminalText(error).c_str());
  }
}
