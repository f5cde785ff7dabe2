// The screenshots' PNG compression, measured on the program's own screens: the three a headless
// conversion writes (the preview, the view of the made file, the last graphics screen before
// the end), of the bundled sample and of a busy 312x259 bitmap. Each iteration writes all three
// files. The program's writer (libpng) with zlib levels 1 to 3, its default level 6, the default and the run-length
// strategy, bit depth 8 or 4; beside it, where the build found them, libspng and libdeflate
// (the PNG chunks around libdeflate's zlib stream written here). The "bytes" counter is the three
// files' size together.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/converter_state.h"
#include "app/program.h"
#include "host/display/headless_host.h"
#include "host/terminal/key_script.h"
#include "host/png/png_writer.h"
#include "host/display/screen.h"
#include "services/pc/errors.h"
#include "services/pc/files.h"
#include "services/pc/machine.h"
#include "services/pc/platform.h"
#include "services/runtime/console.h"
#include "services/runtime/power_on.h"

#ifdef QUORVEL_BENCH_LIBDEFLATE
#include <libdeflate.h>
#endif
#ifdef QUORVEL_BENCH_LIBSPNG
#include <spng.h>
#endif

namespace fs = std::filesystem;

namespace {

struct Screen {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  Rgb palette[16];
};

// Keeps the screen at every moment a screenshot would be taken.
struct CapturingHost : HeadlessHost {
  std::vector<Screen> screens;
  void Capture() {
    if (ShownGraphicsHeight() == 0) return;
    auto shown = std::make_unique<ShownScreen>();
    ReadShownScreen(*shown);
    Screen s;
    s.width = shown->width, s.height = shown->height;
    s.pixels.assign(shown->pixels, shown->pixels + shown->width * shown->height);
    for (int n = 0; n < 16; ++n) s.palette[n] = {shown->rgb[n][0], shown->rgb[n][1], shown->rgb[n][2]};
    screens.push_back(std::move(s));
  }
  void WaitBegins() override { Capture(); }
  void DisplayModeChanging(uint8_t fromMode, uint8_t toMode) override {
    if (fromMode != toMode) Capture();
  }
};

// The bench's scratch folder, removed when the bench ends.
const fs::path& Folder() {
  static const struct Scratch {
    fs::path path = fs::temp_directory_path() / ("quorvel-png-bench-" + std::to_string(::getpid()));
    Scratch() { fs::create_directories(path); }
    ~Scratch() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  } scratch;
  return scratch.path;
}

// A 312x259 4-bit bitmap of smooth bands crossing at every angle, as busy as a photograph
// reduced to 16 colours: the preview the screenshots of a real picture show.
void WriteBusyBitmap(const fs::path& file) {
  constexpr int kWidth = 312, kHeight = 259, kRowBytes = kWidth / 2;
  std::vector<uint8_t> b(118 + size_t(kRowBytes) * kHeight, 0);
  const auto le32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  b[0] = 'B', b[1] = 'M';
  le32(2, uint32_t(b.size()));
  le32(10, 118);
  le32(14, 40);
  le32(18, kWidth);
  le32(22, kHeight);
  b[26] = 1, b[28] = 4;
  for (int n = 0; n < 16; ++n) b[size_t(54 + 4 * n)] = b[size_t(55 + 4 * n)] = b[size_t(56 + 4 * n)] = uint8_t(n * 17);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const int colour = ((x * x + 3 * y * y) / 97 + x * y / 53) & 15;
      b[size_t(118 + y * kRowBytes + x / 2)] |= uint8_t(x % 2 ? colour : colour << 4);
    }
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// The screens of a headless conversion of NAME.BMP (Enter, then Esc) in the bench's folder.
std::vector<Screen> ScreensOf(const std::string& name) {
  CapturingHost host;
  std::string error;
  ParseKeyScript("{Enter}{Esc}", host.script, error);
  Host* saved = gHost;
  gHost = &host;
  PowerOn(*FindMachine("vga"));
  ResetConverterState();
  SetDriveFolder(Folder());
  SetCommandLine(name);
  try {
    RunConverter();
  } catch (const ProgramEnd&) {
  }
  static QuietHost quiet;
  gHost = saved ? saved : &quiet;
  return host.screens;
}

// 0: the bundled sample (150x100, mostly the program's own flat screen); 1: the busy bitmap.
const std::vector<Screen>& Screens(int64_t which) {
  static const std::vector<Screen> sample = [] {
    fs::copy_file(fs::path(QUORVEL_SOURCE_DIR) / "sample" / "SAMPLE.BMP", Folder() / "SAMPLE.BMP",
                  fs::copy_options::overwrite_existing);
    return ScreensOf("SAMPLE");
  }();
  static const std::vector<Screen> busy = [] {
    WriteBusyBitmap(Folder() / "BUSY.BMP");
    return ScreensOf("BUSY");
  }();
  return which ? busy : sample;
}

std::string FileName(size_t i) { return (Folder() / ("shot" + std::to_string(i) + ".png")).string(); }

void Report(benchmark::State& state, const std::vector<Screen>& screens) {
  size_t bytes = 0;
  for (size_t i = 0; i < screens.size(); ++i) bytes += size_t(fs::file_size(FileName(i)));
  state.counters["bytes"] = double(bytes);
  state.counters["screens"] = double(screens.size());
  state.SetLabel(state.range(3) ? "busy 312x259" : "sample");
}

void WithLibpng(benchmark::State& state) {
  PngCompression how;
  how.level = int(state.range(0));
  how.strategy = state.range(1) ? PngCompression::Strategy::RunLength : PngCompression::Strategy::Default;
  how.packSmallPalettes = state.range(2) == 4;
  const auto& screens = Screens(state.range(3));
  std::string error;
  for (auto _ : state) {
    for (size_t i = 0; i < screens.size(); ++i) {
      const Screen& s = screens[i];
      if (!WriteIndexedPng(FileName(i), s.width, s.height, s.pixels.data(), s.palette, 16, error, how))
        state.SkipWithError(error.c_str());
    }
  }
  Report(state, screens);
}
// level, run-length strategy (1) or the default (0), bit depth
BENCHMARK(WithLibpng)
    ->ArgNames({"level", "rle", "depth", "busy"})
    ->Args({6, 0, 8, 0})->Args({6, 0, 8, 1})  // the writer's settings before it was measured
    ->Args({1, 0, 8, 0})->Args({1, 0, 8, 1})->Args({2, 0, 8, 0})->Args({2, 0, 8, 1})
    ->Args({3, 0, 8, 0})->Args({3, 0, 8, 1})
    ->Args({1, 0, 4, 0})->Args({1, 0, 4, 1})->Args({2, 0, 4, 0})->Args({2, 0, 4, 1})
    ->Args({3, 0, 4, 0})->Args({3, 0, 4, 1})
    ->Args({1, 1, 8, 0})->Args({1, 1, 8, 1})->Args({1, 1, 4, 0})->Args({1, 1, 4, 1})  // the writer's default
    ->Unit(benchmark::kMicrosecond);

#if defined(QUORVEL_BENCH_LIBSPNG) || defined(QUORVEL_BENCH_LIBDEFLATE)
// Only the other encoders' runs use these two.
std::vector<uint8_t> Packed(const Screen& s) {
  std::vector<uint8_t> packed(s.pixels.size() / 2);
  for (size_t i = 0; i < packed.size(); ++i) packed[i] = uint8_t(s.pixels[2 * i] << 4 | s.pixels[2 * i + 1]);
  return packed;
}

bool WriteFile(const std::string& name, const void* data, size_t size) {
  std::FILE* f = std::fopen(name.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}
#endif

#ifdef QUORVEL_BENCH_LIBSPNG
void WithLibspng(benchmark::State& state) {
  const int level = int(state.range(0)), depth = int(state.range(2));
  const auto& screens = Screens(state.range(3));
  for (auto _ : state) {
    for (size_t i = 0; i < screens.size(); ++i) {
      const Screen& s = screens[i];
      spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
      spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
      spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, level);
      spng_set_option(ctx, SPNG_IMG_COMPRESSION_STRATEGY, state.range(1) ? 3 /* Z_RLE */ : 0);
      spng_set_option(ctx, SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_NONE);
      spng_ihdr ihdr{};
      ihdr.width = uint32_t(s.width), ihdr.height = uint32_t(s.height);
      ihdr.bit_depth = uint8_t(depth), ihdr.color_type = SPNG_COLOR_TYPE_INDEXED;
      spng_set_ihdr(ctx, &ihdr);
      spng_plte plte{};
      plte.n_entries = 16;
      for (int n = 0; n < 16; ++n) plte.entries[n] = {s.palette[n].r, s.palette[n].g, s.palette[n].b, 255};
      spng_set_plte(ctx, &plte);
      std::vector<uint8_t> packed = depth == 4 ? Packed(s) : s.pixels;
      int err = spng_encode_image(ctx, packed.data(), packed.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
      size_t size = 0;
      void* png = err ? nullptr : spng_get_png_buffer(ctx, &size, &err);
      if (!png || !WriteFile(FileName(i), png, size)) state.SkipWithError("libspng");
      std::free(png);
      spng_ctx_free(ctx);
    }
  }
  Report(state, screens);
}
BENCHMARK(WithLibspng)
    ->ArgNames({"level", "rle", "depth", "busy"})
    ->Args({1, 0, 8, 0})->Args({1, 0, 8, 1})->Args({1, 0, 4, 0})->Args({1, 0, 4, 1})
    ->Args({2, 0, 4, 0})->Args({2, 0, 4, 1})->Args({1, 1, 4, 0})->Args({1, 1, 4, 1})
    ->Unit(benchmark::kMicrosecond);
#endif

#ifdef QUORVEL_BENCH_LIBDEFLATE
void PutChunk(std::vector<uint8_t>& out, const char* type, const uint8_t* data, size_t size) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(size >> shift));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  if (size) out.insert(out.end(), data, data + size);
  const uint32_t crc = libdeflate_crc32(0, out.data() + start, size + 4);
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(crc >> shift));
}

