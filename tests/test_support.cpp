// Test helpers: scratch folders, child processes, PNG screenshots, bitmaps from real tools and
// an independent 4-bit BMP decoder.
#include "tests/test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

extern char** environ;

namespace test_support {

// ---- Scratch folders ----

fs::path MakeTempDir(std::string_view tag) {
  static std::atomic<unsigned> counter{0};
  std::string pattern = (fs::temp_directory_path() / (std::string(tag) + "-" + std::to_string(getpid()) +
                                                      "-" + std::to_string(counter++) + "-XXXXXX"))
                            .string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) {
    std::fprintf(stderr, "test_support: mkdtemp failed: %s\n", std::strerror(errno));
    std::abort();
  }
  return fs::path(buffer.data());
}

ScratchDir::ScratchDir(std::string_view tag) : path(MakeTempDir(tag)) {}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // A test may leave read-only folders behind: make them writable again before removing.
  for (auto it = fs::recursive_directory_iterator(path, ignored); !ignored && it != fs::recursive_directory_iterator();
       it.increment(ignored)) {
    if (it->is_directory(ignored)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  ignored.clear();
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path, ignored);
}

// ---- Running programs ----

namespace {

// The test's own environment with the NAME=VALUE entries of `set` in place of its own of those names.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& set) {
  std::vector<std::string> environment = set;
  for (char** e = environ; *e; ++e) {
    const std::string_view entry = *e;
    const std::string_view name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const std::string& given : set)
      replaced = replaced ||
                 (given.size() > name.size() && given.compare(0, name.size(), name) == 0 && given[name.size()] == '=');
    if (!replaced) environment.emplace_back(entry);
  }
  return environment;
}

}  // namespace

