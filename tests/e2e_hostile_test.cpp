// Runs of the real programs started carelessly or with hostile input: closed standard
// streams, control bytes in names, typed keys and option values, too little memory. No run
// changes the bitmap, none lets a control byte through to a terminal, none aborts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/test_support.h"

using testing::HasSubstr;

namespace ts = test_support;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

const std::string kNotSixteen = "PIC.BMP Is NOT in 16 Color, 1 Plane format.";

Bytes SixteenColourBitmap() { return ts::Build4BitBmp(24, 12, Bytes(12 * 12, 0x1E)); }
// A bitmap the program refuses while it has it open: its pixels do not start at 118.
Bytes OtherBitmap() {
  Bytes bmp = SixteenColourBitmap();
  ts::PutLe32(bmp, 10, 54);
  return bmp;
}

// Nothing in `text` a terminal takes as a control: no C0 byte but the line end, no DEL, no C1
// character, only well-formed UTF-8.
testing::AssertionResult Harmless(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t b = uint8_t(text[i]);
    size_t length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
    bool bad = (b < 0x20 && b != '\n') || b == 0x7F || length == 0 || i + length > text.size() ||
               (b == 0xC2 && uint8_t(text[i + 1]) < 0xA0);
    for (size_t k = 1; !bad && k < length; ++k) bad = (uint8_t(text[i + k]) & 0xC0) != 0x80;
    if (bad) return testing::AssertionFailure() << "byte " << int(b) << " at " << i << " in: " << text;
    i += length - 1;
  }
  return testing::AssertionSuccess();
}

// With standard streams closed, files the program opens would take their numbers: what it
// says there would land in them. Refusals print while the bitmap is open; a make writes the
// image file.
TEST(HostileRuns, ClosedStandardStreamsReceiveNothing) {
  const std::vector<std::vector<int>> closings = {{0}, {1}, {2}, {1, 2}, {0, 1, 2}};
  for (const std::vector<int>& closed : closings) {
    for (const bool refused : {true, false}) {
      ts::ScratchDir dir("hostile-streams");
      const Bytes bitmap = refused ? OtherBitmap() : SixteenColourBitmap();
      ts::WriteBytes(dir / "PIC.BMP", bitmap);
      ts::RunSetup setup;
      setup.workDir = dir.path;
      setup.closedStreams = closed;
      const ts::RunResult r = ts::RunQuorvel({"--headless", "--keys", "{Enter}{Esc}", "PIC"}, setup);
      SCOPED_TRACE(testing::Message() << "closed " << closed.size() << " from " << closed[0]
                                      << (refused ? ", refused" : ", made"));
      EXPECT_EQ(r.exitCode, 0) << ts::Describe(r);
      EXPECT_EQ(ts::ReadBytes(dir / "PIC.BMP"), bitmap);
      if (refused) {
        EXPECT_FALSE(fs::exists(dir / "PIC.QVL"));
      } else {
        // The array of 24 x 12 pixels behind the header, nothing else.
        EXPECT_EQ(fs::file_size(dir / "PIC.QVL"), 7u + 4 + 4 * 12 * 3);
      }
    }
  }
}

struct ShownCase {
  const char* what;
  std::vector<std::string> args;
  std::string shown;  // on standard error
};

void ExpectShown(const ShownCase& c, const ts::RunResult& r) {
  SCOPED_TRACE(c.what);
  EXPECT_EQ(r.signal, 0) << ts::Describe(r);
  EXPECT_FALSE(ts::HasSanitizerReport(r.err)) << r.err;
  EXPECT_TRUE(Harmless(r.out));
  EXPECT_TRUE(Harmless(r.err));
  EXPECT_THAT(r.err, HasSubstr(c.shown));
}

