// qvl make: bitmaps made into image files by the converter itself, each run headless on the
// emulated PC with Enter pressed, then Esc, in a private drive folder that holds a link to the
// bitmap (the converter's lookups, which ignore case, then read a folder of two names, however
// large the bitmap's own folder is); the file it writes, on the disk already, is renamed into
// place (an existing one replaced only then), and a refusal is reported with the converter's
// own words.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "formats/converter_bitmap.h"
#include "formats/image_file.h"
#include "formats/palette.h"
#include "formats/screen_palette.h"
#include "formats/terminal_text.h"
#include "services/pc/errors.h"
#include "toolbox/cli/command_line.h"
#include "toolbox/cli/files.h"
#include "toolbox/cli/output_file.h"
#include "toolbox/cli/signal_cleanup.h"
#include "toolbox/commands/commands.h"

namespace fs = std::filesystem;

namespace {

constexpr char kUsage[] =
    "usage: qvl make BMP... [-j N] [--adapter vga|ega] [--out DIR] [--timeout S]\n"
    "Makes each 16-colour bitmap NAME.BMP into NAME.QVL exactly as quorvel does when Enter is\n"
    "pressed: the converter runs headless, one run per file, nothing shown.\n"
    "  -j N               files made at the same time (default: the number of cores; at most\n"
    "                     what the limit on open files allows)\n"
    "  --adapter vga|ega  the emulated PC's display adapter (default vga; the bytes are the same)\n"
    "  --out DIR          where the .QVL files go (default: beside each bitmap)\n"
    "  --timeout S        seconds a run of the converter may take, 1 to 86400 (default 120); then\n"
    "                     it is stopped, with whatever it started\n"
    "One line per file (its size, or the converter's reason for refusing it), then a summary.\n"
    "An existing .QVL is replaced only when the new one is complete.\n"
    "A bitmap whose colour table holds a palette of the screen's levels other than the default\n"
    "(as qvl prep --palette writes it) also gives NAME.PAL beside NAME.QVL, for qvl info, png and\n"
    "basic: 56 bytes, \"QVLPAL\", the screen (9 or 12), 16, then the red, green and blue levels of\n"
    "colours 0 to 15 (docs/palette.md). The .QVL's bytes are the converter's.\n"
    "Exit status 0 when every file was made, 1 otherwise, 2 for bad usage.\n";

constexpr int kDefaultTimeoutSeconds = 120;
// The file header, the information header and the colour table (which asks for a palette).
constexpr uint64_t kBitmapHeaderBytes = 118;

struct MakeJob {
  fs::path bitmap;
  fs::path outDir;
  std::string refusal;  // set before the run: the file is not given to the converter
};

struct MakeOutcome {
  bool made = false;
  std::string line;
  fs::path folder;  // where the made file took its name, flushed once the batch is done
};

const OutputRules kImageFileOutput{".QVL", "an image file", false, true};

bool EndsWithBmp(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  for (char& c : ext) c = char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return ext == ".BMP";
}

std::string Upper(std::string text) {
  for (char& c : text) c = char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return text;
}

// The converter's words on the text screen and in the graphics echo, one line: terminal
// sequences (the screen clear) dropped, lines trimmed and joined by blanks.
std::string ConverterWords(const std::string& out, const std::string& err) {
  std::string text = out + "\n" + err, plain;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
      i += 2;
      while (i < text.size() && !(text[i] >= 0x40 && text[i] <= 0x7E)) ++i;
      continue;
    }
    plain += text[i] == '\r' ? '\n' : text[i];
  }
  std::string words;
  size_t start = 0;
  while (start <= plain.size()) {
    size_t end = plain.find('\n', start);
    if (end == std::string::npos) end = plain.size();
    std::string line = plain.substr(start, end - start);
    const size_t first = line.find_first_not_of(" \t");
    const size_t last = line.find_last_not_of(" \t");
    if (first != std::string::npos) {
      if (!words.empty()) words += ' ';
      words += line.substr(first, last - first + 1);
    }
    start = end + 1;
  }
  return words;
}

