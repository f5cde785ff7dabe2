#include "formats/screen_colours.h"

#include <algorithm>

#include "formats/palette.h"

namespace {

constexpr uint8_t kSignature[] = {'Q', 'V', 'L', 'P', 'A', 'L'};
constexpr size_t kSignatureBytes = sizeof kSignature;

constexpr uint8_t kDacHighest = 63;

uint8_t Shown(uint8_t level) { return uint8_t((level * 255 + kDacHighest / 2) / kDacHighest); }

// Each ring walks the hue circle from blue through magenta, red, yellow, green and cyan in 24
// steps: one channel at a time moves along the ramp from its low end to its high end or back.
// A ring is a ramp of five levels (low ... high) at one value and one saturation.
constexpr uint8_t kRamps[9][5] = {
    {0x00, 0x10, 0x1F, 0x2F, 0x3F}, {0x1F, 0x27, 0x2F, 0x37, 0x3F}, {0x2D, 0x31, 0x36, 0x3A, 0x3F},
    {0x00, 0x07, 0x0E, 0x15, 0x1C}, {0x0E, 0x11, 0x15, 0x18, 0x1C}, {0x14, 0x16, 0x18, 0x1A, 0x1C},
    {0x00, 0x04, 0x08, 0x0C, 0x10}, {0x08, 0x0A, 0x0C, 0x0E, 0x10}, {0x0B, 0x0C, 0x0D, 0x0F, 0x10},
};
constexpr uint8_t kGreys[16] = {0x00, 0x05, 0x08, 0x0B, 0x0E, 0x11, 0x14, 0x18,
                                0x1C, 0x20, 0x24, 0x28, 0x2D, 0x32, 0x38, 0x3F};

DacLevels MakeDefaultDac() {
  DacLevels dac{};
  for (size_t n = 0; n < 16; ++n) {
    const Rgb& c = kDefaultPalette[n];
    dac[n] = {uint8_t(c.r * kDacHighest / 255), uint8_t(c.g * kDacHighest / 255), uint8_t(c.b * kDacHighest / 255)};
    dac[16 + n] = {kGreys[n], kGreys[n], kGreys[n]};
  }
  size_t at = 32;
  for (const auto& ramp : kRamps) {
    // Start at blue: red and green low, blue high; then per sixth of the circle which channel moves
    // (0 red, 1 green, 2 blue) and whether it rises.
    std::array<int, 3> step = {0, 0, 4};
    static constexpr struct {
      int channel;
      bool rises;
    } kSixths[6] = {{0, true}, {2, false}, {1, true}, {0, false}, {2, true}, {1, false}};
    for (const auto& sixth : kSixths)
      for (int k = 0; k < 4; ++k) {
        dac[at++] = {ramp[step[0]], ramp[step[1]], ramp[step[2]]};
        step[size_t(sixth.channel)] += sixth.rises ? 1 : -1;
      }
  }
  return dac;  // 248 to 255 stay black
}

}  // namespace

std::array<uint8_t, 4> CgaDisplayColours(const CgaColours& cga) {
  const uint8_t background = uint8_t(cga.background & 15);
  return cga.palette == 0 ? std::array<uint8_t, 4>{background, 10, 12, 14}
                          : std::array<uint8_t, 4>{background, 11, 13, 15};
}

const DacLevels& DefaultDacLevels() {
  static const DacLevels dac = MakeDefaultDac();
  return dac;
}

ScreenColours DefaultScreenColours(int screen) {
  ScreenColours c;
  c.screen = screen == 1 ? 1 : 13;
  c.dac = DefaultDacLevels();
  return c;
}

std::vector<Rgb> ShownScreenColours(int screen, const ScreenColours* colours) {
  const ScreenColours fallback = DefaultScreenColours(screen);
  const ScreenColours& c = colours && colours->screen == screen ? *colours : fallback;
  switch (screen) {
    case 1: {
      std::vector<Rgb> shown;
      for (uint8_t n : CgaDisplayColours(c.cga)) shown.push_back(kDefaultPalette[n]);
      return shown;
    }
    case 2: return {kDefaultPalette[0], kDefaultPalette[15]};
    case 13: {
      std::vector<Rgb> shown;
      for (const auto& l : c.dac) shown.push_back({Shown(l[0]), Shown(l[1]), Shown(l[2])});
      return shown;
    }
    default: return {kDefaultPalette.begin(), kDefaultPalette.end()};
  }
}

std::vector<uint8_t> EncodeColourFile(const ScreenColours& colours) {
  std::vector<uint8_t> file(kSignature, kSignature + kSignatureBytes);
  file.push_back(uint8_t(colours.screen));
  if (colours.screen == 1) {
    file.insert(file.end(), {4, uint8_t(colours.cga.palette & 1), uint8_t(colours.cga.background & 15)});
  } else {
    file.push_back(0);
    for (const auto& l : colours.dac) file.insert(file.end(), l.begin(), l.end());
  }
  return file;
}

bool IsColourFile(std::span<const uint8_t> file) {
  return file.size() > kSignatureBytes && std::equal(kSignature, kSignature + kSignatureBytes, file.begin()) &&
         (file[kSignatureBytes] == 1 || file[kSignatureBytes] == 13);
}

bool DecodeColourFile(std::span<const uint8_t> file, ScreenColours& colours, std::string& reason) {
  if (!IsColourFile(file)) {
    reason = "not a colour file of SCREEN 1 or 13 (QVLPAL, then the screen)";
    return false;
  }
  ScreenColours c;
  c.screen = file[kSignatureBytes];
  const size_t expected = c.screen == 1 ? kCgaColourFileBytes : kDacColourFileBytes;
  if (file.size() != expected) {
    reason = "a colour file of SCREEN " + std::to_string(c.screen) + " has " + std::to_string(expected) +
             " bytes, not " + std::to_string(file.size());
    return false;
  }
  const uint8_t count = file[7];
  if (count != (c.screen == 1 ? 4 : 0)) {
    reason = "SCREEN " + std::to_string(c.screen) + " has " + (c.screen == 1 ? "4" : "256") +
             " colours, the file says " + std::to_string(count == 0 ? 256 : count);
    return false;
  }
  if (c.screen == 1) {
    if (file[8] > 1 || file[9] > 15) {
      reason = "SCREEN 1's palette is 0 or 1 and its background 0 to 15, the file says palette " +
               std::to_string(file[8]) + " on " + std::to_string(file[9]);
      return false;
    }
    c.cga = {file[8], file[9]};
    c.dac = DefaultDacLevels();
  } else {
    for (size_t n = 0; n < 256; ++n)
      for (size_t k = 0; k < 3; ++k) {
        const uint8_t level = file[8 + 3 * n + k];
        if (level > kDacHighest) {
          reason = "colour " + std::to_string(n) + " has level " + std::to_string(level) +
                   ", above the DAC's highest (63)";
          return false;
        }
        c.dac[n][k] = level;
      }
  }
  colours = c;
  return true;
}
