// The window system is loaded only when a window opens: a headless run and --help map no SDL,
// display or audio library; a machine without a display runs headless and says so once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "tests/test_support.h"

using testing::HasSubstr;

namespace ts = test_support;
namespace fs = std::filesystem;

namespace {

// A program (quorvel unless named) run through env(1), which first applies `environment`
// ("-u NAME" or "NAME=VALUE").
ts::RunResult RunWithEnvironment(const std::vector<std::string>& environment, const std::vector<std::string>& args,
                                 const fs::path& workDir, const std::string& program = ts::QuorvelBinary()) {
  std::vector<std::string> all = environment;
  all.push_back(program);
  all.insert(all.end(), args.begin(), args.end());
  return ts::RunCommand("/usr/bin/env", all, workDir);
}

fs::path MakeBitmap(const ts::ScratchDir& dir) {
  std::string error;
  const fs::path bmp = dir / "PIC.BMP";
  EXPECT_TRUE(ts::MakeStandard4BitBmp(bmp, ts::PatternPicture(96, 40), &error)) << error;
  return bmp;
}

// Both programs: quorvel headless and with --help, the toolbox with --help.
TEST(HostWindowLoading, HeadlessRunsAndHelpMapNoWindowSystemLibrary) {
  ts::ScratchDir dir("window-libs");
  MakeBitmap(dir);
  // The dynamic loader names every shared object it maps (LD_DEBUG=files, on standard error).
  const std::regex windowSystem("lib(SDL2|X11|xcb|wayland|asound|pulse|pipewire|GL|EGL|dbus|drm)[^ ]*\\.so");
  const std::vector<std::pair<std::string, std::vector<std::string>>> runs = {
      {ts::QuorvelBinary(), {"--help"}},
      {ts::QuorvelBinary(), {"--headless", "--snap-dir", "snaps", "--keys", "{Enter}{Esc}", "PIC"}},
      {QVL_BINARY, {"--help"}},
  };
  for (const auto& [program, args] : runs) {
    const ts::RunResult r = RunWithEnvironment({"LD_DEBUG=files"}, args, dir.path, program);
    SCOPED_TRACE(program + " " + args.front());
    EXPECT_EQ(r.exitCode, 0) << ts::Describe(r);
    ASSERT_THAT(r.err, HasSubstr("libc.so")) << "no loader trace";
    std::smatch found;
    EXPECT_FALSE(std::regex_search(r.err, found, windowSystem)) << "maps " << found.str();
  }
}

// SDL opens its offscreen or dummy video driver where there is no display (over ssh, in a
// container): nobody would see that window or type into it, so the run is headless, says so
// once and converts exactly as --headless does.
TEST(HostWindowLoading, NoDisplayRunsHeadlessAndSaysSoOnce) {
  ts::ScratchDir dir("no-display");
  MakeBitmap(dir);
  const ts::RunResult reference = ts::RunQuorvel({"--headless", "--keys", "{Enter}{Esc}", "PIC"}, dir.path);
  ASSERT_EQ(reference.exitCode, 0) << ts::Describe(reference);
  const std::vector<uint8_t> made = ts::ReadBytes(dir / "PIC.QVL");
  ASSERT_FALSE(made.empty());
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "SDL_VIDEODRIVER"}, "offscreen"},
      {{"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=dummy"}, "dummy"},
  };
  for (const auto& [environment, driver] : cases) {
    SCOPED_TRACE(driver);
    fs::remove(dir / "PIC.QVL");
    // SDL keeps a few allocations of its drivers to the end of the process.
    std::vector<std::string> env = environment;
    env.push_back("ASAN_OPTIONS=detect_leaks=0");
    const ts::RunResult r = RunWithEnvironment(env, {"--keys", "{Enter}{Esc}", "PIC"}, dir.path);
    EXPECT_EQ(r.exitCode, 0) << ts::Describe(r);
    EXPECT_EQ(r.err, "quorvel: no window (no display: SDL's only video driver is " + driver + "): running headless\n");
    EXPECT_EQ(r.out, reference.out);
    EXPECT_EQ(ts::ReadBytes(dir / "PIC.QVL"), made);
  }
}

}  // namespace