// What the converter's fatal error report names, with the error's meaning: "Error 64
// occurred ..." gains "(error 64: Bad file name)".
std::string WithErrorMeaning(const std::string& words) {
  const size_t at = words.find("Error ");
  if (at == std::string::npos) return words;
  int number = 0;
  size_t i = at + 6;
  while (i < words.size() && words[i] >= '0' && words[i] <= '9') number = number * 10 + (words[i++] - '0');
  const std::string_view meaning = ErrorWords(number);
  if (meaning.empty()) return words;
  return words + " (error " + std::to_string(number) + ": " + std::string(meaning) + ")";
}

// What a refusal in the converter's words means for the bitmap and how to make one it takes: the
// limit and the command that meets it.
std::string LimitAndFix(const std::string& words, std::span<const uint8_t> header, const std::string& bitmap) {
  const auto field = [&](size_t at) {
    const uint8_t lo = at < header.size() ? header[at] : 0, hi = at + 1 < header.size() ? header[at + 1] : 0;
    return int16_t(lo | hi << 8);
  };
  const std::string fit = "qvl prep " + bitmap + " NEW.BMP --fit " + std::to_string(kConverterWidestViewable) + "x" +
                          std::to_string(kConverterTallest);
  const std::string size = std::to_string(field(18)) + " x " + std::to_string(field(22));
  if (words.find("TOO TALL") != std::string::npos)
    return size + ": " + std::to_string(kConverterTallest) + " rows at most: " + fit +
           ", or qvl screen for a full screen";
  if (words.find("TOO WIDE") != std::string::npos)
    return size + ": " + std::to_string(kConverterWidestViewable) + " columns at most: " + fit;
  if (words.find("TOO LARGE") != std::string::npos)
    return size + " needs " + std::to_string(ConverterArrayBytes(field(18), field(22))) +
           " array bytes, 65,535 at most: " + fit + " (or smaller), or qvl screen for a full screen";
  if (words.find("16 Color") != std::string::npos || words.find("BitMaP") != std::string::npos)
    return "the converter takes 16-colour bitmaps with their pixels at byte 118: qvl prep " + bitmap +
           " NEW.BMP makes one of any picture";
  return {};
}

// The refusals the converter shows only in its prompt box, which it draws and does not print:
// for a bitmap that passed its header checks, the size rules of its make.
std::string PromptBoxRefusal(const std::vector<uint8_t>& bitmap) {
  const auto field = [&](size_t at) {
    const uint8_t lo = at < bitmap.size() ? bitmap[at] : 0, hi = at + 1 < bitmap.size() ? bitmap[at + 1] : 0;
    return int16_t(lo | hi << 8);
  };
  const int16_t width = field(18), height = field(22);
  const char* refusal = ConverterMakeRefusal(width, height, ConverterArrayBytes(width, height));
  return refusal ? std::string(refusal + 1) : std::string();  // without the blank before the words
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// The bitmap opened without waiting (a FIFO would hold the open for ever) and found to be a
// regular file, and its header's bytes; -1 with the reason otherwise.
int OpenBitmap(const fs::path& file, std::vector<uint8_t>& header, std::string& error) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = S_ISREG(st.st_mode) ? std::strerror(errno)
                                : "is " + KindOfFile(st.st_mode) + ", not a regular file";
    ::close(fd);
    return -1;
  }
  header.resize(kBitmapHeaderBytes);
  size_t got = 0;
  while (got < header.size()) {
    const ssize_t n = ::pread(fd, header.data() + got, header.size() - got, off_t(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::strerror(errno);
      ::close(fd);
      return -1;
    }
    if (n == 0) break;
    got += size_t(n);
  }
  header.resize(got);
  return fd;
}

// A private, empty folder for the runs of the converter, removed again on a signal: in the
// temporary folder when that is on the file system of `outDir` (the made file is then renamed
// into place), otherwise a hidden one in `outDir` itself.
std::optional<fs::path> MakeRunFolder(const fs::path& outDir, int& registration, std::string& error) {
  static std::atomic<unsigned> counter{0};
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  struct stat temporary {}, out {};
  if (ec || ::stat(base.c_str(), &temporary) != 0 || ::stat(outDir.c_str(), &out) != 0 ||
      temporary.st_dev != out.st_dev)
    base = outDir;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const fs::path folder =
        base / (".qvl-make-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    const std::lock_guard<std::mutex> hold(CleanupLock());
    if (::mkdir(folder.c_str(), 0700) == 0) {
      registration = RemoveOnSignal(folder);
      return folder;
    }
    if (errno != EEXIST) break;
  }
  error = "cannot make a temporary folder in " + base.string() + ": " + std::strerror(errno);
  return std::nullopt;
}

