// qvl make: bitmaps made into image files by the converter itself, each run headless on the
// emulated PC in a private drive folder with Enter pressed, then Esc; the file it writes is
// moved into place (an existing one replaced only then), and a refusal is reported with the
// converter's own words.
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "formats/converter_bitmap.h"
#include "formats/image_file.h"
#include "toolbox/commands/commands.h"
#include "toolbox/cli/files.h"

namespace fs = std::filesystem;

const char kMakeUsage[] =
    "usage: qvl make BMP... [-j N] [--adapter vga|ega] [--out DIR]\n"
    "Makes each 16-colour bitmap NAME.BMP into NAME.QVL exactly as quorvel does when Enter is\n"
    "pressed: the converter runs headless, one run per file, nothing shown.\n"
    "  -j N               files made at the same time (default: the number of cores)\n"
    "  --adapter vga|ega  the emulated PC's display adapter (default vga; the bytes are the same)\n"
    "  --out DIR          where the .QVL files go (default: beside each bitmap)\n"
    "One line per file (its size, or the converter's reason for refusing it), then a summary.\n"
    "An existing .QVL is replaced only when the new one is complete.\n"
    "Exit status 0 when every file was made, 1 otherwise, 2 for bad usage.\n";

namespace {

constexpr int kConverterTimeoutSeconds = 120;
constexpr uint64_t kBitmapHeaderBytes = 54;  // the file header and the information header

struct MakeJob {
  fs::path bitmap;
  fs::path outDir;
  std::string refusal;  // set before the run: the file is not given to the converter
};

struct MakeOutcome {
  bool made = false;
  std::string line;
};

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
  const std::string_view meaning = BasicErrorMeaning(number);
  if (meaning.empty()) return words;
  return words + " (error " + std::to_string(number) + ": " + std::string(meaning) + ")";
}

// The refusals the converter shows only in its prompt box, which it draws and does not print:
// for a bitmap that passed its header checks, the size rules of its make.
std::string PromptBoxRefusal(const std::vector<uint8_t>& bitmap) {
  const auto field = [&](size_t at) {
    const uint8_t lo = at < bitmap.size() ? bitmap[at] : 0, hi = at + 1 < bitmap.size() ? bitmap[at + 1] : 0;
    return int16_t(lo | hi << 8);
  };
  const int16_t width = field(18), height = field(22);
  const int r = width % 8;
  const int padded = r <= 0 ? width : width - r + 8;
  const long bytes = long(padded / 8) * height * 4 + 4;
  if (width < 1 || height < 1) return "NO IMAGE DRAWN TO MAKE";
  if (width > kConverterWidestViewable) return "IMAGE IS TOO WIDE TO VIEW";
  if (bytes > kConverterLargestArray) return "IMAGE IS TOO LARGE FOR ONE FILE";
  return {};
}

// A private, empty folder for one run of the converter.
std::optional<fs::path> MakeRunFolder(std::string& error) {
  static std::atomic<unsigned> counter{0};
  std::error_code ec;
  const fs::path base = fs::temp_directory_path(ec);
  if (ec) {
    error = "no temporary folder: " + ec.message();
    return std::nullopt;
  }
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const fs::path folder = TemporaryBeside(base / ("qvl-make-" + std::to_string(counter++)));
    if (fs::create_directory(folder, ec)) return folder;
  }
  error = "cannot make a temporary folder in " + base.string();
  return std::nullopt;
}

