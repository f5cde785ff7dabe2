// Headless runs of the real program that end it every way there is: quietly (0), by the
// fatal error report (255, with its line and call-site address), by Ctrl+Break at the name
// prompt ("*Break*", 0) and by a key script that runs out while the program waits (3); on
// redirected standard streams and on a terminal, where the report asks for a key.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>

#include "tests/test_support.h"

using testing::HasSubstr;
using testing::Not;
using testing::IsEmpty;

namespace ts = test_support;
namespace fs = std::filesystem;

namespace {

const std::string kScriptEnded = "the key script ended while the program waited for a key";
const std::string kHitAnyKey = "Hit any key to return to system";

// The address of the first error line of `text`, empty when there is none.
std::string ErrorAddress(const std::string& text, int number) {
  char pattern[96];
  std::snprintf(pattern, sizeof pattern, "Error %02d occurred in module VERLOMAX at address ([0-9A-F]{4}:[0-9A-F]{4})",
                number);
  std::smatch m;
  return std::regex_search(text, m, std::regex(pattern)) ? m[1].str() : std::string();
}

std::vector<std::string> Arguments(const fs::path& drive, std::vector<std::string> extra) {
  std::vector<std::string> args{"--headless", "--drive", drive.string()};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

// Runs quorvel with a terminal as its standard input, output and error (nothing redirected);
// everything it writes is in `out`.
ts::RunResult RunOnTerminal(const std::vector<std::string>& args, const fs::path& workDir, int timeoutSeconds = 60) {
  ts::RunResult result;
  std::vector<std::string> argvStrings{ts::QuorvelBinary()};
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : argvStrings) argv.push_back(s.data());
  argv.push_back(nullptr);
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) {
    result.err = "forkpty failed";
    return result;
  }
  if (pid == 0) {
    if (chdir(workDir.c_str()) != 0) _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  while (true) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timedOut = true;
      kill(pid, SIGKILL);
      break;
    }
    pollfd fd{master, POLLIN, 0};
    if (poll(&fd, 1, int(std::min<long long>(left.count(), 1000))) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // the terminal's other side is closed: the program has ended
    result.out.append(buffer, size_t(n));
  }
  close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

TEST(EndRuns, ExitCodesOnRedirectedStreams) {
  struct Case {
    const char* what;
    std::vector<std::string> extra;
    int exitCode;
    std::string says;  // on standard error
    int errorNumber;   // of the error line, 0 for none
    bool bitmap = false;  // a 16x16 PIC.BMP on the drive
  };
  const Case cases[] = {
      {"Enter at the prompt", {"--keys", "{Enter}"}, 0, "Enter a filename here: \n", 0},
      {"no key to answer the prompt", {}, 3, kScriptEnded, 0},
      {"the script ends in the middle of the name", {"--keys", "pi"}, 3, kScriptEnded, 0},
      {"Ctrl+Break at the prompt", {"--keys", "{CtrlBreak}"}, 0, "Enter a filename here: *Break*\n", 0},
      {"Ctrl+Break after some letters", {"--keys", "pi{Backspace}c{CtrlBreak}x{Enter}"}, 0,
       "Enter a filename here: pc*Break*\n", 0},
      {"Ctrl+Break with keys typed ahead", {"--type-ahead", "ab", "--keys", "{CtrlBreak}"}, 0,
       "Enter a filename here: ab*Break*\n", 0},
      {"a nine-letter name", {"ABCDEFGHI"}, 255, "\n", 64},
      {"a typed nine-letter name", {"--keys", "abcdefghi{Enter}"}, 255, "\n", 64},
      {"a wildcard in the name", {"A*B"}, 255, "\n", 64},
      {"a typed wildcard", {"--keys", "pi?{Enter}"}, 255, "\n", 64},
      {"a folder that is not there", {"NODIR\\PIC"}, 255, "\n", 76},
      {"another drive", {"A:PIC"}, 255, "\n", 68},
      {"Esc in the command loop", {"--keys", "{Esc}", "pic"}, 0, "", 0, true},
      {"no key for the command loop", {"PIC"}, 3, kScriptEnded, 0, true},
      {"no key after other keys", {"--keys", "{Down}x{F1}", "PIC"}, 3, kScriptEnded, 0, true},
  };
  std::string openAddress;  // every open of the source reports the same call site
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ts::ScratchDir dir("e2e-end");
    const std::vector<uint8_t> bitmap = ts::Build4BitBmp(16, 16, std::vector<uint8_t>(16 * 8, 0x1E));
    if (c.bitmap) ts::WriteBytes(dir / "PIC.BMP", bitmap);
    const ts::RunResult r = ts::RunQuorvel(Arguments(dir.path, c.extra), dir.path);
    EXPECT_EQ(r.exitCode, c.exitCode) << ts::Describe(r);
    EXPECT_FALSE(r.timedOut);
    EXPECT_FALSE(ts::HasSanitizerReport(r.err)) << r.err;
    EXPECT_THAT(r.err, HasSubstr(c.says));
    EXPECT_THAT(r.err, Not(HasSubstr(kHitAnyKey))) << "no key prompt on a redirected console";
    EXPECT_EQ(r.err.find(kScriptEnded) != std::string::npos, c.exitCode == 3) << r.err;
    EXPECT_EQ(r.err.find("occurred in module") != std::string::npos, c.errorNumber != 0) << r.err;
    if (c.errorNumber) {
      const std::string address = ErrorAddress(r.err, c.errorNumber);
      EXPECT_FALSE(address.empty()) << r.err;
      if (openAddress.empty()) openAddress = address;
      EXPECT_EQ(address, openAddress);
    }
    if (c.bitmap) {
      const std::vector<fs::path> left = {dir / "PIC.BMP"};
      EXPECT_EQ(ts::FilesIn(dir.path), left);
      EXPECT_EQ(ts::ReadBytes(dir / "PIC.BMP"), bitmap);
    } else {
      EXPECT_THAT(ts::FilesIn(dir.path), IsEmpty()) << "no file made, none left behind";
    }
  }
}

TEST(EndRuns, OnATerminalTheReportWaitsForAKey) {
  struct Case {
    const char* what;
    std::vector<std::string> extra;
    int exitCode;
    std::vector<std::string> says;  // in this order
  };
  const Case cases[] = {
      {"the error report", {"--keys", "x", "ABCDEFGHI"}, 255, {"Error 64 occurred in module VERLOMAX", kHitAnyKey}},
      {"Ctrl+Break", {"--keys", "pic{CtrlBreak}{Enter}"}, 0, {"pic*Break*", kHitAnyKey}},
      {"the key script ends at the key prompt", {"ABCDEFGHI"}, 3,
       {"Error 64 occurred", kHitAnyKey, kScriptEnded}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ts::ScratchDir dir("e2e-end-tty");
    const ts::RunResult r = RunOnTerminal(Arguments(dir.path, c.extra), dir.path);
    EXPECT_EQ(r.exitCode, c.exitCode) << ts::Describe(r);
    EXPECT_FALSE(r.timedOut);
    EXPECT_FALSE(ts::HasSanitizerReport(r.out)) << r.out;
    size_t at = 0;
    for (const std::string& piece : c.says) {
      at = r.out.find(piece, at);
      ASSERT_NE(at, std::string::npos) << piece << "\n" << r.out;
    }
    if (c.exitCode != 3) {
      EXPECT_THAT(r.out, Not(HasSubstr(kScriptEnded)));
    }
    EXPECT_THAT(ts::FilesIn(dir.path), IsEmpty());
  }
}

}  // namespace
