/*
 * Checks the command line parser and the help and version texts, mostly with tables that pair the
 * words typed with the options or the exact error expected. The parse helper stands in for main:
 * it puts the program name in front and calls the parser within the test process. Many command
 * lines are parsed one after another this way, so the tests also depend on each parse starting
 * afresh.
 */
#include "run/options.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quorvale {
namespace {

// Takes the words by value because argv points into their characters, which must be writable and
// last until the parse is over. The result holds strings of its own, so it outlives them.
CommandLine parse(std::vector<std::string> words) {
  // getopt takes argv[0] for the program's name and skips it; without this the first word would be
  // lost.
  words.insert(words.begin(), "quorvale");
  std::vector<char*> argv;
  // The pointers are taken after the insertion, which may move the strings. No closing null
  // pointer is added; the parser appends one to its copy.
  for (std::string& word : words) argv.push_back(word.data());
  return parseCommandLine(static_cast<int>(argv.size()), argv.data());
}

// One command line that must be accepted and the options it gives. The members with defaults come
// last, so a case lists them only when it needs them.
struct AcceptedCase {
  std::vector<std::string> words;
  std::vector<std::string> switches;
  std::string directory;
  bool quiet;
  bool timings;
  std::string json = "";
  bool noRun = false;
  bool check = false;
};

// Long options may be cut to any prefix that fits a single row: "--che" is enough for --check,
// while "--ch" would fit --chunk-bytes too. Switches may stand before, between and after the
// options.
TEST(CommandLine, FormsAbbreviationsAndSwitchOrder) {
  const AcceptedCase cases[] = {
      {{}, {}, "", false, false},
      {{"/A", "/E3"}, {"/A", "/E3"}, "", false, false},
      {{"/A", "--quiet", "/e3", "-C", "board"}, {"/A", "/e3"}, "board", true, false},
      {{"--directory=board", "-q"}, {}, "board", true, false},
      {{"--directory", "board"}, {}, "board", false, false},
      {{"-Cboard", "--tim"}, {}, "board", false, true},
      {{"--qu", "--timing", "/L"}, {"/L"}, "", true, true},
      {{"--check", "/A", "/E5"}, {"/A", "/E5"}, "", false, false, "", false, true},
      {{"/A", "--che", "-q"}, {"/A"}, "", true, false, "", false, true},
      // "--" ends the options: what follows are switches, as typed.
      {{"/A", "--", "/e1", "/E5"}, {"/A", "/e1", "/E5"}, "", false, false},
      {{"/A", "--json", "out/t.json"}, {"/A"}, "", false, false, "out/t.json"},
      {{"--no-run", "--json=t.json"}, {}, "", false, false, "t.json", true},
      {{"--no", "--js", "t.json", "-q"}, {}, "", true, false, "t.json", true},
  };
  for (const AcceptedCase& c : cases) {
    CommandLine line = parse(c.words);
    // Names the command line in a failure, since all the cases share the checks below.
    SCOPED_TRACE(::testing::PrintToString(c.words));
    EXPECT_EQ(line.error, "");
    // Compares order and letter case: "/A --quiet /e3" must give "/A", "/e3", with the option
    // taken out from between them.
    EXPECT_EQ(line.options.switches, c.switches);
    EXPECT_EQ(line.options.directory, c.directory);
    EXPECT_EQ(line.options.quiet, c.quiet);
    EXPECT_EQ(line.options.timings, c.timings);
    EXPECT_EQ(line.options.json, c.json);
    EXPECT_EQ(line.options.noRun, c.noRun);
    EXPECT_EQ(line.options.check, c.check);
    EXPECT_FALSE(line.options.help);
  }
}

// One command line with --show or --color; the colour defaults to kAuto, as in Options.
struct ShowCase {
  std::vector<std::string> words;
  std::vector<std::string> switches;
  std::string showFile;
  ColourMode colour = ColourMode::kAuto;
};

// Covers a file name with a space, "-" taken as the value of --show, each synonym that GNU tools
// accept for WHEN apart from the plain words, and a repeated --color, where the later one counts.
TEST(CommandLine, ShowAndColourForms) {
  const ShowCase cases[] = {
      {{"--show", "BULLETIN.ANS"}, {}, "BULLETIN.ANS"},
      {{"--show=TOP UP.BBS", "--color=never"}, {}, "TOP UP.BBS", ColourMode::kNever},
      {{"--sh", "-", "--colo"}, {}, "-", ColourMode::kAlways},
      {{"--color=always", "--color=auto"}, {}, "", ColourMode::kAuto},
      {{"--color=yes"}, {}, "", ColourMode::kAlways},
      {{"--color=force"}, {}, "", ColourMode::kAlways},
      {{"--color=none"}, {}, "", ColourMode::kNever},
      {{"--color=no"}, {}, "", ColourMode::kNever},
      {{"--color=tty"}, {}, "", ColourMode::kAuto},
      {{"--color=if-tty", "/A"}, {"/A"}, "", ColourMode::kAuto},
  };
  for (const ShowCase& c : cases) {
    CommandLine line = parse(c.words);
    SCOPED_TRACE(::testing::PrintToString(c.words));
    EXPECT_EQ(line.error, "");
    EXPECT_EQ(line.options.switches, c.switches);
    EXPECT_EQ(line.options.showFile, c.showFile);
    // "--colo" has no value and must mean kAlways, unlike no --color at all, which leaves kAuto.
    EXPECT_EQ(line.options.colour, c.colour);
  }
}

// The two options are independent of each other and of their place beside /A. "--rec" and "--rot"
// are long enough to tell them apart; "--r" would fit both.
TEST(CommandLine, RecountAndRotate) {
  // The expected pair is recount first, then rotate.
  const std::pair<std::vector<std::string>, std::pair<bool, bool>> cases[] = {
      {{"/A"}, {false, false}},
      {{"/A", "--recount"}, {true, false}},
      {{"--rotate", "/A"}, {false, true}},
      {{"--rec", "--rot", "/A"}, {true, true}},
  };
  for (const auto& [words, expected] : cases) {
    CommandLine line = parse(words);
    SCOPED_TRACE(::testing::PrintToString(words));
    // ASSERT ends the test here, as the options of a refused command line say nothing.
    ASSERT_EQ(line.error, "");
    EXPECT_EQ(line.options.recount, expected.first);
    EXPECT_EQ(line.options.rotate, expected.second);
    EXPECT_EQ(line.options.switches, std::vector<std::string>{"/A"});
  }
}

// Each spelling takes its own way through the parser: "-?" comes back from getopt as an unknown
// option and "/?" as a plain argument, while the others reach their row in the table.
TEST(CommandLine, HelpAndVersionInEveryForm) {
  for (const char* word : {"--help", "-h", "-?", "/?", "--he"}) {
    EXPECT_TRUE(parse({"/A", word}).options.help) << word;
  }
  for (const char* word : {"--version", "-V", "--vers"}) {
    EXPECT_TRUE(parse({word}).options.version) << word;
  }
  // Whatever else is asked, as --no-run without an export.
  EXPECT_EQ(parse({"--no-run", "--help"}).error, "");
  // Without -V this line would be refused, both for the missing export and for the switch beside
  // --no-run.
  EXPECT_EQ(parse({"--no-run", "/A", "-V"}).error, "");
}

// In the last case the value is "-q": a required value takes the next word even when that looks
// like an option, so --quiet is not set there.
TEST(CommandLine, UnrecognisedReportFile) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, ""},
      {{"--unrecognised", "lines.txt"}, "lines.txt"},
      {{"/A", "--unrecognised=/tmp/x y.txt", "/E1"}, "/tmp/x y.txt"},
      {{"--unrec", "-q"}, "-q"},
  };
  for (const auto& [words, file] : cases) {
    CommandLine line = parse(words);
    EXPECT_EQ(line.error, "") << ::testing::PrintToString(words);
    EXPECT_EQ(line.options.unrecognised, file) << ::testing::PrintToString(words);
  }
  // An option between two switches must neither swallow the second one nor change their order.
  EXPECT_EQ(parse({"/A", "--unrecognised=x", "/E1"}).options.switches,
            (std::vector<std::string>{"/A", "/E1"}));
}

