#include "fuzz/fuzz_outputs.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_target.h"
#include "host/png/png_writer.h"
#include "toolbox/commands/dispatcher.h"

namespace fuzz {

namespace {

// A recursive-descent reader of RFC 8259's grammar over `text`, from `at`.
class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  bool Whole() {
    if (!Value(0)) return false;
    Space();
    return at_ == text_.size();
  }

 private:
  static constexpr int kDeepest = 64;

  int Peek() const { return at_ < text_.size() ? uint8_t(text_[at_]) : -1; }
  bool Take(char c) {
    if (Peek() != uint8_t(c)) return false;
    ++at_;
    return true;
  }
  void Space() {
    while (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r') ++at_;
  }
  bool Word(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }
  bool Digits() {
    const size_t from = at_;
    while (Peek() >= '0' && Peek() <= '9') ++at_;
    return at_ > from;
  }
  bool Number() {
    Take('-');
    if (!Take('0') && !Digits()) return false;
    if (Take('.') && !Digits()) return false;
    if ((Take('e') || Take('E')) && (Take('+') || Take('-'), !Digits())) return false;
    return true;
  }
  // One UTF-8 character of a string's body: no overlong form, surrogate or code above U+10FFFF.
  bool Character() {
    const int lead = Peek();
    int follow = 0;
    int low = 0x80, high = 0xBF;
    if (lead < 0x20) return false;
    if (lead < 0x80) {
      ++at_;
      return true;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
      follow = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      follow = 2;
      low = lead == 0xE0 ? 0xA0 : 0x80;
      high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      follow = 3;
      low = lead == 0xF0 ? 0x90 : 0x80;
      high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
      return false;
    }
    ++at_;
    for (int i = 0; i < follow; ++i, low = 0x80, high = 0xBF) {
      const int c = Peek();
      if (c < low || c > high) return false;
      ++at_;
    }
    return true;
  }
  bool String() {
    if (!Take('"')) return false;
    while (!Take('"')) {
      if (Take('\\')) {
        if (Take('u')) {
          for (int i = 0; i < 4; ++i) {
            const int c = Peek();
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
            ++at_;
          }
        } else if (!(Take('"') || Take('\\') || Take('/') || Take('b') || Take('f') || Take('n') || Take('r') ||
                     Take('t'))) {
          return false;
        }
      } else if (!Character()) {
        return false;
      }
    }
    return true;
  }
  bool Value(int depth) {
    if (depth > kDeepest) return false;
    Space();
    if (Peek() == '"') return String();
    if (Take('[')) {
      Space();
      if (Take(']')) return true;
      do {
        if (!Value(depth + 1)) return false;
        Space();
      } while (Take(','));
      return Take(']');
    }
    if (Take('{')) {
      Space();
      if (Take('}')) return true;
      do {
        Space();
        if (!String()) return false;
        Space();
        if (!Take(':') || !Value(depth + 1)) return false;
        Space();
      } while (Take(','));
      return Take('}');
    }
    if (Word("true") || Word("false") || Word("null")) return true;
    return Number();
  }

  std::string_view text_;
  size_t at_ = 0;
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

uint32_t BigEndian32(std::span<const uint8_t> b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

}  // namespace

QvlResult RunQvl(const std::vector<std::string>& words) {
  std::vector<std::string_view> args(words.begin(), words.end());
  Capture out, err;
  QvlResult r;
  r.status = ::RunQvl(args, Host(), out.file(), err.file());
  r.out = out.Text();
  r.err = err.Text();
  FUZZ_CHECK(r.status == kExitOk || r.status == kExitFileFailed || r.status == kExitBadUsage);
  FUZZ_CHECK(IsTerminalText(r.err));
  return r;
}

bool IsJson(std::string_view text) { return JsonReader(text).Whole(); }

bool IsBasicProgram(std::string_view text, bool lineNumbers) {
  if (text.empty()) return false;
  long before = -1;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find("\r\n", at);
    if (end == std::string_view::npos) return false;
    const std::string_view line = text.substr(at, end - at);
    for (char c : line)
      if (c < 0x20 || c > 0x7E) return false;
    if (lineNumbers) {
      size_t digits = 0;
      while (digits < line.size() && digits < 6 && line[digits] >= '0' && line[digits] <= '9') ++digits;
      if (digits == 0 || digits == 6 || digits == line.size() || line[digits] != ' ') return false;
      const long number = std::stol(std::string(line.substr(0, digits)));
      // The interpreters number lines 0 to 65529.
      if (number <= before || number > 65529) return false;
      before = number;
    }
    at = end + 2;
  }
  return true;
}

bool IsTerminalText(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == '\n' || (uint8_t(c) >= 0x20 && c != 0x7F); });
}

bool PngSize(std::span<const uint8_t> png, uint32_t& width, uint32_t& height) {
  static constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (png.size() < 8 + 25 + 12 || !std::equal(std::begin(kSignature), std::end(kSignature), png.begin())) return false;
  if (BigEndian32(png, 8) != 13 || std::string_view(reinterpret_cast<const char*>(&png[12]), 4) != "IHDR") return false;
  width = BigEndian32(png, 16), height = BigEndian32(png, 20);
  const size_t last = png.size() - 12;
  return BigEndian32(png, last) == 0 && std::string_view(reinterpret_cast<const char*>(&png[last + 4]), 4) == "IEND";
}

}  // namespace fuzz
