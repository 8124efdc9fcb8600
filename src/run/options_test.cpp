#include "run/options.h"

#include <gtest/gtest.h>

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

TEST(CommandLine, RecountAndRotate) {
  const std::pair<std::vector<std::string>, std::pair<bool, bool>> cases[] = {
      {{"/A"}, {false, false}},
      {{"/A", "--recount"}, {true, false}},
      {{"--rotate", "/A"}, {false, true}},
      {{"--rec", "--rot", "/A"}, {true, true}},
  };
  for (const auto& [words, expected] : cases) {
    CommandLine line = parse(words);
    SCOPED_TRACE(::testing::PrintToString(words));
    ASSERT_EQ(line.error, "");
    EXPECT_EQ(line.options.recount, expected.first);
    EXPECT_EQ(line.options.rotate, expected.second);
    EXPECT_EQ(line.options.switches, std::vector<std::string>{"/A"});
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

TEST(CommandLine, RejectedArguments) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--bogus=1", "/A"}, "unknown option '--bogus'"},
      {{"-x"}, "unknown option '-x'"},
      {{"-E3"}, "unknown option '-E'"},
      {{"-qx"}, "unknown option '-x'"},
      {{"--d"}, "option '--d' is ambiguous; possibilities: '--directory' '--drive'"},
      {{"--r"}, "option '--r' is ambiguous; possibilities: '--recount' '--rotate'"},
      {{"--rotate=yes"}, "option '--rotate' doesn't allow an argument"},
      {{"--help=yes"}, "option '--help' doesn't allow an argument"},
      {{"--drive"}, "option '--drive' requires an argument"},
      {{"-C"}, "option '-C' requires an argument"},
      {{"--directory"}, "option '--directory' requires an argument"},
      {{"--drive", "C:"}, "--drive C:: expected a value such as C:=/srv/dos/c"},
  };
  for (const auto& [words, error] : cases) {
    EXPECT_EQ(parse(words).error, error) << ::testing::PrintToString(words);
  }
}

TEST(CommandLine, HelpNamesEveryOption) {
  std::string help = helpText();
  for (const char* name :
       {"--directory=DIR", "-C,", "--drive=X:=DIR", "-q, --quiet", "--recount", "--rotate",
        "--timings", "-h, --help", "-V, --version", "/A", "/E1", "-?", "/?"}) {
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