// Covers both ways of giving the value. The letter is stored in upper case, so "c:" gives drive
// 'C'.
TEST(CommandLine, DriveMappings) {
  CommandLine line = parse({"--drive", "c:=/srv/c", "--drive=D:=/srv/d"});
  ASSERT_EQ(line.error, "");
  EXPECT_EQ(line.options.drives, (DriveMap{{'C', "/srv/c"}, {'D', "/srv/d"}}));
}

// A 0 here means that the option was not given, a value that cannot be typed since the parser
// refuses it.
TEST(CommandLine, JobsAndPieceSize) {
  struct Case {
    std::vector<std::string> words;
    unsigned jobs;
    std::uint64_t chunkBytes;
  };
  // Includes both upper limits, 1024 jobs and the largest 64-bit number, which must still be
  // accepted; RejectedArguments tries the number just above each.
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

// The messages are compared word for word, so a change of wording, or of the table order for the
// ambiguous names, has to be made here too.
TEST(CommandLine, RejectedArguments) {
  // In "--drive C::" the first colon belongs to the value and the second to the message. "-E3" is
  // read as a cluster of letters and fails at the E, and "-j 1025" is reported under the long
  // name.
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
      {{"--check=yes"}, "option '--check' doesn't allow an argument"},
      {{"--drive"}, "option '--drive' requires an argument"},
      {{"-C"}, "option '-C' requires an argument"},
      {{"--directory"}, "option '--directory' requires an argument"},
      {{"--unrecognised"}, "option '--unrecognised' requires an argument"},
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
      {{"--json"}, "option '--json' requires an argument"},
      {{"--json="}, "option '--json' needs a file name"},
      {{"--no-run"}, "option '--no-run' needs an export to make (--json FILE or --html DIR)"},
      {{"/A", "--no-run", "--json", "t.json", "/E1"},
       "option '--no-run' starts no run, so the switch '/A' cannot be used with it"},
      {{"--show"}, "option '--show' requires an argument"},
      {{"--show="}, "option '--show' requires a file name"},
      {{"--color=Always"},
       "invalid argument 'Always' for '--color'; valid arguments are 'always', 'never' and "
       "'auto'"},
      {{"--color="},
       "invalid argument '' for '--color'; valid arguments are 'always', 'never' and 'auto'"},
      {{"--html"}, "option '--html' requires an argument"},
      {{"--html="}, "option '--html' needs a directory name"},
      {{"--no-run", "--html", "site", "/A"},
       "option '--no-run' starts no run, so the switch '/A' cannot be used with it"},
      {{"--h"}, "option '--h' is ambiguous; possibilities: '--html' '--history' '--help'"},
  };
  for (const auto& [words, error] : cases) {
    // Compares the error alone; what the options hold after a refusal is not tested.
    EXPECT_EQ(parse(words).error, error) << ::testing::PrintToString(words);
  }
}