// The bitmap in the run folder: a hard link to the file that was opened, else a copy.
bool PlaceBitmap(int bitmap, const fs::path& copy, std::string& error) {
  const std::string self = "/proc/self/fd/" + std::to_string(bitmap);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, copy.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  const Descriptor out(::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (out.get() < 0) {
    error = std::strerror(errno);
    return false;
  }
  char block[65536];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(bitmap, block, sizeof block, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::strerror(errno);
      return false;
    }
    if (n == 0) return true;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out.get(), block + done, size_t(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        error = w < 0 ? std::strerror(errno) : "write error";
        return false;
      }
      done += w;
    }
    at += n;
  }
}

std::string SignalName(int signal) {
  const char* description = ::sigdescr_np(signal);
  return "signal " + std::to_string(signal) + (description ? " (" + std::string(description) + ")" : "");
}

// The run folders of one worker, one for each file system its files go to, made when first
// needed and kept for the worker's next files (a new folder a file would cost the disk's journal
// a folder made and removed each time); removed when the worker is done, or on a signal.
class RunFolders {
 public:
  RunFolders() = default;
  RunFolders(const RunFolders&) = delete;
  RunFolders& operator=(const RunFolders&) = delete;
  ~RunFolders() {
    const std::lock_guard<std::mutex> hold(CleanupLock());
    for (const auto& [device, folder] : folders_) {
      std::error_code ec;
      fs::remove_all(folder.path, ec);
      KeepAfterSignal(folder.registration);
    }
  }
  std::optional<fs::path> For(const fs::path& outDir, std::string& error) {
    struct stat out {};
    if (::stat(outDir.c_str(), &out) != 0) {
      error = "cannot write to " + outDir.string() + ": " + std::strerror(errno);
      return std::nullopt;
    }
    const auto known = folders_.find(out.st_dev);
    if (known != folders_.end()) return known->second.path;
    Folder folder;
    const std::optional<fs::path> made = MakeRunFolder(outDir, folder.registration, error);
    if (!made) return std::nullopt;
    folder.path = *made;
    folders_.emplace(out.st_dev, folder);
    return made;
  }

 private:
  struct Folder {
    fs::path path;
    int registration = -1;
  };
  std::map<dev_t, Folder> folders_;
};

// The .QVL holds no colours: a bitmap whose colour table asks for a palette of its own gets it
// as a palette file beside the image file. One with the default table removes an old palette
// file of that name there, which would otherwise give the new picture the old picture's colours.
bool WritePaletteBeside(std::span<const uint8_t> header, const fs::path& file, std::string& error) {
  static constexpr OutputRules kPaletteOutput{".PAL", "a palette file", false, true};
  if (const std::optional<ScreenPalette> palette = PaletteOfBitmap(header))
    return SaveOutput(file, EncodePaletteFile(*palette), kPaletteOutput, error);
  ScreenPalette old;
  std::string reason;
  const std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(file, reason, kPaletteFileBytes);
  std::error_code ec;
  if (bytes && DecodePaletteFile(*bytes, old, reason) && !fs::remove(file, ec) && ec) {
    error = ec.message();
    return false;
  }
  return true;
}

// The bitmap's bytes through its descriptor, or nothing for one larger than `most`.
std::optional<std::vector<uint8_t>> ReadBitmap(int fd, size_t most) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size < 0 || uint64_t(st.st_size) > most) return std::nullopt;
  std::vector<uint8_t> bytes(size_t(st.st_size));
  size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got, off_t(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += size_t(n);
  }
  bytes.resize(got);
  return bytes;
}

std::string Hex(const Rgb& c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", c.r, c.g, c.b);
  return text;
}

