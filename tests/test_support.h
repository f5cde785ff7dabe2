// Helpers shared by the tests: unique scratch folders, runs of the real quorvel binary, the
// screenshots it writes, bitmaps made at test time by ImageMagick and netpbm, and a 4-bit BMP
// decoder written here, independent of the program's own decoding.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "formats/get_put_array.h"

namespace test_support {

namespace fs = std::filesystem;

// A fresh, empty folder under the system's temp folder, unique per call and per process (safe
// under ctest -j). `tag` goes into its name. Removed by ~ScratchDir.
struct ScratchDir {
  explicit ScratchDir(std::string_view tag = "quorvel");
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  fs::path path;
  fs::path operator/(std::string_view name) const { return path / std::string(name); }
};
fs::path MakeTempDir(std::string_view tag);

// While it lives, the host lets no file of this process grow beyond `bytes` (as a full disk
// would): writes past it fail short instead of raising SIGXFSZ.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(uint64_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
  uint64_t savedCurrent_ = 0;
  struct sigaction savedAction_ = {};
};

// ---- Running programs ----
struct RunResult {
  int exitCode = -1;    // the process's exit code; -1 when it did not exit normally
  int signal = 0;       // the signal that ended it, or 0
  bool timedOut = false;
  std::string out, err; // everything written to standard output and standard error
};
// How a program is started besides its arguments.
struct RunSetup {
  fs::path workDir;                // the current folder when empty
  int timeoutSeconds = 120;        // then the program is killed
  std::vector<int> closedStreams;  // standard streams (0, 1, 2) the program starts without
  uint64_t addressSpace = 0;       // the most address space it may map, in bytes; 0: no limit
  std::vector<std::string> environment;  // NAME=VALUE, set for the program besides the test's own
};
// Runs `program` with `args`, standard input from /dev/null, both outputs captured.
RunResult RunCommand(const std::string& program, const std::vector<std::string>& args, const RunSetup& setup);
RunResult RunCommand(const std::string& program, const std::vector<std::string>& args,
                     const fs::path& workDir = {}, int timeoutSeconds = 120);
// The quorvel binary built with the tests (QUORVEL_BINARY).
std::string QuorvelBinary();
// A run of quorvel never changes a bitmap: every .BMP file of its drive folder (--drive, else
// the working folder) that is not empty is compared before and after the run; a change is a
// test failure.
RunResult RunQuorvel(const std::vector<std::string>& args, const RunSetup& setup);
RunResult RunQuorvel(const std::vector<std::string>& args, const fs::path& workDir = {},
                     int timeoutSeconds = 120);
// Starts `program` with `args` and its three standard streams on /dev/null, in setup.workDir and
// with setup.environment, and returns at once: the child's pid, or -1 when it could not start.
// The caller waits for it.
pid_t StartQuiet(const std::string& program, const std::vector<std::string>& args, const RunSetup& setup);
// A readable summary of a run, for failure messages.
std::string Describe(const RunResult& r);

// ---- Files ----
std::vector<uint8_t> ReadBytes(const fs::path& file);
void WriteBytes(const fs::path& file, const std::vector<uint8_t>& bytes);
// Regular files in `dir` whose names end in `suffix`, sorted by name.
std::vector<fs::path> FilesIn(const fs::path& dir, std::string_view suffix = "");
// Sanitizer reports (AddressSanitizer, UndefinedBehaviorSanitizer, LeakSanitizer) in a text.
bool HasSanitizerReport(std::string_view text);

// ---- Screenshots ----
// An 8-bit indexed screenshot: one colour number per pixel, row by row.
struct Screenshot {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  uint8_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};
// Reads an indexed PNG (bit depth 1 to 8) into colour numbers. A failure, saying why (also in
// `error`), when the file is missing or not an indexed PNG.
testing::AssertionResult ReadIndexedPng(const fs::path& file, Screenshot& shot, std::string* error = nullptr);
// The screenshots of a --snap-dir folder (0001.png, 0002.png, ...) in order.
std::vector<fs::path> Snapshots(const fs::path& snapDir);

