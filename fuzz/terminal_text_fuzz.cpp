// Text from outside made harmless for a terminal, fed any bytes: what comes out is well-formed
// UTF-8 (checked here by the byte ranges of RFC 3629, not by the decoder the program uses)
// without a C0 control, DEL or C1 control, and plain printable ASCII comes out as it went in.
// The PC's characters likewise, with the line end the caller keeps as its only control.
#include "fuzz/fuzz_target.h"
#include "formats/terminal_text.h"

namespace {

// Each character of well-formed UTF-8, or false at the first ill-formed byte.
template <typename Visit>
bool EachCharacter(std::string_view text, Visit visit) {
  const auto at = [&](size_t i) { return i < text.size() ? uint8_t(text[i]) : uint8_t(0); };
  const auto in = [](uint8_t b, uint8_t lo, uint8_t hi) { return b >= lo && b <= hi; };
  for (size_t i = 0; i < text.size();) {
    const uint8_t b0 = at(i), b1 = at(i + 1), b2 = at(i + 2), b3 = at(i + 3);
    size_t length = 0;
    if (b0 <= 0x7F) length = 1;
    else if (in(b0, 0xC2, 0xDF) && in(b1, 0x80, 0xBF)) length = 2;
    else if (b0 == 0xE0 && in(b1, 0xA0, 0xBF) && in(b2, 0x80, 0xBF)) length = 3;
    else if ((in(b0, 0xE1, 0xEC) || in(b0, 0xEE, 0xEF)) && in(b1, 0x80, 0xBF) && in(b2, 0x80, 0xBF)) length = 3;
    else if (b0 == 0xED && in(b1, 0x80, 0x9F) && in(b2, 0x80, 0xBF)) length = 3;
    else if (b0 == 0xF0 && in(b1, 0x90, 0xBF) && in(b2, 0x80, 0xBF) && in(b3, 0x80, 0xBF)) length = 4;
    else if (in(b0, 0xF1, 0xF3) && in(b1, 0x80, 0xBF) && in(b2, 0x80, 0xBF) && in(b3, 0x80, 0xBF)) length = 4;
    else if (b0 == 0xF4 && in(b1, 0x80, 0x8F) && in(b2, 0x80, 0xBF) && in(b3, 0x80, 0xBF)) length = 4;
    if (length == 0 || i + length > text.size()) return false;
    visit(text.substr(i, length));
    i += length;
  }
  return true;
}

// No control reaches the terminal but those in `kept`: C0, DEL, and C1 (C2 80 to C2 9F).
bool Harmless(std::string_view text, std::string_view kept) {
  bool harmless = true;
  const bool wellFormed = EachCharacter(text, [&](std::string_view c) {
    const uint8_t b0 = uint8_t(c[0]);
    if (c.size() == 1 && (b0 < 0x20 || b0 == 0x7F) && kept.find(c[0]) == std::string_view::npos) harmless = false;
    if (c.size() == 2 && b0 == 0xC2 && uint8_t(c[1]) < 0xA0) harmless = false;
  });
  return wellFormed && harmless;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  FUZZ_CHECK(Harmless(TerminalText(text), {}));
  FUZZ_CHECK(Harmless(TerminalTextFromPc(text, "\n"), "\n"));
  bool printable = true;
  for (const char c : text) printable = printable && c >= 0x20 && c < 0x7F;
  if (printable) FUZZ_CHECK(TerminalText(text) == text);
  return 0;
}