void WithLibdeflate(benchmark::State& state) {
  const int level = int(state.range(0)), depth = int(state.range(2));
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(level);
  const auto& screens = Screens(state.range(3));
  for (auto _ : state) {
    for (size_t i = 0; i < screens.size(); ++i) {
      const Screen& s = screens[i];
      const std::vector<uint8_t> data = depth == 4 ? Packed(s) : s.pixels;
      const size_t rowBytes = size_t(depth == 4 ? s.width / 2 : s.width);
      std::vector<uint8_t> raw;
      raw.reserve((rowBytes + 1) * size_t(s.height));
      for (int y = 0; y < s.height; ++y) {
        raw.push_back(0);  // no filter
        raw.insert(raw.end(), data.begin() + long(rowBytes) * y, data.begin() + long(rowBytes) * (y + 1));
      }
      std::vector<uint8_t> z(libdeflate_zlib_compress_bound(compressor, raw.size()));
      z.resize(libdeflate_zlib_compress(compressor, raw.data(), raw.size(), z.data(), z.size()));
      std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
      const uint8_t ihdr[13] = {0, 0, uint8_t(s.width >> 8), uint8_t(s.width), 0, 0,
                                uint8_t(s.height >> 8), uint8_t(s.height), uint8_t(depth), 3, 0, 0, 0};
      PutChunk(png, "IHDR", ihdr, sizeof ihdr);
      PutChunk(png, "PLTE", &s.palette[0].r, 48);
      PutChunk(png, "IDAT", z.data(), z.size());
      PutChunk(png, "IEND", nullptr, 0);
      if (!WriteFile(FileName(i), png.data(), png.size())) state.SkipWithError("write");
    }
  }
  libdeflate_free_compressor(compressor);
  Report(state, screens);
}
BENCHMARK(WithLibdeflate)
    ->ArgNames({"level", "rle", "depth", "busy"})
    ->Args({1, 0, 8, 0})->Args({1, 0, 8, 1})->Args({1, 0, 4, 0})->Args({1, 0, 4, 1})
    ->Args({2, 0, 4, 0})->Args({2, 0, 4, 1})->Args({3, 0, 4, 0})->Args({3, 0, 4, 1})
    ->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