pid_t StartQuiet(const std::string& program, const std::vector<std::string>& args, const RunSetup& setup) {
  std::vector<std::string> words = {program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<std::string> environment = EnvironmentWith(setup.environment);
  std::vector<char*> argv, envp;
  for (std::string& w : words) argv.push_back(w.data());
  for (std::string& e : environment) envp.push_back(e.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int stream = 0; stream <= 2; ++stream)
    posix_spawn_file_actions_addopen(&actions, stream, "/dev/null", stream == 0 ? O_RDONLY : O_WRONLY, 0);
  if (!setup.workDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, setup.workDir.c_str());
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

RunResult RunCommand(const std::string& program, const std::vector<std::string>& args, const fs::path& workDir,
                     int timeoutSeconds) {
  RunSetup setup;
  setup.workDir = workDir;
  setup.timeoutSeconds = timeoutSeconds;
  return RunCommand(program, args, setup);
}

RunResult RunCommand(const std::string& program, const std::vector<std::string>& programArgs,
                     const RunSetup& setup) {
  const fs::path& workDir = setup.workDir;
  const int timeoutSeconds = setup.timeoutSeconds;
  RunResult result;
  int outPipe[2], errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
    result.err = "pipe failed";
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  for (const int stream : setup.closedStreams) posix_spawn_file_actions_addclose(&actions, stream);
  if (!workDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());

  // An address space limit is set by util-linux's prlimit, which then starts the program.
  std::vector<std::string> argvStrings;
  if (setup.addressSpace) argvStrings = {"/usr/bin/prlimit", "--as=" + std::to_string(setup.addressSpace), "--"};
  argvStrings.push_back(program);
  argvStrings.insert(argvStrings.end(), programArgs.begin(), programArgs.end());
  std::vector<char*> argv;
  for (auto& s : argvStrings) argv.push_back(s.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  // A new process group, so that a timeout can end the child and anything it started.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  std::vector<std::string> environment = EnvironmentWith(setup.environment);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  const int spawned = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(outPipe[1]);
  close(errPipe[1]);
  if (spawned != 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    result.err = "cannot start " + program + ": " + std::strerror(spawned);
    return result;
  }

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  while (open > 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timedOut = true;
      kill(-pid, SIGKILL);
      break;
    }
    const int ready = poll(fds, 2, int(std::min<long long>(left.count(), 1000)));
    if (ready < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[65536];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, size_t(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (auto& f : fds)
    if (f.fd >= 0) close(f.fd);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

std::string QuorvelBinary() {
#ifdef QUORVEL_BINARY
  return QUORVEL_BINARY;
#else
  return "quorvel";
#endif
}

namespace {

// The folder a run of quorvel with `args` takes as drive C:; empty when it is the test's own.
fs::path DriveOf(const std::vector<std::string>& args, const fs::path& workDir) {
  fs::path drive = workDir;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--drive" && i + 1 < args.size()) drive = workDir / args[i + 1];
    if (args[i].starts_with("--drive=")) drive = workDir / args[i].substr(8);
    if (args[i] == "--" || !args[i].starts_with("--")) break;
    if (args[i] != "--headless" && args[i] != "--help" && args[i].find('=') == std::string::npos) ++i;
  }
  return drive;
}

std::map<fs::path, std::vector<uint8_t>> BitmapsIn(const fs::path& drive) {
  std::map<fs::path, std::vector<uint8_t>> bitmaps;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(drive, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    std::string name = it->path().filename().string();
    for (char& c : name) c = char(std::toupper(uint8_t(c)));
    // An empty one is no bitmap: the program removes the empty file its open of a missing
    // bitmap leaves, and may remove one that was there.
    if (name.ends_with(".BMP") && it->is_regular_file(ec) && it->file_size(ec) > 0)
      bitmaps[it->path()] = ReadBytes(it->path());
  }
  return bitmaps;
}

}  // namespace

RunResult RunQuorvel(const std::vector<std::string>& args, const RunSetup& setup) {
  const fs::path drive = DriveOf(args, setup.workDir);
  const auto before = drive.empty() ? std::map<fs::path, std::vector<uint8_t>>() : BitmapsIn(drive);
  RunResult result = RunCommand(QuorvelBinary(), args, setup);
  if (!drive.empty()) {
    const auto after = BitmapsIn(drive);
    for (const auto& [file, bytes] : before) {
      const auto now = after.find(file);
      if (now == after.end() || now->second != bytes) ADD_FAILURE() << "the run changed the bitmap " << file;
    }
  }
  return result;
}

RunResult RunQuorvel(const std::vector<std::string>& args, const fs::path& workDir, int timeoutSeconds) {
  RunSetup setup;
  setup.workDir = workDir;
  setup.timeoutSeconds = timeoutSeconds;
  return RunQuorvel(args, setup);
}

std::string Describe(const RunResult& r) {
  std::ostringstream s;
  s << "exit " << r.exitCode;
  if (r.signal) s << ", signal " << r.signal;
  if (r.timedOut) s << ", timed out";
  s << "\n--- stdout ---\n" << r.out.substr(0, 4000) << "\n--- stderr ---\n" << r.err.substr(0, 4000);
  return s.str();
}

IndexedImage RandomImage(uint32_t width, uint32_t height, unsigned seed) {
  IndexedImage image{width, height, {}};
  std::mt19937 random(seed);
  for (size_t i = 0; i < size_t(width) * height; ++i) image.pixels.push_back(uint8_t(random() % 16));
  return image;
}

// ---- Files ----

std::vector<uint8_t> ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& file, const std::vector<uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<fs::path> FilesIn(const fs::path& dir, std::string_view suffix) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && name.size() >= suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool HasSanitizerReport(std::string_view text) {
  for (std::string_view marker : {"AddressSanitizer", "UndefinedBehaviorSanitizer", "LeakSanitizer", "runtime error:"})
    if (text.find(marker) != std::string_view::npos) return true;
  return false;
}

// ---- Screenshots ----

namespace {

// libpng's message goes into the reader's error text instead of onto the terminal: a test that
// hands the reader a file that is not a PNG expects the refusal, not a line on standard error.
[[noreturn]] void KeepPngError(png_structp png, png_const_charp message) {
  if (auto* text = static_cast<std::string*>(png_get_error_ptr(png))) *text = message;
  png_longjmp(png, 1);
}
void IgnorePngWarning(png_structp, png_const_charp) {}

}  // namespace

testing::AssertionResult ReadIndexedPng(const fs::path& file, Screenshot& shot, std::string* error) {
  std::string libpngMessage;
  auto fail = [&](const std::string& why) {
    if (error) *error = file.string() + ": " + why;
    return testing::AssertionFailure() << file.string() << ": " << why;
  };
  FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return fail("cannot open");
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &libpngMessage, KeepPngError, IgnorePngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    std::fclose(f);
    return fail("libpng");
  }
  std::vector<uint8_t> pixels;
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return fail("not a readable PNG (" + libpngMessage + ")");
  }
  png_init_io(png, f);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  const int colourType = png_get_color_type(png, info), depth = png_get_bit_depth(png, info);
  if (colourType != PNG_COLOR_TYPE_PALETTE || depth > 8 || width == 0 || height == 0 || width > 4096 ||
      height > 4096) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return fail("not an indexed PNG of a sensible size");
  }
  if (depth < 8) png_set_packing(png);
  png_read_update_info(png, info);
  pixels.assign(size_t(width) * height, 0);
  rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels.data() + size_t(y) * width;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  shot.width = int(width);
  shot.height = int(height);
  shot.pixels = std::move(pixels);
  return testing::AssertionSuccess();
}

std::vector<fs::path> Snapshots(const fs::path& snapDir) { return FilesIn(snapDir, ".png"); }

// ---- Pictures and bitmaps ----

const Rgb kWindowsColours[16] = {
    {0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0}, {0, 0, 128},   {128, 0, 128},
    {0, 128, 128},   {192, 192, 192}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
    {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
};

Picture RedToBlueWithYellowBlock(int width, int height) {
  Picture p{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool block = x > width / 3 && x < 2 * width / 3 && y > height / 3 && y < 2 * height / 3;
      p.pixels.push_back(block ? Rgb{255, 255, 0} : Rgb{uint8_t(255 - 255 * x / width), 40, uint8_t(255 * x / width)});
    }
  return p;
}

Picture PatternPicture(int width, int height, unsigned seed) {
  Picture p;
  p.width = width;
  p.height = height;
  p.pixels.resize(size_t(width) * size_t(height));
  std::mt19937 random(seed);
  // Bands of noise: every row and every column differs, and every colour appears.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const unsigned index = (x + 3 * y) % 16 < 8 ? unsigned(x / 3 + y) % 16 : random() % 16;
      p.pixels[size_t(y) * width + x] = kWindowsColours[index];
    }
  return p;
}

void WritePpm(const fs::path& file, const Picture& picture) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << "P6\n" << picture.width << " " << picture.height << "\n255\n";
  for (const Rgb& c : picture.pixels) {
    const char bytes[3] = {char(c.r), char(c.g), char(c.b)};
    out.write(bytes, 3);
  }
}

void WriteWindowsColourStrip(const fs::path& file) {
  Picture strip;
  strip.width = 16;
  strip.height = 1;
  strip.pixels.assign(std::begin(kWindowsColours), std::end(kWindowsColours));
  WritePpm(file, strip);
}

bool ConvertWithImageMagick(const fs::path& in, const std::vector<std::string>& options, const std::string& out,
                            std::string* error) {
  std::vector<std::string> args{in.string()};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(out);
  const RunResult r = RunCommand("/usr/bin/convert", args);
  if (r.exitCode == 0) return true;
  if (error) *error = "convert: " + Describe(r);
  return false;
}

bool ConvertWithPpmtobmp(const fs::path& in, const std::vector<std::string>& options, const fs::path& out,
                         std::string* error) {
  std::vector<std::string> args = options;
  args.push_back(in.string());
  const RunResult r = RunCommand("/usr/bin/ppmtobmp", args);
  if (r.exitCode != 0) {
    if (error) *error = "ppmtobmp: " + Describe(r);
    return false;
  }
  WriteBytes(out, std::vector<uint8_t>(r.out.begin(), r.out.end()));
  return true;
}

bool MakeStandard4BitBmp(const fs::path& out, const Picture& picture, std::string* error) {
  const fs::path ppm = out.string() + ".in.ppm", strip = out.string() + ".strip.ppm";
  WritePpm(ppm, picture);
  WriteWindowsColourStrip(strip);
  const bool ok = ConvertWithPpmtobmp(ppm, {"-bpp", "4", "-windows", "-mapfile=" + strip.string()}, out, error);
  std::error_code ignored;
  fs::remove(ppm, ignored);
  fs::remove(strip, ignored);
  return ok;
}

// ---- Decoding ----

uint8_t DisplayColourOf(uint8_t bitmapIndex) {
  const uint8_t i = bitmapIndex & 0x0F;
  return uint8_t((i & 0x0A) | (i & 1) << 2 | (i & 4) >> 2);
}

uint16_t GetLe16(const std::vector<uint8_t>& b, size_t o) {
  auto at = [&](size_t i) { return i < b.size() ? b[i] : uint8_t(0); };
  return uint16_t(at(o) | at(o + 1) << 8);
}
uint32_t GetLe32(const std::vector<uint8_t>& b, size_t o) { return GetLe16(b, o) | uint32_t(GetLe16(b, o + 2)) << 16; }
void PutLe16(std::vector<uint8_t>& b, size_t o, uint16_t v) {
  if (b.size() < o + 2) b.resize(o + 2);
  b[o] = uint8_t(v);
  b[o + 1] = uint8_t(v >> 8);
}
void PutLe32(std::vector<uint8_t>& b, size_t o, uint32_t v) {
  PutLe16(b, o, uint16_t(v));
  PutLe16(b, o + 2, uint16_t(v >> 16));
}

testing::AssertionResult Decode4BitBmp(const std::vector<uint8_t>& file, DecodedBitmap& d,
                                       std::string* error) {
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return testing::AssertionFailure() << why;
  };
  if (file.size() < 2 || file[0] != 'B' || file[1] != 'M') return fail("not BM");
  d.dataOffset = int32_t(GetLe32(file, 10));
  d.width = int32_t(GetLe32(file, 18));
  d.height = int32_t(GetLe32(file, 22));
  d.bitCount = GetLe16(file, 28);
  d.compression = GetLe16(file, 30);
  if (d.width < -65535 || d.width > 65535 || d.height < -65535 || d.height > 65535) return fail("size out of range");
  // A width of 0 or less holds no pixels: the picture is empty.
  const int columns = d.width > 0 ? d.width : 0;
  d.rowBytes = (columns * 4 + 31) / 32 * 4;
  const int rows = d.height < 0 ? -d.height : d.height;
  d.colours.assign(size_t(columns) * size_t(rows), 0);
  for (int fileRow = 0; fileRow < rows && columns > 0; ++fileRow) {
    const int y = d.height < 0 ? fileRow : rows - 1 - fileRow;  // picture row, top first
    const size_t rowStart = size_t(uint32_t(d.dataOffset)) + size_t(fileRow) * size_t(d.rowBytes);
    for (int x = 0; x < d.width; ++x) {
      const size_t at = rowStart + size_t(x / 2);
      const uint8_t byte = at < file.size() ? file[at] : 0;
      const uint8_t index = (x % 2 == 0) ? byte >> 4 : byte & 0x0F;
      d.colours[size_t(y) * size_t(d.width) + size_t(x)] = DisplayColourOf(index);
    }
  }
  return testing::AssertionSuccess();
}

