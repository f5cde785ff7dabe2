// The program driven by a fuzzed key script from its start without a name: the syntax screen's
// name prompt takes whatever the script types, and the rest of the script drives the command
// loop. The drive holds two bitmaps (one in a folder); whatever was typed, the run ends
// normally, with an error report or when the script runs out, changes no bitmap, leaves at
// most their two image files (each exactly the make of its bitmap) and touches nothing outside.
#include <algorithm>

#include "fuzz/fuzz_target.h"
#include "host/terminal/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzz::Bytes first = fuzz::PatternBitmap(24, 10), second = fuzz::PatternBitmap(9, 170);
  fuzz::ScriptedHost host;
  std::string error;
  if (!ParseKeyScript(std::string_view(reinterpret_cast<const char*>(data), size), host.script, error)) return 0;
  fuzz::EmptyFolders();
  fuzz::WriteFile(fuzz::Drive() / "P.BMP", first);
  std::filesystem::create_directory(fuzz::Drive() / "SUB");
  fuzz::WriteFile(fuzz::Drive() / "SUB" / "Q.BMP", second);

  fuzz::FreshRun(host, size % 2 ? "ega" : "vga", "");  // both adapters, by the script's length
  const int exitCode = fuzz::RunProgram();

  FUZZ_CHECK(exitCode == 0 || exitCode == 3 || exitCode == 255);
  FUZZ_CHECK(fuzz::ReadFile(fuzz::Drive() / "P.BMP") == first);
  FUZZ_CHECK(fuzz::ReadFile(fuzz::Drive() / "SUB" / "Q.BMP") == second);
  FUZZ_CHECK(fuzz::Listing(fuzz::Outside()).empty());
  const std::vector<std::string> allowed = {"P.BMP", "P.QVL", "SUB", "SUB/Q.BMP", "SUB/Q.QVL"};
  for (const std::string& name : fuzz::Listing(fuzz::Drive()))
    FUZZ_CHECK(std::find(allowed.begin(), allowed.end(), name) != allowed.end());
  if (fuzz::Exists(fuzz::Drive() / "P.QVL"))
    FUZZ_CHECK(fuzz::ReadFile(fuzz::Drive() / "P.QVL") == *fuzz::ExpectedImageFile(first));
  if (fuzz::Exists(fuzz::Drive() / "SUB" / "Q.QVL"))
    FUZZ_CHECK(fuzz::ReadFile(fuzz::Drive() / "SUB" / "Q.QVL") == *fuzz::ExpectedImageFile(second));
  return 0;
}
