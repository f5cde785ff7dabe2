// qvl info (text and --json), qvl png and qvl basic on any file. The first 8 bytes choose: the
// file's name, basic's dialect, --screen and --at, and whether the rest is split into two files
// (a sprite and its --sprite mask, or two strips); the rest is the file. Each command either
// succeeds with well-formed output or refuses; info accepts what png and basic may read, the
// PNG has the picture's size, the program is printable ASCII with its lines numbered ascending
// where the dialect numbers them.
#include <cstdio>
#include <string>
#include <vector>

#include "formats/image_file.h"
#include "fuzz/fuzz_outputs.h"
#include "fuzz/fuzz_target.h"
#include "host/png/png_writer.h"
#include "toolbox/basic/dialects.h"
#include "toolbox/commands/dispatcher.h"

namespace {

// What one command wrote and its exit status.
struct Result {
  int status = -1;
  std::string out, err;
};

// A stream of memory that collects what a command writes.
class Capture {
 public:
  Capture() : file_(open_memstream(&buffer_, &size_)) { FUZZ_CHECK(file_ != nullptr); }
  ~Capture() {
    if (file_) std::fclose(file_);
    std::free(buffer_);
  }
  std::FILE* file() { return file_; }
  std::string Text() {
    std::fflush(file_);
    return std::string(buffer_, size_);
  }

 private:
  char* buffer_ = nullptr;
  size_t size_ = 0;
  std::FILE* file_;
};

const ToolboxHost& Host() {
  static const ToolboxHost host = [] {
    ToolboxHost h;
    h.encodeIndexedPng = [](int width, int height, const uint8_t* pixels, const Rgb* palette, int paletteSize,
                            std::vector<uint8_t>& png, std::string& error) {
      return EncodeIndexedPng(width, height, pixels, palette, paletteSize, png, error);
    };
    return h;
  }();
  return host;
}

Result Run(const std::vector<std::string>& words) {
  std::vector<std::string_view> args(words.begin(), words.end());
  Capture out, err;
  Result r;
  r.status = RunQvl(args, Host(), out.file(), err.file());
  r.out = out.Text();
  r.err = err.Text();
  FUZZ_CHECK(r.status == kExitOk || r.status == kExitFileFailed || r.status == kExitBadUsage);
  return r;
}

// Names of every kind: DOS names, one too long for DOS, UTF-8 and a byte that is not UTF-8.
const char* const kNames[] = {"PIC.QVL", "A1.QVL", "picture.qvl", "LONGNAME9.QVL", "\xC3\x89.QVL", "x\x9B.QVL",
                              "a\"b\\c.QVL", "S.QVL"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  const uint8_t flags = data[0];
  const std::string_view dialects[] = {"qbasic", "gwbasic", "pcbasic"};
  const std::string_view dialect = dialects[(flags & 3) % 3];
  const int screenChoice = flags >> 2 & 3;  // 0 and 3: none given
  const bool at = flags & 16;
  const std::string name = kNames[flags >> 5];
  const int x = (data[1] | data[2] << 8) % 700, y = (data[3] | data[4] << 8) % 520;
  const int split = data[5] % 3;  // 0 one file, 1 a sprite and its mask, 2 two strips
  const size_t firstBytes = split ? std::min(size - 8, size_t(data[6] | data[7] << 8)) : size - 8;

  fuzz::EmptyFolders();
  const std::filesystem::path file = fuzz::Drive() / name, second = fuzz::Drive() / "SECOND.QVL";
  const fuzz::Bytes first(data + 8, data + 8 + firstBytes), rest(data + 8 + firstBytes, data + size);
  fuzz::WriteFile(file, first);
  if (split) fuzz::WriteFile(second, rest);
  ImageFile image;
  std::string why;
  const bool isImage = ReadImageFile(first, image, why);

  const Result text = Run({"info", file.string()});
  FUZZ_CHECK(text.status == (isImage ? kExitOk : kExitFileFailed));
  FUZZ_CHECK(isImage ? text.err.empty() && !text.out.empty() : text.out.empty() && !text.err.empty());
  for (char c : text.out + text.err) FUZZ_CHECK(c == '\n' || (uint8_t(c) >= 0x20 && c != 0x7F));

  std::vector<std::string> info = {"info", "--json", file.string()};
  if (split) info.push_back(second.string());
  const Result json = Run(info);
  FUZZ_CHECK(fuzz::IsJson(json.out));
  FUZZ_CHECK((json.out.find("\"error\": ") == std::string::npos) == (json.status == kExitOk));
  if (!split) FUZZ_CHECK(json.status == (isImage ? kExitOk : kExitFileFailed));

  const std::filesystem::path png = fuzz::Drive() / "OUT.PNG";
  const Result picture = Run({"png", file.string(), png.string()});
  IndexedImage decoded;
  const bool decodes = isImage && DecodeGetPutArray(image.array(), decoded, why);
  FUZZ_CHECK(picture.status == (decodes ? kExitOk : kExitFileFailed));
  FUZZ_CHECK(fuzz::Exists(png) == decodes);
  if (decodes) FUZZ_CHECK(fuzz::IsPngOfSize(fuzz::ReadFile(png), image.width, image.height));

  std::vector<std::string> basic = {"basic", file.string()};
  if (split == 1) basic.insert(basic.end(), {"--sprite", second.string()});
  if (split == 2) basic.push_back(second.string());
  basic.insert(basic.end(), {"--dialect", std::string(dialect)});
  if (screenChoice == 1 || screenChoice == 2) basic.insert(basic.end(), {"--screen", screenChoice == 1 ? "9" : "12"});
  if (at) basic.insert(basic.end(), {"--at", std::to_string(x) + "," + std::to_string(y)});
  const Result program = Run(basic);
  if (program.status == kExitOk) {
    FUZZ_CHECK(program.err.empty());
    FUZZ_CHECK(fuzz::IsBasicProgram(program.out, DialectNamed(dialect)->lineNumbers));
  } else {
    FUZZ_CHECK(program.out.empty() && !program.err.empty());
  }
  if (!isImage && !split) FUZZ_CHECK(program.status != kExitOk);
  return 0;
}
