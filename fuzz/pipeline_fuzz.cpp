// The whole headless program fed a bitmap's bytes: the header check, the layout, the preview,
// a make and a re-make, then the end. A bitmap the program can make must leave exactly the
// image file decoded here from the bitmap; any other leaves no image file; the run ends
// normally in either case, and the source bitmap is never changed (an empty one is taken for
// a missing one).
#include "fuzz/fuzz_target.h"
#include "host/terminal/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::Bytes bitmap(data, data + size);
  fuzz::EmptyFolders();
  fuzz::WriteFile(fuzz::Drive() / "P.BMP", bitmap);

  fuzz::ScriptedHost host;
  std::string error;
  FUZZ_CHECK(ParseKeyScript("{Enter}{Enter}{Esc}", host.script, error));
  // Both adapters: the EGA's 640x350 mode for bitmaps of odd length, the VGA's 640x480 mode
  // for the others.
  fuzz::FreshRun(host, size % 2 ? "ega" : "vga", "P");
  const int exitCode = fuzz::RunProgram();

  FUZZ_CHECK(exitCode == 0);
  if (bitmap.empty()) {
    // An empty file is the one the source's open makes for a missing name: the run removes it.
    FUZZ_CHECK(fuzz::Listing(fuzz::Drive()).empty());
    return 0;
  }
  FUZZ_CHECK(fuzz::ReadFile(fuzz::Drive() / "P.BMP") == bitmap);
  const std::optional<fuzz::Bytes> expected = fuzz::ExpectedImageFile(bitmap);
  const std::filesystem::path made = fuzz::Drive() / "P.QVL";
  if (expected) {
    FUZZ_CHECK(fuzz::Exists(made));
    FUZZ_CHECK(fuzz::ReadFile(made) == *expected);
  } else {
    FUZZ_CHECK(!fuzz::Exists(made));
  }
  FUZZ_CHECK(fuzz::Listing(fuzz::Drive()).size() == (expected ? 2u : 1u));
  FUZZ_CHECK(fuzz::Listing(fuzz::Outside()).empty());
  return 0;
}
