// Headless runs that make the image file when the save cannot go through: a disk that fills
// up, a kill in the middle of the writing, several runs making the same file at once, a file
// the program may not write. Nothing the user had is lost: an old file keeps its bytes, a new
// one is whole or not there, and nothing of a failed save is left beside them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <thread>

#include "tests/test_support.h"

using testing::HasSubstr;
using testing::Not;

namespace ts = test_support;
namespace fs = std::filesystem;

extern char** environ;

namespace {

using Bytes = std::vector<uint8_t>;

// A bitmap of `width` x `height` pixels in a pattern, and an older image file of another picture.
Bytes Bitmap(int width, int height) {
  Bytes rows(size_t((width + 7) / 8 * 4) * size_t(height));
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t(i * 37 + 11);
  return ts::Build4BitBmp(width, height, rows);
}
const Bytes kOldFile = {0xFD, 0x00, 0x20, 0x00, 0x00, 0x0C, 0x00, 0x08, 0x00, 0x02, 0x00, 0x81, 0x42,
                        0x24, 0x18, 0x18, 0x24, 0x42, 0x81};

std::vector<fs::path> Files(const fs::path& dir) {
  std::vector<fs::path> names;
  for (const fs::path& p : ts::FilesIn(dir)) names.push_back(p.filename());
  return names;
}
const std::vector<fs::path> kBitmapOnly = {"PIC.BMP"}, kBoth = {"PIC.BMP", "PIC.QVL"};

// The file a run with room enough makes of the drive's PIC.BMP.
Bytes MadeFile(const Bytes& bitmap) {
  ts::ScratchDir dir("save-made");
  ts::WriteBytes(dir / "PIC.BMP", bitmap);
  const ts::RunResult r = ts::RunQuorvel({"--headless", "--keys", "{Enter}{Esc}", "PIC"}, dir.path);
  EXPECT_EQ(r.exitCode, 0) << ts::Describe(r);
  return ts::ReadBytes(dir / "PIC.QVL");
}

// Takes up all but `free` bytes of the file system that holds `dir`, in a file FILLER.
void LeaveFree(const fs::path& dir, uint64_t free) {
  fs::remove(dir / "FILLER");
  struct statvfs fsInfo;
  ASSERT_EQ(statvfs(dir.c_str(), &fsInfo), 0);
  const uint64_t available = uint64_t(fsInfo.f_bavail) * fsInfo.f_frsize;
  ASSERT_GT(available, free);
  ts::WriteBytes(dir / "FILLER", Bytes(available - free, 0));
  ASSERT_EQ(statvfs(dir.c_str(), &fsInfo), 0);
  ASSERT_LE(uint64_t(fsInfo.f_bavail) * fsInfo.f_frsize, free);
}

// A disk that fills up during the make (as root, on a small tmpfs): error 61, exit 255, and a
// new file is not there, an old one keeps its bytes.
TEST(SaveRuns, ADiskThatFillsUpKeepsTheOldFile) {
  ts::ScratchDir dir("save-full");
  const fs::path disk = dir / "disk";
  fs::create_directory(disk);
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=96k") != 0)
    GTEST_SKIP() << "a small tmpfs cannot be mounted here (" << std::strerror(errno)
                 << "): the full disk is not tried";
  struct Unmount {
    fs::path at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{disk};
  const Bytes bitmap = Bitmap(600, 40);  // a 12 KiB image file
  ts::WriteBytes(disk / "PIC.BMP", bitmap);
  const std::vector<std::string> args = {"--headless", "--drive", disk.string(), "--keys", "{Enter}{Esc}", "PIC"};
  // Also on a host without unnamed files, where the new file has a hidden name until it is whole.
  for (const bool unnamed : {true, false}) {
  for (const bool remake : {false, true}) {
    SCOPED_TRACE(testing::Message() << (remake ? "a re-make" : "a fresh make")
                                    << (unnamed ? "" : ", without unnamed files"));
    fs::remove(disk / "PIC.QVL");
    if (remake) ts::WriteBytes(disk / "PIC.QVL", kOldFile);
    LeaveFree(disk, 8192);
    ts::RunSetup setup;
    setup.workDir = dir.path;
    if (!unnamed) {
      setup.environment = {std::string("LD_PRELOAD=") + SLOW_WRITE_SHIM, "NO_UNNAMED_FILES=1",
                           "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1"};
    }
    const ts::RunResult r = ts::RunQuorvel(args, setup);
    EXPECT_EQ(r.exitCode, 255) << ts::Describe(r);
    EXPECT_THAT(r.err, HasSubstr("Error 61 occurred"));
    fs::remove(disk / "FILLER");
    EXPECT_EQ(Files(disk), remake ? kBoth : kBitmapOnly);
    if (remake) {
      EXPECT_EQ(ts::ReadBytes(disk / "PIC.QVL"), kOldFile);
    }
  }
  }
  // The screenshots' folder named with a control sequence, on the full disk: the message about
  // the failed screenshot shows the name harmless.
  fs::create_directory(disk / "\x1b[2J");
  LeaveFree(disk, 0);
  const ts::RunResult shots = ts::RunQuorvel({"--headless", "--drive", disk.string(), "--snap-dir",
                                              (disk / "\x1b[2J").string(), "--keys", "{Esc}", "PIC"}, dir.path);
  EXPECT_EQ(shots.exitCode, 0) << ts::Describe(shots);
  EXPECT_THAT(shots.err, HasSubstr("screenshot not written: " + disk.string() + "/\\x1b[2J/0001.png"));
  EXPECT_THAT(shots.err, Not(HasSubstr("\x1b")));
  fs::remove(disk / "FILLER");

  const ts::RunResult r = ts::RunQuorvel(args, dir.path);
  EXPECT_EQ(r.exitCode, 0) << ts::Describe(r);
  EXPECT_EQ(ts::ReadBytes(disk / "PIC.QVL"), MadeFile(bitmap));
}

// Starts quorvel with its writes slowed down; `mark` appears once the save has begun.
pid_t StartSlowRun(const fs::path& drive, const fs::path& mark) {
  ts::RunSetup setup;
  setup.environment = {std::string("LD_PRELOAD=") + SLOW_WRITE_SHIM, "SLOW_WRITE_MARK=" + mark.string(),
                       "ASAN_OPTIONS=verify_asan_link_order=0"};
  return ts::StartQuiet(ts::QuorvelBinary(), {"--headless", "--drive", drive.string(), "--keys", "{Enter}{Esc}", "PIC"},
                        setup);
}

// Killed in the middle of the save, by SIGKILL or SIGTERM: the old file is as it was, a new
// one is not there, and nothing is left of the save.
TEST(SaveRuns, AKillDuringTheSaveKeepsTheOldFile) {
  const Bytes bitmap = Bitmap(320, 20);  // a 3.2 KiB image file: some 50 slowed writes
  for (const int signal : {SIGKILL, SIGTERM}) {
    for (const bool remake : {false, true}) {
      SCOPED_TRACE(testing::Message() << (remake ? "a re-make" : "a fresh make") << ", signal " << signal);
      ts::ScratchDir dir("save-kill");
      const fs::path drive = dir / "drive", mark = dir / "SAVING";
      fs::create_directory(drive);
      ts::WriteBytes(drive / "PIC.BMP", bitmap);
      if (remake) ts::WriteBytes(drive / "PIC.QVL", kOldFile);
      const pid_t pid = StartSlowRun(drive, mark);
      ASSERT_GT(pid, 0);
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!fs::exists(mark) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      const bool saving = fs::exists(mark);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));  // some of the bytes are written
      ::kill(pid, signal);
      int status = 0;
      ::waitpid(pid, &status, 0);
      ASSERT_TRUE(saving) << "the save never began";
      ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before the kill";
      EXPECT_EQ(Files(drive), remake ? kBoth : kBitmapOnly);
      if (remake) {
        EXPECT_EQ(ts::ReadBytes(drive / "PIC.QVL"), kOldFile);
      }
      EXPECT_EQ(ts::ReadBytes(drive / "PIC.BMP"), bitmap);
    }
  }
}

