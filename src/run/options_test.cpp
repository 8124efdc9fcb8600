#include "run/options.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quorvale {
namespace {

CommandLine parse(std::vector<std::string> words) {
  words.insert(words.begin(), "quorvale");
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  return parseCommandLine(static_cast<int>(argv.size()), argv.data());
}

struct AcceptedCase {
  std::vector<std::string> words;
  std::vector<std::string> switches;
  std::string directory;
  bool quiet;
  bool timings;
};

TEST(CommandLine, FormsAbbreviationsAndSwitchOrder) {
  const AcceptedCase cases[] = {
      {{}, {}, "", false, false},
      {{"/A", "/E3"}, {"/A", "/E3"}, "", false, false},
      {{"/A", "--quiet", "/e3", "-C", "board"}, {"/A", "/e3"}, "board", true, false},
      {{"--directory=board", "-q"}, {}, "board", true, false},
      {{"--directory", "board"}, {}, "board", false, false},
      {{"-Cboard", "--tim"}, {}, "board", false, true},
      {{"--qu", "--timing", "/L"}, {"/L"}, "", true, true},
      {{"/X", "x", "-"}, {"/X", "x", "-"}, "", false, false},
      // "--" ends the options: what follows is passed on as typed.
      {{"/A", "--", "-q", "--bogus"}, {"/A", "-q", "--bogus"}, "", false, false},
  };
  for (const AcceptedCase& c : cases) {
    CommandLine line = parse(c.words);
    SCOPED_TRACE(::testing::PrintToString(c.words));
    EXPECT_EQ(line.error, "");
    EXPECT_EQ(line.options.switches, c.switches);
    EXPECT_EQ(line.options.directory, c.directory);
    EXPECT_EQ(line.options.quiet, c.quiet);
    EXPECT_EQ(line.options.timings, c.timings);
    EXPECT_FALSE(line.options.help);
  }
}

TEST(CommandLine, HelpAndVersionInEveryForm) {
  for (const char* word : {"--help", "-h", "-?", "/?", "--he"}) {
    EXPECT_TRUE(parse({"/A", word}).options.help) << word;
  }
  for (const char* word : {"--version", "-V", "--vers"}) {
    EXPECT_TRUE(parse({word}).options.version) << word;
  }
}

TEST(CommandLine, DriveMappings) {
  CommandLine line = parse({"--drive", "c:=/srv/c", "--drive=D:=/srv/d"});
  ASSERT_EQ(line.error, "");
  EXPECT_EQ(line.options.drives, (DriveMap{{'C', "/srv/c"}, {'D', "/srv/d"}}));
}

TEST(CommandLine, JobsAndPieceSize) {
  struct Case {
    std::vector<std::string> words;
    unsigned jobs;
    std::uint64_t chunkBytes;
  };
  const Case cases[] = {
      {{}, 0, 0},
      {{"-j", "4"}, 4, 0},
      {{"-j1", "/A"}, 1, 0},
      {{"--jobs=8", "--chunk-bytes=300"}, 8, 300},
      {{"--jobs", "1024", "--chunk-bytes", "18446744073709551615"}, 1024, UINT64_MAX},
      {{"--chunk=1"}, 0, 1},
  };
  for (const Case& c : cases) {
    CommandLine line = parse(c.words);
    SCOPED_TRACE(::testing::PrintToString(c.words));
    EXPECT_EQ(line.error, "");
    EXPECT_EQ(line.options.jobs, c.jobs);
    EXPECT_EQ(line.options.chunkBytes, c.chunkBytes);
  }
}

TEST(CommandLine, RejectedArguments) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--bogus=1", "/A"}, "unknown option '--bogus'"},
      {{"-x"}, "unknown option '-x'"},
      {{"-E3"}, "unknown option '-E'"},
      {{"-qx"}, "unknown option '-x'"},
      {{"--d"}, "option '--d' is ambiguous; possibilities: '--directory' '--drive'"},
      {{"--help=yes"}, "option '--help' doesn't allow an argument"},
      {{"--drive"}, "option '--drive' requires an argument"},
      {{"-C"}, "option '-C' requires an argument"},
      {{"--directory"}, "option '--directory' requires an argument"},
      {{"--drive", "C:"}, "--drive C:: expected a value such as C:=/srv/dos/c"},
      {{"--jobs=0"}, "--jobs 0: expected a whole number from 1 to 1024"},
      {{"-j", "1025"}, "--jobs 1025: expected a whole number from 1 to 1024"},
      {{"-j", "two"}, "--jobs two: expected a whole number from 1 to 1024"},
      {{"--jobs=-1"}, "--jobs -1: expected a whole number from 1 to 1024"},
      {{"-j"}, "option '-j' requires an argument"},
      {{"--chunk-bytes=0"},
       "--chunk-bytes 0: expected a whole number from 1 to 18446744073709551615"},
      {{"--chunk-bytes=1k"},
       "--chunk-bytes 1k: expected a whole number from 1 to 18446744073709551615"},
      {{"--chunk-bytes=18446744073709551616"},
       "--chunk-bytes 18446744073709551616: expected a whole number from 1 to "
       "18446744073709551615"},
  };
  for (const auto& [words, error] : cases) {
    EXPECT_EQ(parse(words).error, error) << ::testing::PrintToString(words);
  }
}

TEST(CommandLine, HelpNamesEveryOption) {
  std::string help = helpText();
  for (const char* name : {"--directory=DIR", "-C,", "--drive=X:=DIR", "-q, --quiet", "--timings",
                           "-h, --help", "-V, --version", "-j, --jobs=N", "--chunk-bytes=N",
                           "testing aid", "/A", "/E1", "-?", "/?"}) {
    EXPECT_NE(help.find(name), std::string::npos) << name;
  }
}

TEST(CommandLine, VersionInGnuForm) {
  std::string text = versionText();
  EXPECT_EQ(text.substr(0, text.find('\n')), "quorvale 1.1.0");
  EXPECT_NE(text.find("\nCopyright (C) "), std::string::npos);
  EXPECT_NE(text.find("\nLicense MIT"), std::string::npos);
}

}  // namespace
}  // namespace quorvale
