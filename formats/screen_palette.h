// A palette that a program sets with BASIC's PALETTE statement: the 16 colours a 16-colour screen
// shows for the display colour numbers 0 to 15, in the levels the screen can show. SCREEN 9
// (EGA, 640x350) shows any of 64 colours, two bits a channel (00, 55, AA, FF); SCREEN 12 (VGA,
// 640x480) any of the DAC's 262,144, six bits a channel (0 to 63). The DAC's output voltage is
// linear in the level, 63 full scale, so a level v is shown as v * 255 / 63 (rounded) in 8 bits,
// which gives the default levels 15h, 2Ah, 3Fh as 55, AA, FF.
//
// The palette file (NAME.PAL beside NAME.QVL) holds one such palette in 56 bytes:
//   0  "QVLPAL" (6 bytes)
//   6  the screen: 9 or 12
//   7  the number of colours: 16
//   8  16 entries, display colour 0 first, three bytes each: red, green, blue as levels of the
//      screen (0..3 for SCREEN 9, 0..63 for SCREEN 12)
// A loader writes the 16 values into its program as PALETTE statements (PC-BASIC cannot BLOAD
// into an array, and a program that carries its colours needs no second file to run).
#pragma once

#include <array>
#include <optional>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/palette.h"

struct ScreenPalette {
  int screen = 12;  // 9 or 12
  // Red, green and blue levels of the screen for each display colour.
  std::array<std::array<uint8_t, 3>, 16> levels{};
  bool operator==(const ScreenPalette&) const = default;
};

constexpr size_t kPaletteFileBytes = 56;

// The highest level a channel takes on the screen: 3 on SCREEN 9, 63 on SCREEN 12.
constexpr int HighestLevel(int screen) { return screen == 9 ? 3 : 63; }

// A level as the screen shows it in 8 bits.
constexpr uint8_t ShownLevel(int screen, int level) {
  return uint8_t((level * 255 + HighestLevel(screen) / 2) / HighestLevel(screen));
}

// The palette the screen starts with (kDefaultPalette in the screen's levels).
ScreenPalette DefaultScreenPalette(int screen);

// The 16 colours as the screen shows them.
std::array<Rgb, 16> ShownColours(const ScreenPalette& palette);

// The number PALETTE takes for display colour n: on SCREEN 9 the EGA's rgbRGB colour 0..63
// (bits 0-2 blue, green, red at two thirds, bits 3-5 the same at one third); on SCREEN 12
// red + 256 * green + 65536 * blue.
uint32_t PaletteStatementValue(const ScreenPalette& palette, int n);

std::vector<uint8_t> EncodePaletteFile(const ScreenPalette& palette);
// False, with the reason in one line, for a file that is not exactly one palette as above
// (its size, signature, screen, number of colours, or a level above the screen's highest).
bool DecodePaletteFile(std::span<const uint8_t> file, ScreenPalette& palette, std::string& reason);

// The same palette for another screen: a SCREEN 9 palette on SCREEN 12 always (the levels
// 00/55/AA/FF are DAC levels 0/21/42/63); a SCREEN 12 palette on SCREEN 9 only when every
// level is one of those four. False, with the reason, otherwise.
bool PaletteForScreen(const ScreenPalette& palette, int screen, ScreenPalette& out, std::string& reason);

// The palette a bitmap's colour table gives (entry i for bitmap index i, as the converter shows
// it): a SCREEN 9 palette when every channel is 00, 55, AA or FF, else a SCREEN 12 palette of
// the nearest DAC levels.
ScreenPalette PaletteOfColourTable(const std::array<Rgb, 16>& displayColours);

// The palette a 4-bit bitmap's colour table asks for (its 16 entries after the 54 bytes of the
// headers, entry i for bitmap index i), as qvl prep writes it: every colour exactly one the
// screen shows (EGA levels, else DAC levels). Nothing for a table of the screen's default
// colours (kDefaultPalette in the converter's index order, or the standard table of Windows that
// paint programs write), for a table of colours no screen shows exactly (a paint program's or a
// quantiser's own, which the converter does not read either), and for a file too short to hold one.
std::optional<ScreenPalette> PaletteOfBitmap(std::span<const uint8_t> bitmap);
// Whether that table is one of the screen's default colours in either of the two orders above.
bool IsDefaultColourTable(std::span<const uint8_t> bitmap);
// The table's 16 entries, entry i for bitmap index i (all black for a file too short to hold it).
std::array<Rgb, 16> BitmapColourTable(std::span<const uint8_t> bitmap);
