// The toolbox against hostile files: what a command writes is never a device, a FIFO, a socket
// or a folder, never a link in place of the file it names, never under a name that says another
// kind of file, and a signal leaves no temporary behind; qvl make against inputs and converters
// that would hold it for ever, flood it or crash.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "formats/get_put_array.h"
#include "formats/memory_image.h"
#include "tests/test_support.h"

namespace ts = test_support;
namespace fs = std::filesystem;
using testing::HasSubstr;

extern char** environ;

namespace {

using Bytes = std::vector<uint8_t>;

ts::RunResult Qvl(const std::vector<std::string>& args, const ts::RunSetup& setup) {
  ts::RunResult r = ts::RunCommand(QVL_BINARY, args, setup);
  EXPECT_FALSE(ts::HasSanitizerReport(r.err)) << r.err;
  return r;
}
ts::RunResult Qvl(const std::vector<std::string>& args, const fs::path& dir) {
  ts::RunSetup setup;
  setup.workDir = dir;
  setup.timeoutSeconds = 60;
  return Qvl(args, setup);
}

// Every entry of a folder (links, FIFOs and all), by name.
std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool MakeSocket(const fs::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  const bool made = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  if (fd >= 0) ::close(fd);
  return made;
}

const Bytes kOld = {'O', 'L', 'D'};

// An OUT that is not a regular file or a link to one is refused with one line and exit 1 and
// stays what it was; a link is followed and stays a link; a name for another kind of file needs
// --force. Each case runs for prep, png and sprite (the sprite's mask as the OUT in question).
TEST(HostileOutputs, OutIsAFileOfTheRightKindOrRefused) {
  struct Case {
    const char* name;
    const char* out;       // the OUT given, in the case's folder
    const char* refusal;   // the one line's reason, or empty when it is written
    const char* written;   // the regular file that must hold the result, when it is written
  };
  const Case cases[] = {
      {"fifo", "OUT", "is a FIFO (a named pipe), not a regular file", nullptr},
      {"device", "OUT", "is a device, not a regular file", nullptr},
      {"socket", "OUT", "is a socket, not a regular file", nullptr},
      {"folder", "OUT", "is a folder, not a regular file", nullptr},
      {"link to a file elsewhere", "OUT", "", "elsewhere/TARGET"},
      {"relative link to a link", "OUT", "", "elsewhere/TARGET"},
      {"dangling link", "OUT", "which does not exist", nullptr},
      {"link loop", "OUT", "is a link that leads to no file (a loop", nullptr},
      {"link to a device", "OUT", "is a link to /dev/null, which is a device, not a regular file", nullptr},
      {"wrong extension", "VICTIM", "the name does not end in ", nullptr},
      {"wrong extension, forced", "VICTIM", "", "OUT itself"},
  };
  struct Command {
    const char* name;
    const char* extension;
  };
  const Command commands[] = {{"prep", ".BMP"}, {"png", ".PNG"}, {"sprite", ".QVL"}};
  for (const Case& c : cases) {
    for (const Command& command : commands) {
      SCOPED_TRACE(std::string(c.name) + ", qvl " + command.name);
      ts::ScratchDir dir("outputs");
      fs::create_directory(dir / "elsewhere");
      ts::WritePpm(dir / "in.ppm", ts::PatternPicture(8, 4));
      ts::WriteBytes(dir / "IN.QVL", WriteMemoryImage(EncodeGetPutArray(ts::RandomImage(8, 4, 1))));
      const std::string c_name = c.name;
      // Swapped arguments: the OUT named is a picture of another kind.
      const bool wrong = c_name.starts_with("wrong");
      const std::string out =
          std::string(c.out) + (wrong ? (std::string(command.name) == "png" ? ".QVL" : ".png") : command.extension);
      const fs::path written = !c.written ? fs::path() : wrong ? fs::path(out) : fs::path(c.written);
      const fs::path at = dir / out;
      if (c_name == "fifo") {
        ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0) << std::strerror(errno);
      } else if (c_name == "device") {
        // A device node of the test's own, the same device as /dev/null.
        if (::mknod(at.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "no mknod here";
      } else if (c_name == "socket") {
        ASSERT_TRUE(MakeSocket(at));
      } else if (c_name == "folder") {
        fs::create_directory(at);
      } else if (c_name == "link to a file elsewhere") {
        ts::WriteBytes(dir / "elsewhere" / "TARGET", kOld);
        ::chmod((dir / "elsewhere" / "TARGET").c_str(), 0640);
        fs::create_symlink(dir / "elsewhere" / "TARGET", at);
      } else if (c_name == "relative link to a link") {
        ts::WriteBytes(dir / "elsewhere" / "TARGET", kOld);
        ::chmod((dir / "elsewhere" / "TARGET").c_str(), 0640);
        fs::create_symlink("TARGET", dir / "elsewhere" / "HOP");
        fs::create_symlink("elsewhere/HOP", at);
      } else if (c_name == "dangling link") {
        fs::create_symlink(dir / "elsewhere" / "MISSING", at);
      } else if (c_name == "link loop") {
        fs::create_symlink(dir / "elsewhere" / "B", at);
        fs::create_symlink(at, dir / "elsewhere" / "B");
      } else if (c_name == "link to a device") {
        fs::create_symlink("/dev/null", at);
      } else {
        ts::WriteBytes(at, kOld);
      }
      const struct stat before = [&] {
        struct stat st {};
        ::lstat(at.c_str(), &st);
        return st;
      }();
      std::vector<std::string> args = {command.name};
      if (std::string(command.name) == "prep") args.insert(args.end(), {"in.ppm", out});
      if (std::string(command.name) == "png") args.insert(args.end(), {"IN.QVL", out});
      if (std::string(command.name) == "sprite") args.insert(args.end(), {"in.ppm", "SPRITE.QVL", out});
      if (c_name.ends_with("forced")) args.push_back("--force");
      const ts::RunResult r = Qvl(args, dir.path);

      struct stat after {};
      ASSERT_EQ(::lstat(at.c_str(), &after), 0) << "OUT is gone";
      EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT) << "OUT changed its kind";
      if (!c.written || S_ISLNK(before.st_mode)) {
        EXPECT_EQ(after.st_ino, before.st_ino) << "the entry OUT was replaced";
      }
      if (!c.written) {
        EXPECT_EQ(r.exitCode, 1) << ts::Describe(r);
        EXPECT_THAT(r.err, HasSubstr(c.refusal));
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_THAT(r.err, testing::StartsWith("qvl " + std::string(command.name) + ": " + out + ": "));
        if (wrong) {
          EXPECT_EQ(ts::ReadBytes(at), kOld);
        }
      } else {
        EXPECT_EQ(r.exitCode, 0) << ts::Describe(r);
        const Bytes made = ts::ReadBytes(dir.path / written);
        EXPECT_NE(made, kOld);
        EXPECT_GT(made.size(), 7u);
        if (written.parent_path() == "elsewhere") {
          struct stat st {};
          ::stat((dir.path / written).c_str(), &st);
          EXPECT_EQ(st.st_mode & 07777, 0640u) << "the replaced file's permissions";
        }
      }
      // Nothing else appears: no temporary, no file made in the place of a missing one.
      for (const std::string& name : Entries(dir / "elsewhere"))
        EXPECT_THAT(name, testing::AnyOf("TARGET", "HOP", "B")) << name;
      for (const std::string& name : Entries(dir.path))
        EXPECT_THAT(name, testing::AnyOf("elsewhere", "in.ppm", "IN.QVL", "SPRITE.QVL", out)) << name;
    }
  }
}

// Starts qvl with its writes to regular files slowed down (tests/shims/slow_write.cpp); `mark`
// appears once the first of them has begun.
pid_t StartSlowQvl(const std::vector<std::string>& args, const fs::path& dir, const fs::path& mark, bool unnamed) {
  ts::RunSetup setup;
  setup.workDir = dir;
  setup.environment = {std::string("LD_PRELOAD=") + SLOW_WRITE_SHIM, "SLOW_WRITE_MARK=" + mark.string(),
                       "ASAN_OPTIONS=verify_asan_link_order=0"};
  if (!unnamed) setup.environment.push_back("NO_UNNAMED_FILES=1");
  return ts::StartQuiet(QVL_BINARY, args, setup);
}

bool WaitFor(const fs::path& file, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!fs::exists(file) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return fs::exists(file);
}

// A signal in the middle of a save, with and without unnamed files: the process ends by that
// signal, the old file is as it was, and no temporary is left.
// A file a BASIC program or the converter opens by its name must have a DOS name: another is
// refused before any work, with one to use, unless --force; lower case is a DOS name (DOS
// upper-cases it).
TEST(HostileOutputs, FilesABasicProgramOpensHaveDosNames) {
  const struct {
    std::vector<std::string> args;  // OUT is the last file named
    const char* refusal;            // empty: written
  } kCases[] = {
      {{"prep", "in.ppm", "my-logo-for-game.bmp"}, "call it MYLOGOFO.BMP"},
      {{"prep", "in.ppm", "sub/my logo.bmp"}, "call it sub/MYLOGO.BMP"},
      {{"prep", "in.ppm", "sub/logo.bmp"}, ""},
      {{"prep", "in.ppm", "my-logo-for-game.bmp", "--force"}, ""},
      {{"sprite", "in.ppm", "SPR.QVL", "sprite-mask.qvl"}, "call it SPRITEMA.QVL"},
      {{"sprite", "in.ppm", "a.b.qvl", "M.QVL"}, "call it AB.QVL"},
      {{"sheet", "in.ppm", "TILES-ALL.QVL", "--tile", "4x4"}, "call it TILESALL.QVL"},
      {{"sheet", "in.ppm", "tiles.qvl", "--tile", "4x4"}, ""},
      {{"screen", "in.ppm", "my-screen"}, "e.g. MYSCREE"},
      {{"png", "IN.QVL", "a-long-picture-name.png"}, ""},  // a PNG is for other programs
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    ts::ScratchDir dir("outputs");
    fs::create_directory(dir / "sub");
    ts::WritePpm(dir / "in.ppm", ts::PatternPicture(8, 4));
    ts::WriteBytes(dir / "IN.QVL", WriteMemoryImage(EncodeGetPutArray(ts::RandomImage(8, 4, 1))));
    const std::vector<std::string> before = Entries(dir.path);
    const ts::RunResult r = Qvl(c.args, dir.path);
    if (*c.refusal == 0) {
      EXPECT_EQ(r.exitCode, 0) << ts::Describe(r);
      continue;
    }
    EXPECT_NE(r.exitCode, 0) << ts::Describe(r);
    EXPECT_THAT(r.err, HasSubstr("DOS name")) << r.err;
    EXPECT_THAT(r.err, HasSubstr(c.refusal)) << r.err;
    EXPECT_EQ(Entries(dir.path), before);
    EXPECT_TRUE(fs::is_empty(dir / "sub"));
  }
}

// "-" is standard input where a command reads one file and standard output where it writes one:
// the same bytes as through files, and a report that would share standard output goes to
// standard error. A command that writes several files takes "-" as a name like any other.
TEST(HostileOutputs, DashIsStandardInputOrOutput) {
  ts::ScratchDir dir("outputs");
  ts::WritePpm(dir / "in.ppm", ts::PatternPicture(24, 12, 3));
  ASSERT_EQ(Qvl({"prep", "in.ppm", "REF.BMP"}, dir.path).exitCode, 0);
  ASSERT_EQ(Qvl({"make", "REF.BMP"}, dir.path).exitCode, 0);
  ASSERT_EQ(Qvl({"png", "REF.QVL", "REF.PNG"}, dir.path).exitCode, 0);
  const std::string qvl = QVL_BINARY;
  const struct {
    const char* shell;     // run in the folder
    const char* same;      // the file that must equal `as`
    const char* as;
    const char* errHas;    // on standard error; empty: nothing there
  } kCases[] = {
      {"prep - IN.BMP < in.ppm > REPORT.TXT", "IN.BMP", "REF.BMP", ""},
      {"prep in.ppm - > OUT.BMP", "OUT.BMP", "REF.BMP", "-: 24 x 12 kept"},
      {"prep - - < in.ppm > BOTH.BMP", "BOTH.BMP", "REF.BMP", "-: 24 x 12 kept"},
      {"png - OUT.PNG < REF.QVL", "OUT.PNG", "REF.PNG", ""},
      {"png REF.QVL - > PIPE.PNG", "PIPE.PNG", "REF.PNG", ""},
      {"info - < REF.QVL > INFO.TXT", "", "", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.shell);
    const ts::RunResult r = ts::RunCommand("/bin/bash", {"-c", "'" + qvl + "' " + c.shell}, dir.path, 60);
    EXPECT_EQ(r.exitCode, 0) << ts::Describe(r);
    if (*c.same) {
      EXPECT_EQ(ts::ReadBytes(dir / c.same), ts::ReadBytes(dir / c.as));
    }
    if (*c.errHas) {
      EXPECT_THAT(r.err, HasSubstr(c.errHas));
    } else {
      EXPECT_EQ(r.err, "");
    }
  }
  const std::vector<uint8_t> info = ts::ReadBytes(dir / "INFO.TXT");
  EXPECT_THAT(std::string(info.begin(), info.end()), HasSubstr("-\n  header     FDh, segment 2000h"));
  // Several files written: "-" is a name, which --force alone writes.
  const ts::RunResult sprite = Qvl({"sprite", "in.ppm", "-", "M.QVL"}, dir.path);
  EXPECT_EQ(sprite.exitCode, 1) << ts::Describe(sprite);
  EXPECT_THAT(sprite.err, HasSubstr("the name does not end in .QVL"));
}

TEST(HostileOutputs, ASignalDuringTheSaveLeavesNoTemporary) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    for (const bool unnamed : {true, false}) {
      SCOPED_TRACE(testing::Message() << "signal " << signal << (unnamed ? ", unnamed files" : ", named temporary"));
      ts::ScratchDir dir("outputs-signal");
      ts::WritePpm(dir / "in.ppm", ts::PatternPicture(320, 200));  // a 32 KiB bitmap: 500 slowed writes
      ts::WriteBytes(dir / "OUT.BMP", kOld);
      const pid_t pid = StartSlowQvl({"prep", "in.ppm", "OUT.BMP"}, dir.path, dir / "SAVING", unnamed);
      ASSERT_GT(pid, 0);
      const bool saving = WaitFor(dir / "SAVING", 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      ::kill(pid, signal);
      int status = 0;
      ::waitpid(pid, &status, 0);
      ASSERT_TRUE(saving) << "the save never began";
      ASSERT_TRUE(WIFSIGNALED(status)) << "the run did not end by the signal";
      EXPECT_EQ(WTERMSIG(status), signal);
      EXPECT_EQ(ts::ReadBytes(dir / "OUT.BMP"), kOld);
      EXPECT_EQ(Entries(dir.path), (std::vector<std::string>{"OUT.BMP", "SAVING", "in.ppm"}));
    }
  }
}