// The converter shows bitmap index i as display colour DisplayColourOfBitmapIndex(i) whatever
// the table says; a table in another order (a quantiser's, sorted) shows the picture in other
// colours. Such a table is one whose used entries are far from the colour shown and much nearer
// another (a paint program's #FF0000 shown as #FF5555 is near enough): the warning names them.
// Nothing for the default tables and for a palette of the screen's levels, which NAME.PAL carries.
std::string ColourTableWarning(int fd, const std::string& bitmapName) {
  constexpr size_t kLargestLooked = 4u << 20;
  const std::optional<std::vector<uint8_t>> bytes = ReadBitmap(fd, kLargestLooked);
  if (!bytes || IsDefaultColourTable(*bytes) || PaletteOfBitmap(*bytes)) return {};
  IndexedImage image;
  std::string unread;
  if (!ReadConverterBitmap(*bytes, image, unread)) return {};
  std::array<bool, 16> used{};
  for (const uint8_t colour : image.pixels) used[DisplayColourOfBitmapIndex(colour & 15)] = true;
  const std::array<Rgb, 16> table = BitmapColourTable(*bytes);
  std::string named;
  int wrong = 0;
  for (uint8_t i = 0; i < 16; ++i) {
    if (!used[i]) continue;
    const int shown = DisplayColourOfBitmapIndex(i);
    const auto distance = [&](int c) {
      const long dr = long(table[i].r) - kDefaultPalette[c].r, dg = long(table[i].g) - kDefaultPalette[c].g,
                 db = long(table[i].b) - kDefaultPalette[c].b;
      return dr * dr + dg * dg + db * db;
    };
    long nearest = distance(0);
    for (int c = 1; c < 16; ++c) nearest = std::min(nearest, distance(c));
    constexpr long kFar = 64 * 64;
    if (distance(shown) <= kFar || distance(shown) <= 4 * nearest) continue;
    if (++wrong <= 4)
      named += (named.empty() ? "" : ", ") + Hex(table[i]) + " shows as colour " + std::to_string(shown) + " " +
               Hex(kDefaultPalette[shown]);
  }
  if (wrong == 0) return {};
  if (wrong > 4) named += " and " + std::to_string(wrong - 4) + " more";
  return "warning: its colour table is not in the converter's order, which reads the pixels' numbers alone: " +
         named + "; qvl prep " + bitmapName + " NEW.BMP maps the colours as they look";
}

MakeOutcome MakeOne(const MakeJob& job, const ToolboxHost& host, const std::string& adapter, int timeoutSeconds,
                    RunFolders& runs) {
  MakeOutcome outcome;
  const std::string shown = TerminalText(job.bitmap.string());
  const auto refuse = [&](const std::string& reason) {
    outcome.line = shown + ": refused: " + TerminalText(reason);
    return outcome;
  };
  if (!job.refusal.empty()) return refuse(job.refusal);
  std::string error;
  // The converter reads the bitmap itself; qvl needs only the header's sizes.
  std::vector<uint8_t> header;
  const Descriptor bitmap(OpenBitmap(job.bitmap, header, error));
  if (bitmap.get() < 0) {
    const std::string other = NameUnderAnotherCase(job.bitmap);
    return refuse("cannot read it: " + error + (other.empty() ? "" : " (there is " + other + ")"));
  }

  const std::string fileName = job.bitmap.filename().string();
  const std::string base = fileName.substr(0, fileName.size() - 4);
  const fs::path target = job.outDir / (Upper(base) + ".QVL");
  if (const std::string refusal = OutputRefusal(target, kImageFileOutput); !refusal.empty())
    return refuse("cannot write " + target.string() + ": " + refusal);

  const fs::path outDir = job.outDir.empty() ? fs::path(".") : job.outDir;
  const std::optional<fs::path> drive = runs.For(outDir, error);
  if (!drive) return refuse(error);
  // Emptied for the next file, whatever this one leaves in it.
  const struct Emptied {
    const fs::path& folder;
    ~Emptied() {
      std::error_code ec;
      for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ignored;
        fs::remove_all(it->path(), ignored);
      }
    }
  } emptied{*drive};
  if (!PlaceBitmap(bitmap.get(), *drive / fileName, error)) return refuse("cannot copy it: " + error);
  const ToolboxRun run = host.runProgram({host.converterPath, "--headless", "--adapter", adapter, "--drive",
                                          drive->string(), "--keys", "{Enter}{Esc}", "--", base},
                                         timeoutSeconds);
  if (!run.started) return refuse("cannot run the converter " + host.converterPath + ": " + run.error);
  if (run.timedOut) return refuse("the converter did not finish within " + std::to_string(timeoutSeconds) + " s");

  std::vector<fs::path> made;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(*drive, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > 4 && Upper(name.substr(name.size() - 4)) == ".QVL") made.push_back(entry.path());
  }
  if (made.size() == 1 && run.exitCode == 0) {
    const std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(made[0], error);
    if (!bytes) return refuse("cannot read the converter's file: " + error);
    ImageFile image;
    if (!ReadImageFile(*bytes, image, error))
      return refuse("the converter wrote a file that is not an image: " + error);
    if (!MoveToOutput(made[0], target, kImageFileOutput, error, &outcome.folder))
      return refuse("cannot write " + target.string() + ": " + error);
    outcome.made = true;
    outcome.line = shown + ": made " + TerminalText(target.string()) + ", " + std::to_string(image.width) + " x " +
                   std::to_string(image.height) + ", " + std::to_string(bytes->size()) + " bytes";
    const fs::path palette = job.outDir / (Upper(base) + ".PAL");
    if (!WritePaletteBeside(header, palette, error))
      outcome.line += "; cannot write " + TerminalText(palette.string()) + ": " + TerminalText(error);
    else if (PaletteOfBitmap(header))
      outcome.line += ", palette " + TerminalText(palette.string());
    if (const std::string warning = ColourTableWarning(bitmap.get(), job.bitmap.string()); !warning.empty())
      outcome.line += "\n" + shown + ": " + TerminalText(warning);
    return outcome;
  }
  if (run.signal != 0) return refuse("the converter was killed by " + SignalName(run.signal) + " and wrote no file");
  const std::string words = ConverterWords(run.out, run.err);
  const auto withFix = [&](const std::string& reason) {
    const std::string fix = LimitAndFix(reason, header, job.bitmap.string());
    return refuse(fix.empty() ? reason : reason + " (" + fix + ")");
  };
  if (!words.empty()) return withFix(WithErrorMeaning(words));
  const std::string box = PromptBoxRefusal(header);
  if (!box.empty()) return withFix(box);
  return refuse("the converter ended with exit status " + std::to_string(run.exitCode) + " and wrote no file");
}

