#include "host/terminal/key_script.h"

#include <cctype>
#include <cstdio>

#include "formats/cp437.h"
#include "host/terminal/pc_keys.h"

namespace {

struct NamedKey {
  const char* name;
  KeyEvent key;
};

constexpr NamedKey kNamedKeys[] = {
    {"Enter", {KeyKind::Key, 0x0D, kScanEnter}},
    {"Esc", {KeyKind::Key, 0x1B, kScanEsc}},
    {"Backspace", {KeyKind::Key, 0x08, kScanBackspace}},
    {"Tab", {KeyKind::Key, 0x09, kScanTab}},
    {"Space", {KeyKind::Key, 0x20, kScanSpace}},
    {"Up", {KeyKind::Key, 0, kScanUp}},
    {"Down", {KeyKind::Key, 0, kScanDown}},
    {"Left", {KeyKind::Key, 0, kScanLeft}},
    {"Right", {KeyKind::Key, 0, kScanRight}},
    {"Home", {KeyKind::Key, 0, kScanHome}},
    {"End", {KeyKind::Key, 0, kScanEnd}},
    {"PgUp", {KeyKind::Key, 0, kScanPageUp}},
    {"PgDn", {KeyKind::Key, 0, kScanPageDown}},
    {"Ins", {KeyKind::Key, 0, kScanInsert}},
    {"Del", {KeyKind::Key, 0, kScanDelete}},
    {"F1", {KeyKind::Key, 0, kScanF1}},
    {"F2", {KeyKind::Key, 0, kScanF1 + 1}},
    {"F3", {KeyKind::Key, 0, kScanF1 + 2}},
    {"F4", {KeyKind::Key, 0, kScanF1 + 3}},
    {"F5", {KeyKind::Key, 0, kScanF1 + 4}},
    {"F6", {KeyKind::Key, 0, kScanF1 + 5}},
    {"F7", {KeyKind::Key, 0, kScanF1 + 6}},
    {"F8", {KeyKind::Key, 0, kScanF1 + 7}},
    {"F9", {KeyKind::Key, 0, kScanF1 + 8}},
    {"F10", {KeyKind::Key, 0, kScanF1 + 9}},
    {"F11", {KeyKind::Key, 0, kScanF11}},
    {"F12", {KeyKind::Key, 0, kScanF12}},
    {"Shift", {KeyKind::Shift, 0, 0}},
    {"CtrlBreak", {KeyKind::CtrlBreak, 0, 0}},
};

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i]))) return false;
  return true;
}

}  // namespace

bool ParseKeyScript(std::string_view text, std::vector<KeyEvent>& keys, std::string& error) {
  keys.clear();
  size_t pos = 0;
  while (pos < text.size()) {
    const char c = text[pos];
    if (c == '{') {
      if (pos + 1 < text.size() && text[pos + 1] == '{') {
        keys.push_back(CharacterKey('{'));
        pos += 2;
        continue;
      }
      const size_t close = text.find('}', pos + 1);
      if (close == std::string_view::npos) {
        error = "the key script has a { that is never closed (write {{ for a brace): " +
                std::string(text.substr(pos));
        return false;
      }
      const std::string_view name = text.substr(pos + 1, close - pos - 1);
      const NamedKey* found = nullptr;
      for (const NamedKey& k : kNamedKeys)
        if (SameName(name, k.name)) found = &k;
      if (!found) {
        error = "unknown key name {" + std::string(name) + "} in the key script; known names: " +
                KeyNamesText();
        return false;
      }
      keys.push_back(found->key);
      pos = close + 1;
      continue;
    }
    if (c == '\n' || c == '\r') {
      keys.push_back(CharacterKey(0x0D));
      ++pos;
      continue;
    }
    char32_t codePoint = 0;
    const size_t length = DecodeUtf8(text, pos, codePoint);
    if (length == 0) {  // not UTF-8: the byte is taken as a PC character
      keys.push_back(CharacterKey(uint8_t(c)));
      ++pos;
      continue;
    }
    const auto character = Cp437FromUnicode(codePoint);
    if (!character) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", unsigned(codePoint));
      error = std::string("the key script has a character the PC cannot type: ") + code;
      return false;
    }
    keys.push_back(CharacterKey(*character));
    pos += length;
  }
  return true;
}

std::string KeyNamesText() {
  std::string text;
  for (const NamedKey& k : kNamedKeys) {
    if (!text.empty()) text += ' ';
    text += '{';
    text += k.name;
    text += '}';
  }
  return text;
}
