// The program's options: --name words before the bitmap's name; the rest is the command line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/terminal/options.h"

using testing::HasSubstr;

namespace {

bool Parse(std::vector<const char*> words, Options& options, std::string& error) {
  words.insert(words.begin(), "quorvel");
  return ParseOptions(int(words.size()), words.data(), options, error);
}

TEST(Options, OptionsBeforeTheNameAndTheCommandLineAfter) {
  Options o;
  std::string error;
  ASSERT_TRUE(Parse({"--adapter", "ega", "--headless", "--snap-dir", "s", "--keys", "{Enter}", "--type-ahead=ab",
                     "--drive", "d", "--scale", "2", "--key-delay=250", "pic", "--keys", "  x "},
                    o, error))
      << error;
  EXPECT_EQ(o.adapter, "ega");
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.snapFolder, "s");
  EXPECT_EQ(o.keys, "{Enter}");
  EXPECT_EQ(o.typeAhead, "ab");
  EXPECT_EQ(o.driveFolder, "d");
  EXPECT_EQ(o.scale, 2);
  EXPECT_EQ(o.keyDelayMs, 250);
  EXPECT_FALSE(o.help);
  // After the name nothing is an option; the words are joined by single blanks as typed.
  EXPECT_EQ(o.commandLine, "pic --keys   x ");
}

TEST(Options, CommandLineCases) {
  const struct {
    std::vector<const char*> words;
    const char* commandLine;
  } kCases[] = {
      {{}, ""},
      {{"--headless"}, ""},
      {{"--", "--help"}, "--help"},
      {{"--headless", "--", "a", "b"}, "a b"},
      {{"   pic  "}, "   pic  "},
      {{"-x"}, "-x"},  // a single dash is a name, not an option
      {{"--keys", "--help"}, ""},  // an option's value is taken as it stands
      {{""}, ""},
      {{"", "x"}, " x"},
  };
  for (const auto& c : kCases) {
    Options o;
    std::string error;
    ASSERT_TRUE(Parse(c.words, o, error)) << error;
    EXPECT_EQ(o.commandLine, c.commandLine);
    EXPECT_FALSE(o.help);
  }
}

TEST(Options, FaultsAreRefused) {
  const struct {
    std::vector<const char*> words;
    const char* named;
  } kFaults[] = {
      {{"--frobnicate"}, "unknown option --frobnicate"},
      {{"--headless=yes"}, "takes no value"},
      {{"--keys"}, "needs a value"},
      {{"--snap-dir"}, "needs a value"},
      {{"--scale", "0"}, "from 1 to 8"},
      {{"--scale", "2x"}, "from 1 to 8"},
      {{"--key-delay", "-5"}, "from 0"},
  };
  for (const auto& f : kFaults) {
    Options o;
    std::string error;
    EXPECT_FALSE(Parse(f.words, o, error)) << f.named;
    EXPECT_THAT(error, HasSubstr(f.named));
  }
}

// -h is --help; a name that only looks like it (after --, or after the name) stays the command line.
TEST(Options, HelpAndVersionWords) {
  const struct {
    std::vector<const char*> words;
    bool help, version;
    const char* commandLine;
  } kCases[] = {
      {{"-h"}, true, false, ""},
      {{"--headless", "-h", "pic"}, true, false, "pic"},
      {{"--help"}, true, false, ""},
      {{"--version"}, false, true, ""},
      {{"--", "-h"}, false, false, "-h"},
      {{"pic", "-h"}, false, false, "pic -h"},
      {{"-H"}, false, false, "-H"},
      {{"-help"}, false, false, "-help"},
      {{"pic", "--version"}, false, false, "pic --version"},
  };
  for (const auto& c : kCases) {
    Options o;
    std::string error;
    ASSERT_TRUE(Parse(c.words, o, error)) << error;
    EXPECT_EQ(o.help, c.help) << c.words[0];
    EXPECT_EQ(o.version, c.version) << c.words[0];
    EXPECT_EQ(o.commandLine, c.commandLine);
  }
  Options o;
  std::string error;
  EXPECT_FALSE(Parse({"--version=2"}, o, error));
  EXPECT_THAT(error, HasSubstr("takes no value"));
}

TEST(Options, UsageNamesEveryOption) {
  Options o;
  std::string error;
  ASSERT_TRUE(Parse({"--help"}, o, error));
  EXPECT_TRUE(o.help);
  const std::string usage = UsageText("vga ega", "{Enter}");
  for (const char* name : {"--adapter", "--headless", "--snap-dir", "--keys", "--type-ahead", "--drive", "--scale",
                           "--key-delay", "--help", "-h", "--version", "--", "vga ega", "{Enter}"})
    EXPECT_THAT(usage, HasSubstr(name));
}

}  // namespace