// Several runs making the same file at once: each writes a whole file, the last to finish
// gives it its name; a file the program may not write is refused before anything is written.
TEST(SaveRuns, RunsAtOnceAndAReadOnlyFile) {
  ts::ScratchDir dir("save-many");
  const Bytes bitmap = Bitmap(200, 20);
  ts::WriteBytes(dir / "PIC.BMP", bitmap);
  ts::WriteBytes(dir / "PIC.QVL", kOldFile);
  std::vector<std::future<ts::RunResult>> runs;
  for (int i = 0; i < 6; ++i)
    runs.push_back(std::async(std::launch::async, [&] {
      return ts::RunQuorvel({"--headless", "--keys", "{Enter}{Esc}", "PIC"}, dir.path);
    }));
  for (auto& run : runs) {
    const ts::RunResult r = run.get();
    EXPECT_EQ(r.exitCode, 0) << ts::Describe(r);
  }
  const Bytes made = MadeFile(bitmap);
  EXPECT_EQ(ts::ReadBytes(dir / "PIC.QVL"), made);
  EXPECT_EQ(Files(dir.path), kBoth);

  ts::WriteBytes(dir / "PIC.QVL", kOldFile);
  fs::permissions(dir / "PIC.QVL", fs::perms(0444));
  const ts::RunResult r = ts::RunQuorvel({"--headless", "--keys", "{Enter}{Esc}", "PIC"}, dir.path);
  EXPECT_EQ(r.exitCode, 255) << ts::Describe(r);
  EXPECT_THAT(r.err, HasSubstr("Error 75 occurred"));
  EXPECT_EQ(ts::ReadBytes(dir / "PIC.QVL"), kOldFile);
  EXPECT_EQ(fs::status(dir / "PIC.QVL").permissions(), fs::perms(0444));
  EXPECT_EQ(Files(dir.path), kBoth);
}

}  // namespace
