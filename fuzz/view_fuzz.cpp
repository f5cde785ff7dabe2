// The V path fed any image file: the drive holds a small bitmap and the fuzzed bytes as its
// image file; the run views the file (V), makes it afresh (Enter) and ends (Esc). What the view
// must do is worked out here from the file's bytes: a damaged file (shorter than its header,
// not starting with FDh, or with less data than its Length) is error 54; a picture that cannot
// be put where the view puts it (empty, off the screen, more than its array holds) is error 5;
// otherwise the screen shows the file's pixels, and the make then writes the bitmap's file.
#include "fuzz/fuzz_target.h"
#include "host/terminal/key_script.h"
#include "services/pc/adapter.h"
#include "services/pc/video_bios.h"

namespace {

constexpr int kWidth = 20, kHeight = 12;  // the bitmap: its preview stands at y 140
constexpr int kImageTop = 140;

uint32_t Le16(const fuzz::Bytes& b, size_t at) { return uint32_t(b[at] | b[at + 1] << 8); }

// What the view must find in the file.
struct View {
  bool loads = false;  // signature and length good: else error 54
  bool puts = false;   // the picture fits: else error 5
  int x = 0;
  uint32_t width = 0, height = 0, length = 0;
};

View ViewOf(const fuzz::Bytes& file, int screenHeight) {
  View v;
  if (file.size() < 7 || file[0] != 0xFD) return v;
  v.length = Le16(file, 5);
  if (file.size() - 7 < v.length) return v;
  v.loads = true;
  v.width = v.length >= 2 ? Le16(file, 7) : 0;
  v.height = v.length >= 4 ? Le16(file, 9) : 0;
  // The view's array holds Length / 2 + 1 words; the picture goes at x 328, or further left
  // so that its right edge is at x 639 when it would pass that.
  const uint64_t holds = 2 * uint64_t(v.length / 2 + 1);
  const uint64_t needs = 4 + 4 * uint64_t(v.height) * ((v.width + 7) / 8);
  v.x = 328 + int(v.width) > 639 ? 639 - int(v.width) : 328;
  v.puts = v.width > 0 && v.height > 0 && v.x >= 0 && kImageTop + v.height <= uint32_t(screenHeight) &&
           needs <= holds;
  return v;
}

// The colour of picture pixel (x, y) as the file gives it; array bytes past Length are 0.
uint8_t FileColour(const fuzz::Bytes& file, const View& v, uint32_t x, uint32_t y) {
  const uint32_t rowBytes = (v.width + 7) / 8;
  uint8_t colour = 0;
  for (uint32_t plane = 0; plane < 4; ++plane) {
    const uint32_t at = 4 + (4 * y + plane) * rowBytes + x / 8;
    const uint8_t byte = at < v.length ? file[7 + at] : 0;
    colour |= uint8_t((byte >> (7 - x % 8) & 1) << plane);
  }
  return colour;
}

// Drawn over the picture before the screen is looked at: the information box and the prompt
// box.
bool Covered(int x, int y, int promptTop) {
  return (x >= 154 && x <= 320 && y >= 200 && y <= 285) ||
         (x >= 96 && x <= 410 && y >= promptTop && y <= promptTop + 41);
}

// The host that keeps the screen as it is at the second wait for a key: after the view.
struct ViewHost : fuzz::ScriptedHost {
  int waits = 0;
  std::vector<uint8_t> shown;  // colour numbers, 640 a line
  void WaitBegins() override {
    if (++waits != 2) return;
    shown.resize(640 * 480);
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) shown[size_t(y) * 640 + size_t(x)] = PixelColour(x, y);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzz::Bytes bitmap = fuzz::PatternBitmap(kWidth, kHeight);
  static const fuzz::Bytes made = *fuzz::ExpectedImageFile(bitmap);
  const fuzz::Bytes file(data, data + size);
  fuzz::EmptyFolders();
  fuzz::WriteFile(fuzz::Drive() / "P.BMP", bitmap);
  fuzz::WriteFile(fuzz::Drive() / "P.QVL", file);

  ViewHost host;
  std::string error;
  FUZZ_CHECK(ParseKeyScript("v{Enter}{Esc}", host.script, error));
  const bool ega = size % 2;  // both adapters, by the length of the file
  fuzz::FreshRun(host, ega ? "ega" : "vga", "P");
  const int exitCode = fuzz::RunProgram();

  FUZZ_CHECK(fuzz::ReadFile(fuzz::Drive() / "P.BMP") == bitmap);
  FUZZ_CHECK(fuzz::Listing(fuzz::Outside()).empty());
  if (file.empty()) {
    // An empty file is no image file: the run's existence test removes it, V does nothing,
    // and Enter makes the file.
    FUZZ_CHECK(exitCode == 0);
    FUZZ_CHECK(fuzz::ReadFile(fuzz::Drive() / "P.QVL") == made);
    return 0;
  }
  const View v = ViewOf(file, ega ? 350 : 480);
  if (!v.loads || !v.puts) {
    FUZZ_CHECK(exitCode == 255);                                  // error 54 or 5
    FUZZ_CHECK(fuzz::ReadFile(fuzz::Drive() / "P.QVL") == file);  // nothing written
    return 0;
  }
  FUZZ_CHECK(exitCode == 0);
  FUZZ_CHECK(fuzz::ReadFile(fuzz::Drive() / "P.QVL") == made);
  FUZZ_CHECK(host.shown.size() == 640 * 480);
  const int promptTop = ega ? 321 : 363;
  for (uint32_t y = 0; y < v.height; ++y)
    for (uint32_t x = 0; x < v.width; ++x) {
      const int sx = v.x + int(x), sy = kImageTop + int(y);
      if (Covered(sx, sy, promptTop)) continue;
      FUZZ_CHECK(host.shown[size_t(sy) * 640 + size_t(sx)] == FileColour(file, v, x, y));
    }
  return 0;
}