std::vector<uint8_t> Build4BitBmp(int32_t width, int32_t height, const std::vector<uint8_t>& pixelData,
                                  uint32_t compression) {
  std::vector<uint8_t> b(118, 0);
  b[0] = 'B';
  b[1] = 'M';
  PutLe32(b, 2, uint32_t(118 + pixelData.size()));
  PutLe32(b, 10, 118);
  PutLe32(b, 14, 40);
  PutLe32(b, 18, uint32_t(width));
  PutLe32(b, 22, uint32_t(height));
  PutLe16(b, 26, 1);
  PutLe16(b, 28, 4);
  PutLe32(b, 30, compression);
  PutLe32(b, 34, uint32_t(pixelData.size()));
  for (int i = 0; i < 16; ++i) {
    b[54 + 4 * i] = kWindowsColours[i].b;
    b[55 + 4 * i] = kWindowsColours[i].g;
    b[56 + 4 * i] = kWindowsColours[i].r;
  }
  b.insert(b.end(), pixelData.begin(), pixelData.end());
  return b;
}

}  // namespace test_support

namespace test_support {

FileSizeLimit::FileSizeLimit(uint64_t bytes) {
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  rlimit limit;
  if (sigaction(SIGXFSZ, &ignore, &savedAction_) != 0 || getrlimit(RLIMIT_FSIZE, &limit) != 0) return;
  savedCurrent_ = limit.rlim_cur;
  limit.rlim_cur = bytes;
  ok_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit() {
  rlimit limit;
  if (ok_ && getrlimit(RLIMIT_FSIZE, &limit) == 0) {
    limit.rlim_cur = rlim_t(savedCurrent_);
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  sigaction(SIGXFSZ, &savedAction_, nullptr);
}

}  // namespace test_support
