#include "formats/terminal_text.h"

#include <cstdint>

#include "formats/cp437.h"

namespace {

constexpr uint8_t kDelete = 0x7F;
constexpr char32_t kFirstAfterC1 = 0xA0;

bool Control(uint8_t byte) { return byte < 0x20 || byte == kDelete; }

void AppendEscape(std::string& out, uint8_t byte) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out += "\\x";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 0x0F];
}

}  // namespace

std::string TerminalText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const uint8_t byte = uint8_t(text[i]);
    if (Control(byte)) {
      AppendEscape(out, byte);
      ++i;
      continue;
    }
    char32_t c = 0;
    const size_t length = DecodeUtf8(text, i, c);
    if (length == 0 || (byte >= 0x80 && c < kFirstAfterC1)) {
      AppendEscape(out, byte);  // a C1 control, or not UTF-8: each byte on its own
      ++i;
      continue;
    }
    out.append(text.substr(i, length));
    i += length;
  }
  return out;
}

std::string TerminalTextFromPc(std::string_view pcText, std::string_view kept) {
  std::string out;
  out.reserve(pcText.size());
  for (const char ch : pcText) {
    const uint8_t byte = uint8_t(ch);
    if (Control(byte) && kept.find(ch) == std::string_view::npos) {
      AppendEscape(out, byte);
    } else {
      AppendUtf8(out, UnicodeFromCp437(byte));
    }
  }
  return out;
}
