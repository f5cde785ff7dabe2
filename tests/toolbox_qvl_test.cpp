// The qvl command's own surface: help, unknown commands and the exit codes of bad usage.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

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

  const test_support::RunResult unknown = test_support::RunCommand(QVL_BINARY, {"frobnicate"});
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_THAT(unknown.err, HasSubstr("unknown command 'frobnicate'"));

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

}  // namespace
