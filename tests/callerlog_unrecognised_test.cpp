// Whole-program tests of --unrecognised FILE: the report of the caller-log
// lines that no event rule matched, its summary line, and that the option
// changes nothing else a run writes.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <tuple>

#include "program_fixture.h"

namespace quorvale::testing {
namespace {

const std::string kSeparator(40, '*');

// Every rule once (rule 16 twice), near misses, a preamble, entries of two
// lines and of one, a line matching rules 1 and 28, and a last line that
// begins an entry. The numbers are the lines' numbers in the log.
const std::string kLog = dosLines({
    "TriBBS caller log",                                             // 1
    "JOHN DOE logged on at 01-14-95 23:00 at 2400 baud on Node 1.",  // 2
    kSeparator,                                                      // 3
    "JOHN DOE logged on at 01-15-95 13:45 at 2400 baud on Node 1.",  // 4: rule 1
    "Uploaded file: A.ZIP.",                                         // 5: rule 2
    "Uploaded to SYSOP: B.ZIP.",                                     // 6
    "Uploaded bad file: C.ZIP.",                                     // 7
    "Downloaded file: FILE.ZIP.",                                    // 8
    "Executed door: LORD at 13:50.",                                 // 9
    "Returned from door at 14:00.",                                  // 10
    "Entered message 1 in Main Board.",                              // 11
    "Read Bulletin No. 1.",                                          // 12
    "Filled out questionnaire: NEWUSER.",                            // 13
    "NEW USER added: JOHN DOE",                                      // 14
    "Incorrect password entered: X",                                 // 15
    "Caller was previously locked out.",                             // 16
    "Chat started at 13:55.",                                        // 17
    "Keyboard input time-out.",                                      // 18
    "Requested chat.",                                               // 19
    "Loss of carrier.",                                              // 20
    "Tried to enter a duplicate message.",                           // 21
    "Edited user JOHN DOE.",                                         // 22
    "Edited file FILE.ZIP.",                                         // 23
    "Edited message 12.",                                            // 24
    "Edited events.",                                                // 25
    "Viewed CALLERS.LOG.",                                           // 26
    "Sorted File lists.",                                            // 27
    "Packed User base.",                                             // 28
    "Moved file: X.ZIP to area 2.",                                  // 29
    "Removed File: X.ZIP.",                                          // 30: rule 27
    "Edited the user JOHN DOE.",                                     // 31: an extra word
    "edited user JOHN DOE.",                                         // 32: lower case
    "[LORD] JOHN DOE slew the Red Dragon.",                          // 33: from a door
    "Executed door: LORD",                                           // 34: no start time
    "Caf\x82 door\tscore: 12",                                       // 35: CP437 and a tab
    "JOHN DOE logged off at 01-15-95 14:05.",                        // 36: rule 28
    kSeparator,                                                      // 37
    "MARY ROE logged on at 01-15-95 15:00 at 0 baud on Node 1.",     // 38
    "MARY ROE logged off at 01-15-95 15:10.",                        // 39
    kSeparator,                                                      // 40
    "Node 2 restarted.",                                             // 41
    kSeparator,                                                      // 42
    "SAM LEE logged on at 01-15-95 16:00 at 9600 baud on Node 2, logged off at 01-15-95 16:30.",
    "Requested chat.",                        // 44: rule 16
    "SAM LEE hung up.",                       // 45
    kSeparator,                               // 46
    "ANN POE logged off at 01-15-95 17:10.",  // 47
});

const std::string kExpectedReport =
    "31: Edited the user JOHN DOE.\n"
    "32: edited user JOHN DOE.\n"
    "33: [LORD] JOHN DOE slew the Red Dragon.\n"
    "34: Executed door: LORD\n"
    "35: Caf\xc3\xa9 door?score: 12\n"
    "45: SAM LEE hung up.\n"
    "\n"
    "Lines read but not analysed by the event rules:\n"
    "1 (before the first separator): TriBBS caller log\n"
    "2 (before the first separator): JOHN DOE logged on at 01-14-95 23:00 at 2400 baud on Node "
    "1.\n"
    "38 (entry of two lines): MARY ROE logged on at 01-15-95 15:00 at 0 baud on Node 1.\n"
    "39 (entry of two lines): MARY ROE logged off at 01-15-95 15:10.\n"
    "41 (entry of one line): Node 2 restarted.\n"
    "47 (last line, begins an entry): ANN POE logged off at 01-15-95 17:10.\n"
    "\n"
    "Summary:\n"
    "Lines read: 47\n"
    "Lines in analysed entries: 36\n"
    "Lines read but not analysed: 6\n"
    "Separator lines: 5\n"
    "Lines matched by at least one rule: 30\n"
    "Rule 1 \"logged on\": 2\n"
    "Rule 2 \"Uploaded file:\": 1\n"
    "Rule 3 \"Uploaded to\": 1\n"
    "Rule 4 \"Uploaded bad\": 1\n"
    "Rule 5 \"Downloaded file:\": 1\n"
    "Rule 6 \"Executed door:\": 1\n"
    "Rule 7 \"Returned from\": 1\n"
    "Rule 8 \"Entered message\": 1\n"
    "Rule 9 \"Read Bulletin\": 1\n"
    "Rule 10 \"Filled out questionnaire:\": 1\n"
    "Rule 11 \"NEW USER added:\": 1\n"
    "Rule 12 \"Incorrect password\": 1\n"
    "Rule 13 \"Caller was previously\": 1\n"
    "Rule 14 \"Chat started\": 1\n"
    "Rule 15 \"Keyboard input\": 1\n"
    "Rule 16 \"Requested chat.\": 2\n"
    "Rule 17 \"Loss of\": 1\n"
    "Rule 18 \"Tried to enter\": 1\n"
    "Rule 19 \"Edited user\": 1\n"
    "Rule 20 \"Edited file\": 1\n"
    "Rule 21 \"Edited message\": 1\n"
    "Rule 22 \"Edited events.\": 1\n"
    "Rule 23 \"Viewed CALLERS.LOG.\": 1\n"
    "Rule 24 \"Sorted File\": 1\n"
    "Rule 25 \"Packed User\": 1\n"
    "Rule 26 \"Moved file:\": 1\n"
    "Rule 27 \"Removed File:\": 1\n"
    "Rule 28 \"logged off\": 2\n"
    "Lines no rule matched: 6\n";

const std::string kExpectedSummary =
    "quorvale: caller log: 47 lines read, 36 in analysed entries, 30 matched by a rule (lines per "
    "rule 1 to 28: 2 1 1 1 1 1 1 1 1 1 1 1 1 1 1 2 1 1 1 1 1 1 1 1 1 1 1 2), 6 matched by none; "
    "report in unrecognised.txt\n";

// Every file under the directory but `except`, by its path there.
std::map<std::string, std::string> filesOf(const TempDir& dir, const std::string& except = "") {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    if (!entry.is_regular_file()) continue;
    std::string name = std::filesystem::relative(entry.path(), dir.path()).string();
    // The date of the run in "Quorvale.Run" and the time in the history
    // differ from run to run.
    if (name == "Quorvale.sqlite") {
      files[name] = historyRows(entry.path().string());
    } else if (name != except) {
      files[name] = withoutRunDate(dir.read(name));
    }
  }
  return files;
}

TEST(Unrecognised, ReportOfEveryRuleNearMissesAndLinesNotAnalysed) {
  TempDir dir;
  writeBoard(dir, kLog);
  ProgramResult run = runProgram(dir.path(), {"--unrecognised", "unrecognised.txt"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(dir.read("unrecognised.txt"), kExpectedReport);
  EXPECT_EQ(run.err, kExpectedSummary);
}

// For cron: under --quiet the summary goes to standard error only when some
// line matched no rule; the separator that ends a log is a separator line.
TEST(Unrecognised, QuietRunsReportOnlyLinesNoRuleMatched) {
  const std::string clean = logOfCallers(3);  // 26 lines, the last a separator
  const std::string cleanSummary =
      "quorvale: caller log: 26 lines read, 21 in analysed entries, 21 matched by a rule (lines "
      "per rule 1 to 28: 3 0 0 0 3 3 3 3 3 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 3), 0 matched by "
      "none; report in unrecognised.txt\n";
  struct Case {
    const char* what;
    std::string log;
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {"a clean log, quietly", clean, {"-q"}, ""},
      {"a clean log", clean, {}, cleanSummary},
      {"a log with lines no rule matched, quietly", kLog, {"-q"}, kExpectedSummary},
      {"a log with lines no rule matched", kLog, {}, kExpectedSummary},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeBoard(dir, c.log);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--unrecognised", "unrecognised.txt"});
    ProgramResult run = runProgram(dir.path(), args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, c.err);
    if (c.log == clean) {
      const std::string report = dir.read("unrecognised.txt");
      EXPECT_EQ(report.find("Lines read but not analysed by the event rules:\n"), 0u) << report;
      EXPECT_NE(report.find("\nSeparator lines: 4\n"), std::string::npos) << report;
      EXPECT_NE(report.find("\nLines no rule matched: 0\n"), std::string::npos) << report;
    } else {
      EXPECT_EQ(dir.read("unrecognised.txt"), kExpectedReport);
    }
  }
}

// With --json as well, the document carries the summary's counts; without
// --unrecognised it has no such member.
TEST(Unrecognised, CountsGoIntoTheJsonExport) {
  TempDir dir;
  writeBoard(dir, kLog);
  ProgramResult run =
      runProgram(dir.path(), {"--unrecognised", "unrecognised.txt", "--json", "totals.json"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  nlohmann::json lines = nlohmann::json::parse(dir.read("totals.json"))["log_lines"];
  EXPECT_EQ(lines["lines_read"], 47);
  EXPECT_EQ(lines["lines_in_analysed_entries"], 36);
  EXPECT_EQ(lines["lines_not_analysed"], 6);
  EXPECT_EQ(lines["separator_lines"], 5);
  EXPECT_EQ(lines["lines_matched"], 30);
  EXPECT_EQ(lines["lines_unmatched"], 6);
  std::vector<long> perRule(28, 1);
  perRule[0] = perRule[15] = perRule[27] = 2;
  EXPECT_EQ(lines["lines_per_rule"], nlohmann::json(perRule));

  TempDir plain;
  writeBoard(plain, kLog);
  ASSERT_EQ(runProgram(plain.path(), {"--json", "totals.json"}).exitCode, 0);
  EXPECT_FALSE(nlohmann::json::parse(plain.read("totals.json")).contains("log_lines"));
}

TEST(Unrecognised, TheOptionChangesNoOtherFileNorTheConsole) {
  for (std::vector<std::string> switches : {std::vector<std::string>{}, {"/A", "/E2"}}) {
    TempDir plain;
    TempDir reported;
    writeBoard(plain, kLog);
    writeBoard(reported, kLog);
    ProgramResult without = runProgram(plain.path(), switches);
    switches.insert(switches.begin(), "--unrecognised=unrecognised.txt");
    ProgramResult with = runProgram(reported.path(), switches);
    ASSERT_EQ(without.exitCode, 0) << without.err;
    ASSERT_EQ(with.exitCode, 0) << with.err;
    EXPECT_EQ(without.err, "");
    EXPECT_EQ(with.out, without.out);
    EXPECT_EQ(filesOf(reported, "unrecognised.txt"), filesOf(plain));
    EXPECT_FALSE(plain.exists("unrecognised.txt"));
    EXPECT_EQ(reported.read("unrecognised.txt"), kExpectedReport);
  }
}

TEST(Unrecognised, TimingsShowTheReportAsTheLastStep) {
  TempDir dir;
  writeBoard(dir, kLog);
  ProgramResult run =
      runProgram(dir.path(), {"--timings", "-q", "--unrecognised", "unrecognised.txt"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "");
  ASSERT_EQ(run.err.substr(0, kExpectedSummary.size()), kExpectedSummary);
  std::string timings = run.err.substr(kExpectedSummary.size());
  std::size_t housekeeping = timings.find("\n  housekeeping ");
  std::size_t report = timings.find("\n  unrecognised report ");
  std::size_t whole = timings.find("\n  whole run ");
  EXPECT_NE(housekeeping, std::string::npos) << timings;
  EXPECT_NE(report, std::string::npos) << timings;
  EXPECT_LT(housekeeping, report);
  EXPECT_LT(report, whole);
}

// A report that cannot be written stops the run with one line naming it,
// after the board's files are complete: they are those of a run without
// the option, and no temporary file is left.
TEST(Unrecognised, AReportThatCannotBeWrittenFailsAfterTheBoardIsComplete) {
  // Mostly lines that no rule matches: the report is larger than any file
  // of the board, so a file-size limit between the two fails only the report.
  std::string bigLog = dosLines({"preamble", kSeparator,
                                 "JOHN DOE logged on at 01-15-95 13:45 "
                                 "at 2400 baud on Node 1."});
  for (int i = 0; i < 8000; ++i) bigLog += dosLines({"Line " + std::to_string(i) + " of a door."});
  bigLog += dosLines({"JOHN DOE logged off at 01-15-95 14:05.", kSeparator});
  struct Case {
    const char* what;
    std::string reportName;
    long fileSizeLimit;
    std::string error;
  };
  const Case cases[] = {
      {"a directory that does not exist", "missing/report.txt", -1,
       "quorvale: missing/report.txt: cannot create: No such file or directory\n"},
      {"a full disk", "report.txt", static_cast<long>(bigLog.size()) + 512,
       "quorvale: report.txt: write error: File too large\n"},
  };
  for (const Case& c : cases) {
    TempDir plain;
    TempDir failing;
    writeBoard(plain, bigLog);
    writeBoard(failing, bigLog);
    ProgramResult without = runProgram(plain.path(), {}, {}, c.fileSizeLimit);
    ProgramResult failed =
        runProgram(failing.path(), {"--unrecognised", c.reportName}, {}, c.fileSizeLimit);
    ASSERT_EQ(without.exitCode, 0) << c.what << without.err;
    EXPECT_EQ(failed.exitCode, 2) << c.what;
    EXPECT_EQ(failed.err, c.error) << c.what;
    EXPECT_EQ(failed.out, without.out) << c.what;
    EXPECT_EQ(filesOf(failing), filesOf(plain)) << c.what;
  }
}

// The analysis in pieces on several threads gives the report, its summary
// and the JSON counts of one thread: the log above, and a long one of its
// entries again and again (calls that run on across pieces, entries of one
// and two lines at the cuts), in pieces down to a few hundred bytes.
TEST(Unrecognised, EveryJobsAndPieceSizeGivesTheReportOfOneThread) {
  std::string firstSeparator = kSeparator + "\r\n";
  std::size_t bodyBegin = kLog.find(firstSeparator) + firstSeparator.size();
  std::size_t bodyEnd = kLog.rfind(firstSeparator) + firstSeparator.size();
  std::string longLog = kLog.substr(0, bodyEnd);
  for (int i = 0; i < 40; ++i) longLog += kLog.substr(bodyBegin, bodyEnd - bodyBegin);
  longLog += kLog.substr(bodyEnd);
  const std::vector<std::vector<std::string>> spreads = {
      {"--jobs=2"},
      {"--jobs=8"},
      {"--jobs=2", "--chunk-bytes=300"},
      {"--jobs=8", "--chunk-bytes=200"},
      {"--jobs=8", "--chunk-bytes=1"},
      {"--jobs=1", "--chunk-bytes=450"},
  };
  for (const std::string& log : {kLog, longLog}) {
    auto run = [&log](std::vector<std::string> args) {
      TempDir dir;
      writeBoard(dir, log);
      args.insert(args.end(), {"--unrecognised", "unrecognised.txt", "--json", "totals.json"});
      ProgramResult result = runProgram(dir.path(), args);
      EXPECT_EQ(result.exitCode, 0) << result.err;
      nlohmann::json lines = nlohmann::json::parse(dir.read("totals.json"))["log_lines"];
      return std::make_tuple(dir.read("unrecognised.txt"), result.err, lines.dump());
    };
    auto one = run({"--jobs=1"});
    EXPECT_NE(std::get<2>(one), "null");
    if (log == kLog) {
      EXPECT_EQ(std::get<0>(one), kExpectedReport);
    }
    for (const std::vector<std::string>& spread : spreads) {
      EXPECT_EQ(run(spread), one) << ::testing::PrintToString(spread) << " of " << log.size();
    }
  }
}

}  // namespace
}  // namespace quorvale::testing