// An argument that is neither an option, nor an option's value, nor a
// switch stops the command line, with the switches on the line after.
TEST(CommandLine, UnknownSwitches) {
  // Where several words are wrong, the first one is reported: after "--" that is "-q", not
  // "--bogus". A lone "-" is a plain argument to getopt and so fails as a switch.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"/X"}, "/X"},
      {{"/A", "x"}, "x"},
      {{"-"}, "-"},
      {{"/A/E1"}, "/A/E1"},
      {{"/E3x", "/A"}, "/E3x"},
      {{""}, ""},
      // "--" ends the options, not the check of the switches.
      {{"/A", "--", "-q", "--bogus"}, "-q"},
      // As in GNU tools, the value of --color follows "=" only.
      {{"--color", "never"}, "never"},
      {{"--no-run", "--json", "t.json", "A"}, "A"},
  };
  for (const auto& [words, argument] : cases) {
    CommandLine line = parse(words);
    SCOPED_TRACE(::testing::PrintToString(words));
    EXPECT_EQ(line.error, "unknown switch '" + argument + "'");
    // Replaces the default hint for this kind of error only, as the check after the loop shows
    // with an unknown option.
    EXPECT_EQ(line.hint,
              "Switches: /A /L /E1 /E2 /E3 /E4 /E5 (upper or lower case). Try 'quorvale --help' "
              "for more information.");
  }
  EXPECT_EQ(parse({"--bogus"}).hint, "Try 'quorvale --help' for more information.");
}

// A switch may stand beside --html as long as there is a run; the same export with --no-run takes
// none.
TEST(CommandLine, ExportsAfterTheRunOrWithout) {
  CommandLine run = parse({"/A", "--html", "site"});
  ASSERT_EQ(run.error, "");
  EXPECT_EQ(run.options.htmlDirectory, "site");
  EXPECT_FALSE(run.options.noRun);
  EXPECT_EQ(run.options.switches, std::vector<std::string>{"/A"});
  CommandLine noRun = parse({"--no-run", "--html=/var/www/bbs"});
  ASSERT_EQ(noRun.error, "");
  EXPECT_TRUE(noRun.options.noRun);
  EXPECT_EQ(noRun.options.htmlDirectory, "/var/www/bbs");
  // Asking for help lifts the demand for an export.
  EXPECT_EQ(parse({"--no-run", "--help"}).error, "");
}

// Looks for fragments of the text, so the layout may change freely. The list is written by hand: a
// new option is not checked until it is added here.
TEST(CommandLine, HelpNamesEveryOption) {
  std::string help = helpText();
  // The forms with "=" and brackets also check how helpText joins a name to its value.
  for (const char* name : {"--directory=DIR",
                           "-C,",
                           "--drive=X:=DIR",
                           "-q, --quiet",
                           "--recount",
                           "--rotate",
                           "--timings",
                           "--check",
                           "--json=FILE",
                           "--no-run",
                           "--html=DIR",
                           "--unrecognised=FILE",
                           "--show=FILE",
                           "--color[=WHEN]",
                           "-h, --help",
                           "-V, --version",
                           "-j, --jobs=N",
                           "--chunk-bytes=N",
                           "testing aid",
                           "/A",
                           "/E1",
                           "-?",
                           "/?"}) {
    EXPECT_NE(help.find(name), std::string::npos) << name;
  }
}

TEST(CommandLine, VersionInGnuForm) {
  std::string text = versionText();
  // Compares the first line whole, so this number has to change together with kReleaseVersion.
  EXPECT_EQ(text.substr(0, text.find('\n')), "quorvale 1.1.0");
  // The leading line break requires the words to stand at the start of a line; the year is left
  // open.
  EXPECT_NE(text.find("\nCopyright (C) "), std::string::npos);
  EXPECT_NE(text.find("\nLicense MIT"), std::string::npos);
}

}  // namespace
}  // namespace quorvale
