// What every fuzz target shares: the libFuzzer entry point, the check that turns a broken
// property into a crash the fuzzer keeps, and a scratch drive folder per process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/pc/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// A property of the run that must hold for every input: when it does not, the input is a
// finding, so the process stops with the reason (libFuzzer keeps the input as a crash).
#define FUZZ_CHECK(condition)                                                                   \
  do {                                                                                          \
    if (!(condition)) fuzz::Fail(__FILE__, __LINE__, #condition);                                \
  } while (0)

namespace fuzz {

[[noreturn]] void Fail(const char* file, int line, const char* what);

using Bytes = std::vector<uint8_t>;

// A folder under the system's temp folder made once per process and removed at its exit:
// `Drive()` is drive C:, `Outside()` a sibling folder the program must never reach. Each input
// starts with both emptied.
const std::filesystem::path& Base();
std::filesystem::path Drive();
std::filesystem::path Outside();
void EmptyFolders();

Bytes ReadFile(const std::filesystem::path& file);
void WriteFile(const std::filesystem::path& file, const Bytes& bytes);
bool Exists(const std::filesystem::path& path);  // also a dangling link

// Every entry below `folder` (links not followed), as paths relative to it, sorted.
std::vector<std::string> Listing(const std::filesystem::path& folder);

// A 4-bit bitmap of 14 + 40 header bytes, 16 colour entries and bottom-up rows of pixels
// that differ in every row and column.
Bytes PatternBitmap(int width, int height);

// The image file a make of this bitmap writes, decoded here from the bitmap's bytes: FDh,
// segment 2000h, offset 0, the length, then the array of the picture's display colours (width,
// height, then plane rows 0 to 3 of each scan line, top line first). Nothing when the program
// makes no image file of it: not "BM", a pixel data offset other than 118 in its low half, or a
// width or height (the low halves too) outside 1 to 639 and 1 to 259, or an array over 65535
// bytes.
std::optional<Bytes> ExpectedImageFile(const Bytes& bitmap);

// The host the targets run the program on: keys from a script, one per wait that takes keys;
// timed waits take their ticks at once; a wait with no time limit after the script's last
// key ends the run with exit code 3, as the headless host does. Nothing is printed anywhere.
struct ScriptedHost : Host {
  std::vector<KeyEvent> script;
  size_t nextKey = 0;
  uint32_t ticks = 0;
  int bells = 0;
  void AwaitInput(WaitKind kind, bool hasDeadline, uint32_t untilTick) override;
  uint32_t TimerTicks() override { return ticks; }
  void WaitBegins() override {}
  void DisplayModeChanging(uint8_t, uint8_t) override {}
  void Bell() override { ++bells; }
  void TextScreenWrite(std::string_view) override {}
  void TextScreenClear() override {}
  void GraphicsTextEcho(std::string_view) override {}
  bool ConsoleRedirected() override { return true; }
};

// The emulated PC and the program's run-time as at power-on, with `host` as the host, the
// drive folder as drive C: and `commandLine` as the DOS command line. Every input starts here,
// so no state of an earlier input reaches it.
void FreshRun(ScriptedHost& host, const char* machine, std::string commandLine);

// The whole converter until it ends; its exit code (0 normal end, 255 an error report, 3 the
// script ended).
int RunProgram();

}  // namespace fuzz