TEST(HostileRuns, ControlBytesNeverReachTheTerminal) {
  ts::ScratchDir dir("hostile-text");
  const std::string refusedName = "\xc2\x9b" "P";  // a CSI in UTF-8, and a valid DOS name
  ts::WriteBytes(dir / "PIC.BMP", OtherBitmap());
  ts::WriteBytes(dir / (refusedName + ".BMP"), OtherBitmap());
  const ShownCase kCases[] = {
      {"the command line in the not-found line", {"--keys", "x{Enter}", "\x1b]2;X\a."},
       "\\x1b]2;X\\x07..BMP SOURCE FILE NOT FOUND"},
      {"a line end in the command line", {"--keys", "x{Enter}", "a\nError 07 occurred."},
       "A\\x0aERROR 07 OCCURRED..BMP SOURCE FILE NOT FOUND"},
      {"a UTF-8 CSI in the refused name", {"--keys", "{Esc}", refusedName},
       "\xe2\x94\xac\xc2\xa2P.BMP Is NOT in 16 Color"},  // the PC's characters C2h 9Bh
      {"a typed e acute", {"--keys", "\xc3\xa9{Enter}"}, "Enter a filename here: \xc3\xa9\n"},
      {"--drive", {"--drive", "\x1b[2J"}, "--drive: no folder \\x1b[2J"},
      {"--keys", {"--keys", "{\x1b[2J}"}, "unknown key name {\\x1b[2J}"},
      {"--type-ahead", {"--type-ahead", "{\x9b"}, "{\\x9b"},
      {"--adapter", {"--adapter", "\x9b" "2J"}, "unknown adapter '\\x9b2J'"},
      {"--scale", {"--scale", "\x1b"}, "not '\\x1b'"},
      {"an unknown option", {"--\x1b[2J"}, "unknown option --\\x1b[2J"},
  };
  for (const ShownCase& c : kCases) {
    std::vector<std::string> args = {"--headless"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ExpectShown(c, ts::RunQuorvel(args, dir.path));
  }
#ifdef QUORVEL_REPLAY_BINARY
  const ShownCase kReplayCases[] = {
      {"the list's path", {"\x1b]2;X\a", "out"}, "cannot read \\x1b]2;X\\x07"},
      {"an unknown option", {"--\x9b", "a", "b"}, "unknown option --\\x9b"},
      {"--adapter", {"a", "b", "--adapter=\x1b"}, "--adapter \\x1b: not an EGA or VGA machine"},
  };
  for (const ShownCase& c : kReplayCases) ExpectShown(c, ts::RunCommand(QUORVEL_REPLAY_BINARY, c.args, dir.path));
#endif
}

// A lack of memory anywhere: before the converter starts, one line and exit 2; in it, the
// error 7 report and exit 255 (also when the report's own screenshot cannot be taken). The
// address space is limited from where the program can just be loaded to where it makes the
// file, in steps; every run ends in one of the three ways, and the file is whole or absent.
TEST(HostileRuns, TooLittleMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers reserve far more address space than any such limit allows";
#endif
  ts::ScratchDir dir("hostile-memory");
  std::string error;
  ASSERT_TRUE(ts::MakeStandard4BitBmp(dir / "PIC.BMP", ts::PatternPicture(200, 100), &error)) << error;
  // A long key script (never pressed past its Esc) makes the options' parse itself need memory.
  const std::vector<std::string> args = {"--headless", "--snap-dir", (dir / "snaps").string(), "--keys",
                                         "{Enter}{Esc}" + std::string(120000, 'x'), "PIC"};
  ts::RunSetup setup;
  setup.workDir = dir.path;
  const auto run = [&](uint64_t limit) {
    fs::remove(dir / "PIC.QVL");
    setup.addressSpace = limit;
    return ts::RunQuorvel(args, setup);
  };
  ts::RunResult made = run(0);
  ASSERT_EQ(made.exitCode, 0) << ts::Describe(made);
  const Bytes file = ts::ReadBytes(dir / "PIC.QVL");
  // Exit code 127: the loader could not map the program and its libraries (the program
  // itself never ends so).
  const auto loaded = [](const ts::RunResult& r) { return r.exitCode != 127; };
  // The least limit that loads the program, and the least that makes the file.
  const auto least = [&](auto good) {
    uint64_t low = 1 << 20, high = uint64_t(4) << 30;
    while (high - low > 4096) {
      const uint64_t middle = (low + high) / 2;
      (good(run(middle)) ? high : low) = middle;
    }
    return high;
  };
  const uint64_t loads = least(loaded);
  const uint64_t makes = least([](const ts::RunResult& r) { return r.exitCode == 0; });
  ASSERT_LT(loads, makes);
  int refused = 0, reported = 0, done = 0;
  const uint64_t step = std::max<uint64_t>(4096, (makes - loads) / 64);
  for (uint64_t limit = loads; limit <= makes; limit += step) {
    const ts::RunResult r = run(limit);
    SCOPED_TRACE(testing::Message() << "address space " << limit);
    if (!loaded(r)) continue;  // the loader's own refusal, before the program
    ASSERT_EQ(r.signal, 0) << ts::Describe(r);
    if (r.exitCode == 2) {
      EXPECT_EQ(r.err, "quorvel: not enough memory to start\n");
      ++refused;
    } else if (r.exitCode == 255) {
      EXPECT_THAT(r.err, HasSubstr("Error 07 occurred in module VERLOMAX"));
      ++reported;
    } else {
      EXPECT_EQ(r.exitCode, 0) << ts::Describe(r);
      ++done;
    }
    if (fs::exists(dir / "PIC.QVL")) {
      EXPECT_EQ(ts::ReadBytes(dir / "PIC.QVL"), file);
    }
  }
  EXPECT_GT(refused, 0);
  EXPECT_GT(reported, 0);
  EXPECT_GT(done, 0);
}

}  // namespace
