#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <new>
#include <system_error>

#include "app/converter_state.h"
#include "app/program.h"
#include "draw/detect_display.h"
#include "fuzz/fuzz_target.h"
#include "services/runtime/console.h"
#include "services/pc/errors.h"
#include "services/pc/files.h"
#include "services/pc/keyboard.h"
#include "services/pc/machine.h"
#include "services/runtime/power_on.h"

namespace fs = std::filesystem;

namespace fuzz {

void Fail(const char* file, int line, const char* what) {
  std::fprintf(stderr, "fuzz check failed at %s:%d: %s\n", file, line, what);
  std::fflush(stderr);
  std::abort();
}

namespace {

struct Folders {
  fs::path base;
  Folders() {
    std::string pattern = (fs::temp_directory_path() / "quorvel-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) Fail(__FILE__, __LINE__, "mkdtemp");
    base = pattern;
    fs::create_directory(base / "drive");
    fs::create_directory(base / "outside");
  }
  ~Folders() {
    std::error_code ec;
    fs::remove_all(base, ec);
  }
};

Folders& TheFolders() {
  static Folders folders;
  return folders;
}

void EmptyFolder(const fs::path& folder) {
  std::error_code ec;
  // A test may leave a folder without write or search permission: give them back first.
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_directory(ec) && !it->is_symlink(ec)) fs::permissions(it->path(), fs::perms::owner_all, ec);
  for (const auto& entry : fs::directory_iterator(folder, ec)) fs::remove_all(entry.path(), ec);
}

}  // namespace

const fs::path& Base() { return TheFolders().base; }
fs::path Drive() { return Base() / "drive"; }
fs::path Outside() { return Base() / "outside"; }

void EmptyFolders() {
  std::error_code ec;
  fs::permissions(Drive(), fs::perms::owner_all, ec);
  fs::permissions(Outside(), fs::perms::owner_all, ec);
  EmptyFolder(Drive());
  EmptyFolder(Outside());
}

Bytes ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& file, const Bytes& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) Fail(__FILE__, __LINE__, "cannot write a scratch file");
}

bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

std::vector<std::string> Listing(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    names.push_back(fs::relative(it->path(), folder, ec).string());
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

uint16_t Le16(const Bytes& bytes, size_t at) {
  const auto byte = [&](size_t i) { return i < bytes.size() ? bytes[i] : uint8_t(0); };
  return uint16_t(byte(at) | byte(at + 1) << 8);
}

void PutLe16(Bytes& bytes, size_t at, uint16_t value) {
  bytes[at] = uint8_t(value);
  bytes[at + 1] = uint8_t(value >> 8);
}

void PutLe32(Bytes& bytes, size_t at, uint32_t value) {
  PutLe16(bytes, at, uint16_t(value));
  PutLe16(bytes, at + 2, uint16_t(value >> 16));
}

}  // namespace

Bytes PatternBitmap(int width, int height) {
  const int rowBytes = (width + 7) / 8 * 4;
  Bytes bmp(118 + size_t(rowBytes) * size_t(height), 0);
  bmp[0] = 'B';
  bmp[1] = 'M';
  PutLe32(bmp, 2, uint32_t(bmp.size()));
  PutLe32(bmp, 10, 118);
  PutLe32(bmp, 14, 40);
  PutLe32(bmp, 18, uint32_t(width));
  PutLe32(bmp, 22, uint32_t(height));
  PutLe16(bmp, 26, 1);
  PutLe16(bmp, 28, 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint8_t colour = uint8_t((x * 7 + y * 3 + x * y) & 15);
      uint8_t& b = bmp[118 + size_t(y) * size_t(rowBytes) + size_t(x / 2)];
      b = uint8_t(x % 2 ? (b & 0xF0) | colour : (b & 0x0F) | colour << 4);
    }
  return bmp;
}

std::optional<Bytes> ExpectedImageFile(const Bytes& bitmap) {
  if (Le16(bitmap, 0) != 0x4D42 || Le16(bitmap, 10) != 118) return std::nullopt;
  const int width = int16_t(Le16(bitmap, 18)), height = int16_t(Le16(bitmap, 22));
  if (width < 1 || width > 639 || height < 1 || height > 259) return std::nullopt;
  const int planeRow = (width + 7) / 8;
  const uint32_t length = 4 + 4 * uint32_t(planeRow) * uint32_t(height);
  if (length > 0xFFFF) return std::nullopt;

  Bytes file(7 + length, 0);
  file[0] = 0xFD;
  PutLe16(file, 1, 0x2000);
  PutLe16(file, 5, uint16_t(length));
  PutLe16(file, 7, uint16_t(width));
  PutLe16(file, 9, uint16_t(height));
  // Rows are 4-byte aligned runs of two pixels a byte, the left in the high half, the bottom
  // row first; bytes past the end of the file are 0. The display colour of a bitmap colour
  // index has its bits 0 and 2 exchanged.
  const size_t rowBytes = size_t(planeRow) * 4;
  size_t out = 11;
  for (int line = 0; line < height; ++line) {
    const size_t row = 118 + size_t(height - 1 - line) * rowBytes;
    for (int plane = 0; plane < 4; ++plane)
      for (int j = 0; j < planeRow; ++j, ++out)
        for (int i = 0; i < 8 && 8 * j + i < width; ++i) {
          const size_t at = row + size_t(4 * j + i / 2);
          const uint8_t pair = at < bitmap.size() ? bitmap[at] : 0;
          const uint8_t index = i % 2 ? pair & 15 : pair >> 4;
          const uint8_t colour = uint8_t((index & 0x0A) | (index & 1) << 2 | (index >> 2 & 1));
          if (colour >> plane & 1) file[out] |= uint8_t(0x80 >> i);
        }
  }
  return file;
}

void ScriptedHost::AwaitInput(WaitKind kind, bool hasDeadline, uint32_t untilTick) {
  // The short moment before "Hit any key" is read throws keys away: the script keeps its next
  // key for the wait that follows.
  const bool takesKeys = !(kind == WaitKind::AnyKey && hasDeadline);
  if (takesKeys && nextKey < script.size()) {
    KeyboardEvent(script[nextKey++]);
    return;
  }
  if (!hasDeadline) throw ProgramEnd{3};
  if (int32_t(untilTick - ticks) > 0) ticks = untilTick;
}

void FreshRun(ScriptedHost& host, const char* machine, std::string commandLine) {
  // The power-on of the PC and the run-time, and beside it the two records above the run-time
  // that keep a run's answers: the display detection's and the converter's.
  gHost = &host;
  PowerOn(*FindMachine(machine));
  ResetDisplayDetection();
  ResetConverterState();
  SetDriveFolder(Drive());
  SetCommandLine(std::move(commandLine));
}

int RunProgram() {
  int exitCode = 0;
  try {
    RunConverter();
  } catch (const ProgramEnd& end) {
    exitCode = end.exitCode;
  }
  CloseAllFiles();
  return exitCode;
}

}  // namespace fuzz