// ---- Pictures and bitmaps made by real tools ----
// Colour numbers 0 to 15 drawn at random (the same for the same seed).
IndexedImage RandomImage(uint32_t width, uint32_t height, unsigned seed);
struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};
// The 16 colours of a 4-bit bitmap in the standard Windows order (black, dark red, dark green,
// dark yellow, dark blue, dark magenta, dark cyan, light grey, dark grey, red, green, yellow,
// blue, magenta, cyan, white).
extern const Rgb kWindowsColours[16];
struct Picture {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;  // top row first
  Rgb At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};
// A picture of the 16 standard colours in a pattern that differs in every row and column, so
// that a swapped row, a shifted column or a nibble order mistake shows.
Picture PatternPicture(int width, int height, unsigned seed = 1);
// Red to blue across with a yellow block in the middle: a picture that every screen shows in
// more than one colour.
Picture RedToBlueWithYellowBlock(int width, int height);
// Binary PPM (P6).
void WritePpm(const fs::path& file, const Picture& picture);
// A 16x1 PPM of kWindowsColours, for ppmtobmp -mapfile.
void WriteWindowsColourStrip(const fs::path& file);
// ImageMagick: /usr/bin/convert IN <options...> OUT, e.g. {"-colors", "16"} and "BMP3:out.bmp".
bool ConvertWithImageMagick(const fs::path& in, const std::vector<std::string>& options,
                            const std::string& out, std::string* error = nullptr);
// netpbm: ppmtobmp <options...> IN > OUT, e.g. {"-bpp", "4", "-windows", "-mapfile=strip.ppm"}.
bool ConvertWithPpmtobmp(const fs::path& in, const std::vector<std::string>& options,
                         const fs::path& out, std::string* error = nullptr);
// A 4-bit Windows bitmap (40-byte header, 16 colours, offset 118) of the picture, written by
// ppmtobmp with the standard colour strip, so that bitmap index = kWindowsColours index.
bool MakeStandard4BitBmp(const fs::path& out, const Picture& picture, std::string* error = nullptr);

// ---- An independent 4-bit BMP decoding ----
// Display colour number for a bitmap colour index (bits 0 and 2 exchanged: the Windows order
// has red in bit 0, the EGA/VGA default palette has blue there).
uint8_t DisplayColourOf(uint8_t bitmapIndex);
struct DecodedBitmap {
  int32_t dataOffset = 0;     // the file's own 32-bit pixel data offset
  int32_t width = 0, height = 0;  // the 32-bit fields (height negative: top-down)
  uint16_t bitCount = 0, compression = 0;
  int rowBytes = 0;           // 4-bit rows padded to 4 bytes
  // Display colour numbers of the picture as it appears, top row first, |height| rows of
  // width pixels; the rows are read bottom-up from the data (top-down for a negative height);
  // bytes beyond the end of the file count as 0.
  std::vector<uint8_t> colours;
  uint8_t At(int x, int y) const { return colours[size_t(y) * size_t(width) + size_t(x)]; }
};
// A failure, saying why (also in `error`), when the file does not start with "BM", or the width
// or height lies outside -65535..65535. A width of 0 or less decodes as an empty picture. Header
// fields beyond the end of the file read as 0.
testing::AssertionResult Decode4BitBmp(const std::vector<uint8_t>& file, DecodedBitmap& decoded,
                                       std::string* error = nullptr);

// Little-endian field access for tests that build or patch headers.
void PutLe16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value);
void PutLe32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value);
uint16_t GetLe16(const std::vector<uint8_t>& bytes, size_t offset);  // 0 beyond the end
uint32_t GetLe32(const std::vector<uint8_t>& bytes, size_t offset);
// A minimal 4-bit bitmap built byte by byte: 14 + 40 header bytes, 16 colour entries of the
// Windows order, offset 118, then `rows` (bottom row first) as given; the size fields as given.
std::vector<uint8_t> Build4BitBmp(int32_t width, int32_t height, const std::vector<uint8_t>& pixelData,
                                  uint32_t compression = 0);

}  // namespace test_support