// Each run holds a few descriptors at once (its pipes, the process's, the bitmap, the folders
// of its save): the jobs that fit in what the limit on open files leaves.
unsigned JobsTheDescriptorsAllow() {
  constexpr rlim_t kEachRun = 8, kKeptFree = 16;
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1;
  rlim_t open = 0;
  std::error_code ec;
  for (fs::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end; it.increment(ec)) ++open;
  if (ec || open == 0) open = 16;
  if (limit.rlim_cur == RLIM_INFINITY) return 1024;
  const rlim_t spare = limit.rlim_cur > open + kKeptFree ? limit.rlim_cur - open - kKeptFree : 0;
  return unsigned(std::max<rlim_t>(1, std::min<rlim_t>(1024, spare / kEachRun)));
}

// The bar on standard error: "[=====     ] 5/10".
void DrawProgress(std::FILE* err, size_t done, size_t total) {
  constexpr size_t kWidth = 30;
  const size_t filled = total ? done * kWidth / total : kWidth;
  std::fprintf(err, "\r[%s%s] %zu/%zu", std::string(filled, '=').c_str(), std::string(kWidth - filled, ' ').c_str(),
               done, total);
  std::fflush(err);
}

int RunMake(const CommandCall& call) {
  std::vector<std::string> files;
  std::string adapter = "vga";
  int timeoutSeconds = kDefaultTimeoutSeconds;
  std::optional<fs::path> outDir;
  unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
  const auto usage = [&](const std::string& why) { return BadUsage(call, why); };
  for (size_t i = 0; i < call.args.size(); ++i) {
    const std::string_view a = call.args[i];
    const bool hasValue = i + 1 < call.args.size();
    if (a == "-j" || a == "--jobs") {
      if (!hasValue) return usage(std::string(a) + " needs a number");
      const std::optional<long> n = ParseNumber(call.args[++i], 1, 1024);
      if (!n) return usage("-j takes a number from 1 to 1024, not '" + std::string(call.args[i]) + "'");
      jobs = unsigned(*n);
    } else if (a == "--adapter") {
      if (!hasValue) return usage("--adapter needs vga or ega");
      adapter = call.args[++i];
      if (adapter != "vga" && adapter != "ega") return usage("--adapter takes vga or ega, not '" + adapter + "'");
    } else if (a == "--timeout") {
      if (!hasValue) return usage("--timeout needs a number of seconds");
      const std::optional<long> n = ParseNumber(call.args[++i], 1, 86400);
      if (!n) return usage("--timeout takes 1 to 86400 seconds, not '" + std::string(call.args[i]) + "'");
      timeoutSeconds = int(*n);
    } else if (a == "--out") {
      if (!hasValue) return usage("--out needs a folder");
      outDir = fs::path(call.args[++i]);
      std::error_code ec;
      if (!fs::is_directory(*outDir, ec)) return usage("--out: no folder " + outDir->string());
    } else if (a.size() > 1 && a[0] == '-') {
      return usage("unknown option '" + std::string(a) + "'");
    } else {
      files.emplace_back(a);
    }
  }
  if (files.empty()) return usage("no bitmap named");
  if (call.host.converterPath.empty() || !fs::exists(call.host.converterPath)) {
    return FileFailed(call, "", "the converter is missing (looked for " + call.host.converterPath + ")");
  }

  // Before any thread starts, so that all of them leave a signal to the cleanup.
  const SignalGuard guard;
  std::vector<MakeJob> work;
  std::map<fs::path, std::string> targets;  // the .QVL each job would write, and whose it is
  for (const std::string& f : files) {
    MakeJob job{fs::path(f), outDir ? *outDir : fs::path(f).parent_path(), {}};
    const std::string name = job.bitmap.filename().string();
    if (!EndsWithBmp(name) || name.size() == 4) {
      job.refusal = "the converter takes only files named NAME.BMP";
    } else if (const std::string notDos = DosNameRefusal(job.bitmap, ".BMP"); !notDos.empty()) {
      job.refusal = notDos;
    } else {
      const fs::path target = job.outDir / (Upper(name.substr(0, name.size() - 4)) + ".QVL");
      const auto [it, fresh] = targets.emplace(fs::weakly_canonical(fs::absolute(target)), f);
      if (!fresh) job.refusal = "its .QVL would replace the one made from " + it->second;
    }
    work.push_back(job);
  }
  jobs = std::min(jobs, JobsTheDescriptorsAllow());

  std::vector<MakeOutcome> outcomes(work.size());
  std::vector<bool> finished(work.size(), false);
  std::atomic<size_t> next{0};
  std::mutex lock;
  size_t done = 0, printed = 0;
  const bool progress = call.host.errIsTerminal;
  const auto worker = [&] {
    RunFolders runs;
    for (size_t k; (k = next++) < work.size();) {
      MakeOutcome outcome = MakeOne(work[k], call.host, adapter, timeoutSeconds, runs);
      std::lock_guard<std::mutex> guard(lock);
      outcomes[k] = std::move(outcome);
      finished[k] = true;
      ++done;
      if (progress) std::fputs("\r\x1b[K", call.err);
      // Lines come out in the order the files were named.
      while (printed < work.size() && finished[printed]) {
        std::fprintf(call.out, "%s\n", outcomes[printed].line.c_str());
        ++printed;
      }
      std::fflush(call.out);
      if (progress) DrawProgress(call.err, done, work.size());
    }
  };
  // One worker runs on this thread: a program without threads (the page's) makes its files too.
  const size_t workers = std::min<size_t>(jobs, work.size());
  std::vector<std::thread> threads;
  if (workers == 1) worker();
  for (size_t t = 0; workers > 1 && t < workers; ++t) threads.emplace_back(worker);
  for (std::thread& t : threads) t.join();
  if (progress) std::fputs("\r\x1b[K", call.err);

  // The made files are on the disk already; their names are too once each folder is flushed.
  std::set<fs::path> folders;
  for (const MakeOutcome& o : outcomes)
    if (o.made && !o.folder.empty()) folders.insert(o.folder);
  for (const fs::path& folder : folders) FlushFolder(folder);
  size_t made = 0;
  for (const MakeOutcome& o : outcomes) made += o.made;
  std::fprintf(call.out, "qvl make: %zu of %zu made, %zu refused\n", made, work.size(), work.size() - made);
  return made == work.size() ? kExitOk : kExitFileFailed;
}

}  // namespace

extern const Command kMakeCommand = {"make", "bitmaps into image files, exactly as the converter makes them", kUsage,
                                     RunMake};
