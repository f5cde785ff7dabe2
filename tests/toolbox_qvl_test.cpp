// The qvl command's own surface: help, unknown commands, and bad usage alike in every command.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/test_support.h"

using testing::HasSubstr;
using testing::Not;

namespace {

TEST(QvlCommand, HelpListsCommandsAndBadUsageIsExitTwo) {
  const test_support::RunResult help = test_support::RunCommand(QVL_BINARY, {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_THAT(help.out, HasSubstr("usage: qvl COMMAND"));

  const test_support::RunResult none = test_support::RunCommand(QVL_BINARY, {});
  EXPECT_EQ(none.exitCode, 2);
  EXPECT_THAT(none.err, HasSubstr("usage: qvl COMMAND"));

  // An unknown command is refused in two lines: the word, and the commands to choose from.
  const test_support::RunResult unknown = test_support::RunCommand(QVL_BINARY, {"frobnicate"});
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_EQ(unknown.err, "qvl: unknown command 'frobnicate'\n"
                         "commands: build, prep, make, info, png, basic, sprite, sheet, screen "
                         "(qvl help tells more)\n");

  // A command name with a control sequence in it comes back harmless.
  const test_support::RunResult hostile = test_support::RunCommand(QVL_BINARY, {"\x1b]2;X\a"});
  EXPECT_EQ(hostile.exitCode, 2);
  EXPECT_THAT(hostile.err, HasSubstr("unknown command '\\x1b]2;X\\x07'"));
  EXPECT_THAT(hostile.err, Not(HasSubstr("\x1b")));
  // Written as the converter writes names: well-formed UTF-8 and a backslash as they are, a
  // byte that is no UTF-8 escaped.
  const test_support::RunResult named = test_support::RunCommand(QVL_BINARY, {"caf\xc3\xa9\\\xe9"});
  EXPECT_EQ(named.exitCode, 2);
  EXPECT_THAT(named.err, HasSubstr("unknown command 'caf\xc3\xa9\\\\xe9'"));
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// `qvl help`, `qvl help COMMAND` and `qvl --version`: each on standard output with exit 0, or a
// refusal on standard error with exit 2.
TEST(QvlCommand, HelpCommandAndVersion) {
  const std::string overview = test_support::RunCommand(QVL_BINARY, {"--help"}).out;
  const std::string makeHelp = test_support::RunCommand(QVL_BINARY, {"make", "--help"}).out;
  ASSERT_THAT(makeHelp, HasSubstr("usage: qvl make"));
  const struct {
    std::vector<std::string> args;
    int exitCode;
    std::string out, errHas;
  } kCases[] = {
      {{"help"}, 0, overview, ""},
      {{"-h"}, 0, overview, ""},
      {{"help", "help"}, 0, overview, ""},
      {{"help", "make"}, 0, makeHelp, ""},
      {{"make", "-h"}, 0, makeHelp, ""},
      {{"--version"}, 0, "qvl " QUORVEL_VERSION "\n", ""},
      {{"help", "frob"}, 2, "", "unknown command 'frob'"},
      {{"help", "make", "info"}, 2, "", "name one command"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const test_support::RunResult r = test_support::RunCommand(QVL_BINARY, c.args);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.out, c.out);
    if (c.errHas.empty()) EXPECT_EQ(r.err, "");
    else EXPECT_THAT(r.err, HasSubstr(c.errHas));
  }
  EXPECT_THAT(overview, HasSubstr("qvl help [COMMAND]"));
  EXPECT_THAT(overview, HasSubstr("qvl --version"));
}

// Every command `qvl --help` lists answers bad usage in the same two lines: the problem, then the
// usage line its help opens with and where the help is; nothing on standard output.
TEST(QvlCommand, EveryCommandReportsBadUsageInOneShape) {
  const test_support::RunResult help = test_support::RunCommand(QVL_BINARY, {"--help"});
  std::vector<std::string> names;
  bool listed = false;
  for (const std::string& line : Lines(help.out)) {
    if (line == "Commands:") listed = true;
    else if (listed && line.starts_with("  ")) names.push_back(line.substr(2, line.find(' ', 2) - 2));
  }
  ASSERT_GE(names.size(), 8u) << help.out;
  for (const std::string& name : names) {
    SCOPED_TRACE("qvl " + name);
    const std::vector<std::string> usage = Lines(test_support::RunCommand(QVL_BINARY, {name, "--help"}).out);
    ASSERT_FALSE(usage.empty()) << "no help";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{name, "--bogus"}, std::vector<std::string>{name, "IN", "--bogus", "OUT"}}) {
      const test_support::RunResult r = test_support::RunCommand(QVL_BINARY, args);
      EXPECT_EQ(r.exitCode, 2);
      EXPECT_EQ(r.out, "");
      const std::vector<std::string> lines = Lines(r.err);
      ASSERT_EQ(lines.size(), 2u) << r.err;
      EXPECT_EQ(lines[0], "qvl " + name + ": unknown option '--bogus'");
      EXPECT_TRUE(lines[1].starts_with(usage[0])) << lines[1];
      EXPECT_TRUE(lines[1].ends_with("  (qvl help " + name + " tells more)")) << lines[1];
    }
    // Too few arguments is bad usage of the same shape.
    const std::vector<std::string> bare = Lines(test_support::RunCommand(QVL_BINARY, {name}).err);
    ASSERT_EQ(bare.size(), 2u) << ::testing::PrintToString(bare);
    EXPECT_TRUE(bare[0].starts_with("qvl " + name + ": ")) << bare[0];
    EXPECT_TRUE(bare[1].ends_with("  (qvl help " + name + " tells more)")) << bare[1];
  }
  // A usage line that its help breaks in two comes back whole.
  const std::vector<std::string> sheet = Lines(test_support::RunCommand(QVL_BINARY, {"sheet", "--bogus"}).err);
  ASSERT_EQ(sheet.size(), 2u) << ::testing::PrintToString(sheet);
  EXPECT_TRUE(sheet[1].starts_with("usage: qvl sheet IN OUT.QVL --tile WxH [--first K] [--count N] [--mask MASK.QVL "
                                   "[--transparent N]] [prep options]  (")) << sheet[1];
}

}  // namespace
