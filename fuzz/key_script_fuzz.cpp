// The key-script parser fed any bytes. A script it accepts is written back as a script here,
// each key by its {Name} or as its character in UTF-8, and must parse into the same keys: the
// names, the brace, the line ends and the PC characters all come back as they went in.
#include <map>
#include <string>
#include <tuple>

#include "formats/cp437.h"
#include "fuzz/fuzz_target.h"
#include "host/terminal/key_script.h"
#include "host/terminal/pc_keys.h"

namespace {

using KeyTuple = std::tuple<int, int, int>;
KeyTuple Tuple(const KeyEvent& k) { return {int(k.kind), k.character, k.scanCode}; }

// Each {Name} of the usage text and the key it stands for.
const std::map<KeyTuple, std::string>& NamedKeys() {
  static const std::map<KeyTuple, std::string> names = [] {
    std::map<KeyTuple, std::string> m;
    const std::string text = KeyNamesText();
    size_t pos = 0;
    while ((pos = text.find('{', pos)) != std::string::npos) {
      const size_t close = text.find('}', pos);
      const std::string name = text.substr(pos, close - pos + 1);
      std::vector<KeyEvent> keys;
      std::string error;
      FUZZ_CHECK(ParseKeyScript(name, keys, error) && keys.size() == 1);
      m.emplace(Tuple(keys[0]), name);
      pos = close;
    }
    return m;
  }();
  return names;
}

std::string WriteScript(const std::vector<KeyEvent>& keys) {
  std::string text;
  for (const KeyEvent& k : keys) {
    const auto named = NamedKeys().find(Tuple(k));
    if (named != NamedKeys().end()) {
      text += named->second;
    } else if (k.character == '{') {
      text += "{{";
    } else if (k.character == 0x0D) {
      text += '\n';
    } else {
      // Every other key a script makes is the key of a PC character.
      FUZZ_CHECK(k.kind == KeyKind::Key && Tuple(k) == Tuple(CharacterKey(k.character)));
      AppendUtf8(text, UnicodeFromCp437(k.character));
    }
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<KeyEvent> keys;
  std::string error;
  if (!ParseKeyScript(text, keys, error)) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  FUZZ_CHECK(keys.size() <= size);  // no key without a byte of its own

  std::vector<KeyEvent> again;
  const std::string written = WriteScript(keys);
  FUZZ_CHECK(ParseKeyScript(written, again, error));
  FUZZ_CHECK(again.size() == keys.size());
  for (size_t i = 0; i < keys.size(); ++i) FUZZ_CHECK(Tuple(again[i]) == Tuple(keys[i]));
  return 0;
}