// A copy of qvl beside a stand-in for the converter: a shell script, run in the stand-in's folder.
struct StandIn {
  explicit StandIn(const std::string& script) {
    fs::copy_file(QVL_BINARY, dir / "qvl");
    std::ofstream(dir / "quorvel") << "#!/bin/sh\n" << script;
    fs::permissions(dir / "quorvel", fs::perms::owner_all);
    fs::create_directory(dir / "tmp");
    ts::WriteBytes(dir / "PIC.BMP", ts::Build4BitBmp(8, 8, Bytes(32, 0x12)));
  }
  ts::RunResult Make(std::vector<std::string> args, int timeoutSeconds = 60) const {
    args.insert(args.begin(), "make");
    ts::RunSetup setup;
    setup.workDir = dir.path;
    setup.timeoutSeconds = timeoutSeconds;
    setup.environment = {"TMPDIR=" + (dir / "tmp").string()};
    ts::RunResult r = ts::RunCommand((dir / "qvl").string(), args, setup);
    EXPECT_FALSE(ts::HasSanitizerReport(r.err)) << r.err;
    return r;
  }
  ts::ScratchDir dir{"make-standin"};
};

// A process that is gone (or only waits to be reaped).
bool Ended(const fs::path& pidFile) {
  std::ifstream in(pidFile);
  pid_t pid = 0;
  if (!(in >> pid) || pid <= 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return true;
    const size_t close = text.rfind(')');
    if (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z') return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Converters that would hold qvl make for ever, flood it, or crash; inputs it must not wait on.
TEST(HostileMake, ConvertersAndInputsThatWouldHoldIt) {
  {
    SCOPED_TRACE("closes its outputs and hangs, with a child of its own");
    StandIn standIn("sleep 1000 & echo $! > KID\nexec >&- 2>&-\nexec sleep 1000\n");
    const auto start = std::chrono::steady_clock::now();
    const ts::RunResult r = standIn.Make({"--timeout", "2", "PIC.BMP"}, 30);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(r.exitCode, 1) << ts::Describe(r);
    EXPECT_THAT(r.out, HasSubstr("PIC.BMP: refused: the converter did not finish within 2 s"));
    EXPECT_TRUE(Ended(standIn.dir / "KID")) << "the converter's child lives on";
  }
  {
    SCOPED_TRACE("floods its output with one line");
    StandIn standIn("head -c 100000000 /dev/zero | tr '\\0' A\nexit 1\n");
    const ts::RunResult r = standIn.Make({"PIC.BMP"});
    EXPECT_EQ(r.exitCode, 1) << r.out.size() << " bytes of output";
    EXPECT_THAT(r.out.substr(0, 40), testing::StartsWith("PIC.BMP: refused: AAAA"));
    EXPECT_LT(r.out.size(), 64u * 1024) << "the converter's output kept whole";
    EXPECT_THAT(r.out, HasSubstr(" bytes left out]"));
  }
  {
    SCOPED_TRACE("crashes");
    StandIn standIn("kill -SEGV $$\n");
    const ts::RunResult r = standIn.Make({"PIC.BMP"});
    EXPECT_EQ(r.exitCode, 1) << ts::Describe(r);
    EXPECT_THAT(r.out, HasSubstr("PIC.BMP: refused: the converter was killed by signal 11 (Segmentation fault)"));
  }
  {
    SCOPED_TRACE("a FIFO as the bitmap, and as the .QVL");
    StandIn standIn("exit 0\n");
    ASSERT_EQ(::mkfifo((standIn.dir / "PIPE.BMP").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((standIn.dir / "PIC.QVL").c_str(), 0644), 0);
    const ts::RunResult r = standIn.Make({"PIPE.BMP", "PIC.BMP"}, 30);
    EXPECT_FALSE(r.timedOut) << "qvl make waited on the FIFO";
    EXPECT_THAT(r.out, HasSubstr("PIPE.BMP: refused: cannot read it: is a FIFO (a named pipe), not a regular file"));
    EXPECT_THAT(r.out,
                HasSubstr("PIC.BMP: refused: cannot write PIC.QVL: is a FIFO (a named pipe), not a regular file"));
    EXPECT_EQ(fs::status(standIn.dir / "PIC.QVL").type(), fs::file_type::fifo);
  }
}

// Stopped by a signal while the converter runs: qvl ends by that signal, the converter with it,
// and its run folder is gone.
TEST(HostileMake, ASignalLeavesNoRunFolderAndNoConverter) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(testing::Message() << "signal " << signal);
    StandIn standIn("echo $$ > RUNNING\nexec sleep 1000\n");
    // A name in lower case, so that the converter runs in a folder of its own.
    fs::rename(standIn.dir / "PIC.BMP", standIn.dir / "pic.bmp");
    ts::RunSetup setup;
    setup.workDir = standIn.dir.path;
    setup.environment = {"TMPDIR=" + (standIn.dir / "tmp").string()};
    const pid_t pid = ts::StartQuiet((standIn.dir / "qvl").string(), {"make", "pic.bmp"}, setup);
    ASSERT_NE(pid, -1);
    const bool running = WaitFor(standIn.dir / "RUNNING", 30);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::kill(pid, signal);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(running) << "the converter never ran";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
    EXPECT_TRUE(Entries(standIn.dir / "tmp").empty()) << Entries(standIn.dir / "tmp").front();
    EXPECT_TRUE(Ended(standIn.dir / "RUNNING")) << "the converter lives on";
  }
}

// With few descriptors allowed and many jobs asked for, every file is still made.
TEST(HostileMake, JobsStayWithinTheDescriptorLimit) {
  ts::ScratchDir dir("make-descriptors");
  std::vector<std::string> args = {"-c", "ulimit -n 64 && exec \"$0\" make -j 200 \"$@\"", QVL_BINARY};
  for (int i = 0; i < 300; ++i) {
    const std::string name = "P" + std::to_string(i) + ".BMP";
    ts::WriteBytes(dir / name, ts::Build4BitBmp(8, 2, Bytes(8, uint8_t(i))));
    args.push_back(name);
  }
  const ts::RunResult r = ts::RunCommand("/bin/sh", args, dir.path, 300);
  EXPECT_EQ(r.exitCode, 0) << r.err << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
  EXPECT_THAT(r.out, HasSubstr("qvl make: 300 of 300 made, 0 refused"));
}

// Names in JSON are UTF-8 as they are; a byte that is not UTF-8 becomes U+FFFD.
TEST(HostileOutputs, InfoJsonKeepsUtf8Names) {
  ts::ScratchDir dir("info-json");
  const Bytes image = WriteMemoryImage(EncodeGetPutArray(ts::RandomImage(8, 2, 3)));
  const std::vector<std::string> names = {"\xC3\x89.QVL", "\xE2\x82\xAC\xF0\x9F\x98\x80.QVL", "A\xFF\xC3.QVL",
                                          "\xC2\x9B\x7F.QVL", "\xED\xA0\x80.QVL"};
  for (const std::string& name : names) ts::WriteBytes(dir / name, image);
  std::vector<std::string> args = {"info", "--json"};
  args.insert(args.end(), names.begin(), names.end());
  const ts::RunResult r = Qvl(args, dir.path);
  EXPECT_EQ(r.exitCode, 0) << ts::Describe(r);
  EXPECT_THAT(r.out, HasSubstr("\"file\": \"\xC3\x89.QVL\""));
  EXPECT_THAT(r.out, HasSubstr("\"file\": \"\\u009B\\u007F.QVL\""));
  ts::WriteBytes(dir / "out.json", Bytes(r.out.begin(), r.out.end()));
  const ts::RunResult parsed = ts::RunCommand(
      "/usr/bin/python3",
      {"-c", "import json, sys; print(ascii([o['file'] for o in json.load(open(sys.argv[1], encoding='utf-8'))]))",
       (dir / "out.json").string()});
  EXPECT_EQ(parsed.out,
            "['\\xc9.QVL', '\\u20ac\\U0001f600.QVL', 'A\\ufffd\\ufffd.QVL', '\\x9b\\x7f.QVL', "
            "'\\ufffd\\ufffd\\ufffd.QVL']\n")
      << ts::Describe(parsed);
}

}  // namespace