MakeOutcome MakeOne(const MakeJob& job, const ToolboxHost& host, const std::string& adapter) {
  MakeOutcome outcome;
  const std::string shown = Printable(job.bitmap.string());
  const auto refuse = [&](const std::string& reason) {
    outcome.line = shown + ": refused: " + Printable(reason);
    return outcome;
  };
  if (!job.refusal.empty()) return refuse(job.refusal);
  std::string error;
  // The converter reads the bitmap itself; qvl needs only the header's sizes.
  const std::optional<std::vector<uint8_t>> header = ReadFileStart(job.bitmap, kBitmapHeaderBytes, error);
  if (!header) return refuse("cannot read it: " + error);

  const std::optional<fs::path> folder = MakeRunFolder(error);
  if (!folder) return refuse(error);
  struct Cleanup {
    fs::path folder;
    ~Cleanup() {
      std::error_code ec;
      fs::remove_all(folder, ec);
    }
  } cleanup{*folder};

  const std::string fileName = job.bitmap.filename().string();
  std::error_code copied;
  fs::copy_file(job.bitmap, *folder / fileName, copied);
  if (copied) return refuse("cannot copy it: " + copied.message());
  const std::string base = fileName.substr(0, fileName.size() - 4);
  const ToolboxRun run = host.runProgram({host.converterPath, "--headless", "--adapter", adapter, "--drive",
                                          folder->string(), "--keys", "{Enter}{Esc}", "--", base},
                                         kConverterTimeoutSeconds);
  if (!run.started) return refuse("cannot run the converter " + host.converterPath + ": " + run.error);
  if (run.timedOut) return refuse("the converter did not finish within " + std::to_string(kConverterTimeoutSeconds) + " s");

  std::vector<fs::path> made;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(*folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > 4 && Upper(name.substr(name.size() - 4)) == ".QVL") made.push_back(entry.path());
  }
  if (made.size() == 1 && run.exitCode == 0) {
    const std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(made[0], error);
    if (!bytes) return refuse("cannot read the converter's file: " + error);
    ImageFile image;
    if (!ReadImageFile(*bytes, image, error)) return refuse("the converter wrote a file that is not an image: " + error);
    const fs::path target = job.outDir / made[0].filename();
    if (!ReplaceFile(target, *bytes, error)) return refuse("cannot write " + target.string() + ": " + error);
    outcome.made = true;
    outcome.line = shown + ": made " + Printable(target.string()) + ", " + std::to_string(image.width) + " x " +
                   std::to_string(image.height) + ", " + std::to_string(bytes->size()) + " bytes";
    return outcome;
  }
  const std::string words = ConverterWords(run.out, run.err);
  if (!words.empty()) return refuse(WithErrorMeaning(words));
  const std::string box = PromptBoxRefusal(*header);
  if (!box.empty()) return refuse(box);
  return refuse("the converter ended with exit status " + std::to_string(run.exitCode) + " and wrote no file");
}

// The bar on standard error: "[=====     ] 5/10".
void DrawProgress(std::FILE* err, size_t done, size_t total) {
  constexpr size_t kWidth = 30;
  const size_t filled = total ? done * kWidth / total : kWidth;
  std::fprintf(err, "\r[%s%s] %zu/%zu", std::string(filled, '=').c_str(), std::string(kWidth - filled, ' ').c_str(),
               done, total);
  std::fflush(err);
}

}  // namespace

int RunMake(const QvlCall& call) {
  std::vector<std::string> files;
  std::string adapter = "vga";
  std::optional<fs::path> outDir;
  unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
  const auto usage = [&](const std::string& why) {
    std::fprintf(call.err, "qvl make: %s\n\n%s", Printable(why).c_str(), kMakeUsage);
    return kQvlBadUsage;
  };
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
    std::fprintf(call.err, "qvl make: the converter is missing (looked for %s)\n",
                 Printable(call.host.converterPath).c_str());
    return kQvlFileFailed;
  }

  std::vector<MakeJob> work;
  std::map<fs::path, std::string> targets;  // the .QVL each job would write, and whose it is
  for (const std::string& f : files) {
    MakeJob job{fs::path(f), outDir ? *outDir : fs::path(f).parent_path(), {}};
    const std::string name = job.bitmap.filename().string();
    if (!EndsWithBmp(name) || name.size() == 4) {
      job.refusal = "the converter takes only files named NAME.BMP";
    } else {
      const fs::path target = job.outDir / (Upper(name.substr(0, name.size() - 4)) + ".QVL");
      const auto [it, fresh] = targets.emplace(fs::weakly_canonical(fs::absolute(target)), f);
      if (!fresh) job.refusal = "its .QVL would replace the one made from " + it->second;
    }
    work.push_back(job);
  }

  std::vector<MakeOutcome> outcomes(work.size());
  std::vector<bool> finished(work.size(), false);
  std::atomic<size_t> next{0};
  std::mutex lock;
  size_t done = 0, printed = 0;
  const bool progress = call.host.errIsTerminal;
  const auto worker = [&] {
    for (size_t k; (k = next++) < work.size();) {
      MakeOutcome outcome = MakeOne(work[k], call.host, adapter);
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
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < std::min<size_t>(jobs, work.size()); ++t) threads.emplace_back(worker);
  for (std::thread& t : threads) t.join();
  if (progress) std::fputs("\r\x1b[K", call.err);

  size_t made = 0;
  for (const MakeOutcome& o : outcomes) made += o.made;
  std::fprintf(call.out, "qvl make: %zu of %zu made, %zu refused\n", made, work.size(), work.size() - made);
  return made == work.size() ? kQvlOk : kQvlFileFailed;
}
