// Whole-program tests of warnings: every warning the console shows is also
// one line "quorvale: warning: ..." on standard error, under --quiet too,
// and neither the exit code nor any file of the board depends on --quiet.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "program_fixture.h"

namespace quorvale::testing {
namespace {

const std::string kSeparator(40, '*');
const std::string kLongDoor = "THE VERY LONG NAME OF A DOOR THAT GOES ON AND ON";
const std::string kLongConference = "A CONFERENCE WHOSE NAME IS FAR TOO LONG TO KEEP WHOLE";

// A log with a single call from 13:00 to 14:00, closed by a separator on each side. The middle
// lines fall inside the call, so their times should lie within that hour.
std::string callWith(const std::vector<std::string>& middle) {
  std::vector<std::string> lines = {"preamble", kSeparator,
                                    "JOHN DOE logged on at 01-15-95 13:00 at 2400 baud on Node 1."};
  lines.insert(lines.end(), middle.begin(), middle.end());
  lines.push_back("JOHN DOE logged off at 01-15-95 14:00.");
  lines.push_back(kSeparator);
  return dosLines(lines);
}

struct Case {
  const char* what;
  // Runs once for the loud board and once for the quiet one, so it must build the same files each
  // time.
  std::function<void(const TempDir&)> prepare;  // the board before the run
  std::vector<std::string> args;
  std::string warning;      // the text after "quorvale: warning: "
  // When this is empty, the test expects the whole standard error text, without its prefix, as a
  // line of its own on the console.
  std::string consoleLine;  // how the console shows it (with its line breaks)
};

TEST(Warnings, ReachStandardErrorAlsoUnderQuiet) {
  const std::string log = logOfCallers(2);
  const std::string counted =
      "The caller log TRIBBS\\Mwork\\Callers.log was already counted by "
      "the run of ";
  // The hex escape ends at the J only because J is no hex digit; a tail starting with A to F would
  // be swallowed by it. The tail has 7 bytes, so 6 are reported as following the Ctrl-Z.
  const std::string ctrlZTail = "\x1aJUNK\r\n";
  const Case cases[] = {
      {"a door name too long",
       [](const TempDir& dir) {
         writeBoard(dir, callWith({"Executed door: " + kLongDoor + " at 13:10.",
                                   "Returned from door at 13:20."}));
       },
       {},
       "Invalid Door Name:" + kLongDoor,
       "\nInvalid Door Name:" + kLongDoor + "\n"},
      {"a conference name too long",
       [](const TempDir& dir) {
         writeBoard(dir, callWith({"Entered message 7 in " + kLongConference + "."}));
       },
       {},
       "Invalid Conference Name:" + kLongConference,
       "\nInvalid Conference Name:" + kLongConference + "\n"},
      {"a Ctrl-Z ends the reading under --rotate",
       [&](const TempDir& dir) { writeBoard(dir, log + ctrlZTail); },
       {"--rotate"},
       "TRIBBS\\Mwork\\Callers.log: a Ctrl-Z at byte " + std::to_string(log.size()) +
           " ended the reading; the " + std::to_string(ctrlZTail.size() - 1) +
           " bytes after it wait for the next run.",
       ""},
      {"the log was counted already",
       [&](const TempDir& dir) {
         writeBoard(dir, log);
         // This first run counts the log, so that the run under test finds it already counted. A
         // failed ASSERT_EQ leaves only this lambda, not the whole test.
         ASSERT_EQ(runProgram(dir.path(), {}).exitCode, 0);
       },
       {"/A"},
       counted,
       ""},
      {"the analysed log is missing",
       [](const TempDir& dir) {
         writeBoard(dir, "");
         std::filesystem::remove(dir.file("TRIBBS/MWORK/CALLERS.LOG"));
       },
       {},
       "TRIBBS\\Mwork\\Callers.log: the analysed caller log is missing; it is created empty "
       "and this run counts no call (configuration line 5 names the TriBBS directory "
       "\"TRIBBS\")",
       "\nTRIBBS\\Mwork\\Callers.log: the analysed caller log is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir loud;
    TempDir quiet;
    c.prepare(loud);
    c.prepare(quiet);
    // Taken after the preparation, so it already includes what a first run made there has written.
    const FileSnapshot before = boardState(loud);
    ProgramResult shown = runProgram(loud.path(), c.args);
    std::vector<std::string> quietArgs = c.args;
    quietArgs.push_back("--quiet");
    ProgramResult silent = runProgram(quiet.path(), quietArgs);
    EXPECT_EQ(shown.exitCode, 0);
    EXPECT_EQ(silent.exitCode, 0);
    EXPECT_EQ(silent.out, "");
    // One line on standard error, the same with and without --quiet; the
    // already-counted notice ends with the date of the first run.
    for (const ProgramResult* result : {&shown, &silent}) {
      const std::string prefix = "quorvale: warning: " + c.warning;
      EXPECT_EQ(result->err.substr(0, prefix.size()), prefix) << result->err;
      // The first line break must be the last character, which means exactly one line. Empty
      // output would pass here, since npos equals 0 - 1, and is caught by the prefix check above.
      EXPECT_EQ(result->err.find('\n'), result->err.size() - 1) << result->err;
    }
    // The case is recognised by its arguments alone, so another case with just "/A" would be
    // treated the same way. Its two boards had separate first runs, whose dates may differ, so
    // their messages are not compared.
    const bool countedAlready = c.args == std::vector<std::string>{"/A"};
    if (!countedAlready) {
      EXPECT_EQ(shown.err, silent.err);
    }
    // The line keeps its final line break, so the search below finds it only as a complete line,
    // including the date that the expected prefix leaves out.
    const std::string line = shown.err.substr(std::string("quorvale: warning: ").size());
    EXPECT_NE(shown.out.find(c.consoleLine.empty() ? "\n" + line : c.consoleLine),
              std::string::npos)
        << shown.out;
    FileSnapshot after = boardState(loud);
    EXPECT_TRUE(after == boardState(quiet));
    if (countedAlready) {
      // A log that was already counted must leave the board exactly as the first run left it.
      EXPECT_TRUE(after == before);
    }
  }
}

}  // namespace
}  // namespace quorvale::testing
