#include "toolbox/commands/frame_delays_file.h"

#include <filesystem>

#include "formats/frame_delays.h"
#include "formats/terminal_text.h"
#include "toolbox/cli/files.h"
#include "toolbox/cli/output_file.h"

namespace fs = std::filesystem;

namespace {

std::string Beside(const std::string& sheetFile, const std::string& extension) {
  return fs::path(sheetFile).replace_extension(extension).string();
}

// A delays file is a line or two a frame: far below this.
constexpr uint64_t kLargestDelaysFile = 16 * kMostFrameDelays;

}  // namespace

std::string DelaysFileBeside(const std::string& sheetFile) { return Beside(sheetFile, kFrameDelaysExtension); }

bool WriteDelaysBeside(const std::string& sheetFile, std::span<const uint16_t> delays, bool force, std::FILE* out,
                       std::string& reason) {
  const std::string file = DelaysFileBeside(sheetFile);
  const std::string text = WriteFrameDelays(delays);
  const std::vector<uint8_t> bytes(text.begin(), text.end());
  if (!SaveOutput(file, bytes, OutputRules{kFrameDelaysExtension, "a file of frame delays", force}, reason)) {
    reason = file + ": " + reason;
    return false;
  }
  std::fprintf(out, "%s: the delays of the %zu frames in hundredths of a second, which qvl basic plays\n",
               TerminalText(file).c_str(), delays.size());
  return true;
}

bool FindDelays(const std::string& sheetFile, std::optional<std::vector<uint16_t>>& delays, std::string& file,
                std::string& reason) {
  delays.reset();
  file.clear();
  std::string lower = kFrameDelaysExtension;
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  for (const std::string& extension : {std::string(kFrameDelaysExtension), lower}) {
    std::error_code ec;
    if (fs::exists(Beside(sheetFile, extension), ec)) {
      file = Beside(sheetFile, extension);
      break;
    }
  }
  if (file.empty()) return true;
  const std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(file, reason, kLargestDelaysFile);
  if (!bytes) return false;
  std::vector<uint16_t> read;
  if (!ReadFrameDelays(*bytes, read, reason)) return false;
  delays = std::move(read);
  return true;
}

bool RemoveStaleDelays(const std::string& sheetFile, std::string& file, std::string& reason) {
  std::optional<std::vector<uint16_t>> delays;
  std::string unread;
  if (!FindDelays(sheetFile, delays, file, unread) || !delays) return true;
  std::error_code ec;
  if (!fs::remove(file, ec) && ec) {
    reason = "cannot remove the delays of an earlier animation there: " + ec.message();
    return false;
  }
  return true;
}
