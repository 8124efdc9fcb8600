// The analysis in pieces: whatever the pieces and the jobs, every file and
// the console end as one reading of the whole log leaves them, and a
// failure is the one that reading meets first.

#include <gtest/gtest.h>

#include <climits>

#include "callerlog_fixture.h"
#include "common/failure.h"

namespace quorvale::testing {
namespace {

struct Result {
  Outcome outcome;
  std::string failure;  // the message, when the analysis failed
};

Result analyseSpread(const std::string& log, const TestSpread& spread,
                     const std::vector<std::pair<std::string, std::string>>& files = {}) {
  Result result;
  try {
    result.outcome = analyse(log, files, {"lord", "Legend of the Red Dragon"}, spread);
  } catch (const Failure& failure) {
    result.failure = failure.what();
  }
  return result;
}

void expectSame(const Result& got, const Result& want, const std::string& what) {
  EXPECT_EQ(got.failure, want.failure) << what;
  EXPECT_EQ(got.outcome.console, want.outcome.console) << what;
  EXPECT_EQ(got.outcome.store, want.outcome.store) << what;
  for (int n = 1; n <= 5; ++n) EXPECT_EQ(got.outcome.tem[n], want.outcome.tem[n]) << what << n;
  EXPECT_EQ(got.outcome.newUsers, want.outcome.newUsers) << what;
  EXPECT_EQ(got.outcome.lastCall, want.outcome.lastCall) << what;
}

// Piece sizes from one byte up (every size while the pieces are smaller
// than an entry, so that the pieces start after every separator), on one
// thread and on three.
void expectEveryPieceSizeGivesTheSame(
    const std::string& log, const std::vector<std::pair<std::string, std::string>>& files = {}) {
  Result whole = analyseSpread(log, {1, 0}, files);
  for (std::uint64_t bytes = 1; bytes <= log.size() + 1; bytes += bytes < 48 ? 1 : 97) {
    for (unsigned jobs : {1u, 3u}) {
      if (jobs == 1 && bytes % 3 != 0) continue;
      expectSame(analyseSpread(log, {jobs, bytes}, files), whole,
                 "pieces of " + std::to_string(bytes) + " on " + std::to_string(jobs));
      if (::testing::Test::HasFailure()) return;
    }
  }
  expectSame(analyseSpread(log, {8, 0}, files), whole, "8 jobs, pieces by size");
}

std::string call(const std::string& name, const std::string& on, const std::string& off,
                 const std::vector<std::string>& between = {}) {
  std::string text = logonLine(name, on) + "\r\n";
  for (const std::string& line : between) text += line + "\r\n";
  return text + logoffLine(name, off) + "\r\n";
}

const std::string kSep = kSeparator + "\r\n";

// A log whose calls cross entries in every way the state of a call can.
std::string crossingLog() {
  std::string log = "TriBBS caller log\r\nJOHN DOE logged on at 01-15-95 09:00 at 2400 baud.\r\n";
  log += kSep +
         call("JOHN DOE", "13:45", "14:05", {"Downloaded file: FILE.ZIP.", "Read Bulletin No. 3."});
  // A logon in one entry, its logoff in the next.
  log += kSep + logonLine("JANE ROE", "15:00", "14400E") + "\r\nUploaded file: A.ZIP.\r\n" +
         "Entered message 2 in Main Board.\r\n";
  log += kSep + "Downloaded file: B.ZIP.\r\nRequested chat.\r\n" + logoffLine("JANE ROE", "15:20") +
         "\r\n";
  // A logon in one entry and nothing counted before its logoff in the next.
  log += kSep + logonLine("QUIET", "15:30") + "\r\nNothing.\r\nNothing.\r\n";
  log += kSep + "Nothing.\r\nNothing.\r\n" + logoffLine("QUIET", "15:55") + "\r\n";
  // A door started in one entry and left in the next.
  log += kSep + call("BOB", "16:00", "16:30", {"Executed door: lord at 16:05."});
  log += kSep + logonLine("BOB", "17:00") + "\r\nReturned from door at 17:10.\r\n" +
         logoffLine("BOB", "17:20") + "\r\n";
  // A new user added in one entry, closed in a later one, with short and
  // empty entries between.
  log += kSep + "NEW USER added: NEW GUY\r\n" + logonLine("NEW GUY", "18:00") + "\r\nHello.\r\n";
  log += kSep + "one line\r\n" + kSep + kSep + "two\r\nlines\r\n";
  log += kSep + "Filled out questionnaire: NEWUSER.\r\nLoss of carrier.\r\n" +
         logoffLine("NEW GUY", "18:30") + "\r\n";
  // Activity after a logoff counts with the next call.
  log += kSep + call("JOHN DOE", "19:00", "19:10") + "Loss of carrier.\r\nRequested chat.\r\n";
  log += kSep + call("JOHN DOE", "20:00", "20:10");
  // Long names, lone line ends, a line too long to keep.
  log += kSep +
         call("SYSOP", "21:00", "21:05",
              {"Executed door: " + std::string(50, 'D') + " at 21:01.",
               "Returned from door at 21:03.", "Entered message 1 in " + std::string(60, 'C') + ".",
               "Uploaded bad file: " + std::string(300, 'X')});
  log += kSep + logonLine("LF USER", "22:00") + "\nDownloaded file: LF.ZIP.\r" +
         logoffLine("LF USER", "22:10") + "\n";
  // Enough callers for the legend to come again before caller 41.
  for (int n = 0; n < 42; ++n) {
    std::string name = "CALLER " + std::to_string(n % 7);
    log += kSep + call(name, "23:0" + std::to_string(n % 10), "23:5" + std::to_string(n % 10),
                       {n % 3 == 0 ? "Executed door: LOGON.BAT at 23:01." : "Nothing."});
  }
  return log + kSep;
}

// Not re-run under other job counts: AnalysisInPieces (it sets the jobs and pieces
// itself, in the process)
TEST(AnalysisInPieces, EntriesAndCallsThatCrossPiecesInEveryWay) {
  std::string log = crossingLog();
  expectEveryPieceSizeGivesTheSame(log);
  // The same log without its last separator, and ended inside a call.
  expectEveryPieceSizeGivesTheSame(log.substr(0, log.size() - kSep.size()));
  expectEveryPieceSizeGivesTheSame(log + logonLine("LATE", "23:59") + "\r\nUploaded file: Z.\r\n");
}

TEST(AnalysisInPieces, ACtrlZInAMiddlePieceEndsTheLogThere) {
  std::string before = crossingLog();
  std::string after = call("AFTER", "10:00", "10:05") + kSep + call("AFTER", "11:00", "11:05");
  for (const std::string& log :
       {before + "\x1a" + after, before.substr(0, 900) + "\x1a" + before.substr(900) + after,
        before + call("JOHN DOE", "12:00", "12:05") + "\x1a" + kSep + after}) {
    expectEveryPieceSizeGivesTheSame(log);
  }
}

// A store whose counter `line` (1 to 78) holds `value`, the rest 0.
std::string storeWith(int line, const std::string& value) {
  std::vector<std::string> lines(78, "0");
  lines[28] = "01-01-95 00:00";
  lines[29] = "01-01-95 00:01.";
  lines[static_cast<std::size_t>(line - 1)] = value;
  return dosLines(lines);
}

TEST(AnalysisInPieces, ACountThatOverflowsOnlyWhenThePiecesAreAddedFailsAsOnOneThread) {
  std::string calls;
  for (int n = 0; n < 6; ++n) calls += kSep + call("JOHN DOE", "13:45", "14:05", {"Nothing."});
  // Logons, and connection-speed row 3 (2400 baud): each piece of one or
  // two calls fits, the sum of all does not.
  const std::pair<int, std::string> stores[] = {
      {kLogons, std::to_string(INT_MAX - 4)},
      {30 + 3, std::to_string(INT_MAX - 3)},
  };
  for (const auto& [line, value] : stores) {
    std::vector<std::pair<std::string, std::string>> files = {
        {"Quorvale.Dat", storeWith(line, value)}};
    Result whole = analyseSpread("log\r\n" + calls + kSep, {1, 0}, files);
    EXPECT_NE(whole.failure.find("does not fit in 32 bits"), std::string::npos) << whole.failure;
    expectEveryPieceSizeGivesTheSame("log\r\n" + calls + kSep, files);
  }
}

TEST(AnalysisInPieces, ACountThatOverflowsAndComesBackWithinAPieceStillFails) {
  // Doors used: the second call adds one door, the third takes one away
  // (a system door left twice); on a store at the top, the second call's
  // logoff does not fit even though the piece adds nothing in all.
  std::string log = "log\r\n" + kSep +
                    call("A", "10:00", "10:10",
                         {"Executed door: LOGON.BAT at 10:01.", "Returned from door at 10:02."}) +
                    kSep + call("B", "11:00", "11:10", {"Executed door: lord at 11:01."}) + kSep +
                    call("C", "12:00", "12:10",
                         {"Executed door: LOGON.BAT at 12:01.", "Returned from door at 12:02.",
                          "Returned from door at 12:03."}) +
                    kSep;
  std::vector<std::pair<std::string, std::string>> files = {
      {"Quorvale.Dat", storeWith(kDoorsUsed, std::to_string(INT_MAX))}};
  Result whole = analyseSpread(log, {1, 0}, files);
  EXPECT_NE(whole.failure.find("doors"), std::string::npos) << whole.failure;
  expectSame(analyseSpread(log, {2, 1u << 20}, files), whole, "one piece");
  expectEveryPieceSizeGivesTheSame(log, files);
}

// One entry whose lines make more than a piece may hold: it is put out as
// it goes, in the same places on one thread and on several.
TEST(AnalysisInPieces, AnEntryTooLargeToHoldIsPutOutAsItGoes) {
  std::string entry;
  for (int n = 0; entry.size() < (12u << 20); ++n) {
    entry += call("CALLER " + std::to_string(n % 50), "10:00", "10:30",
                  {"Downloaded file: F" + std::to_string(n % 9) + ".ZIP."});
  }
  std::string log = "log\r\n" + kSep + call("FIRST", "09:00", "09:10", {"Nothing."}) + kSep +
                    entry + kSep + call("LAST", "23:00", "23:10", {"Nothing."}) + kSep;
  Result whole = analyseSpread(log, {1, 0});
  EXPECT_EQ(whole.failure, "");
  EXPECT_GT(whole.outcome.tem[1].size(), 4u << 20);
  expectSame(analyseSpread(log, {3, 0}), whole, "3 jobs");
  expectSame(analyseSpread(log, {3, 100000}), whole, "3 jobs, small pieces");
}

TEST(AnalysisInPieces, SplitsOnlyAfterSeparatorLines) {
  std::string log =
      "pre\r\n" + kSep + "a\r\nb\r\n" + kSep + "c\n" + kSeparator + "\r" + "d\r\n" + kSep + kSep;
  TextReader reader = TextReader::fromBytes(log);
  std::vector<LogPiece> pieces = splitCallerLog(reader, 1);
  std::vector<std::uint64_t> starts;
  for (const LogPiece& piece : pieces) starts.push_back(piece.begin);
  std::uint64_t first = 5 + kSep.size();
  std::uint64_t second = first + 6 + kSep.size();
  std::uint64_t third = second + 2 + kSeparator.size() + 1;
  std::uint64_t fourth = third + 3 + kSep.size();
  // No piece starts after the last line: the separator there is read as
  // the end of the log.
  EXPECT_EQ(starts, (std::vector<std::uint64_t>{0, first, second, third, fourth}));
  for (std::size_t k = 0; k + 1 < pieces.size(); ++k) EXPECT_EQ(pieces[k].end, pieces[k + 1].begin);
  EXPECT_EQ(pieces.back().end, UINT64_MAX);
  TextReader again = TextReader::fromBytes(log);
  EXPECT_EQ(splitCallerLog(again, log.size()).size(), 1u);
}

// Pieces of every size: each piece but the last ends at an entry boundary
// (after a separator line) whose separator line starts `bytes` or more
// after the piece's start, and at the first such boundary; the pieces
// follow each other from byte 0.
TEST(AnalysisInPieces, EachPieceEndsAtTheFirstEntryBoundaryItsSizeReaches) {
  std::string log = "pre\r\n" + kSep + "a\r\nb\r\n" + kSep + kSep + "c\r\n" + kSep + "dd\r\n" +
                    kSep + "e\r\nf\r\ng\r\n" + kSep + "h\r\n";
  // Each entry boundary with the start of the separator line before it.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> boundaries;
  for (std::size_t at = log.find(kSep); at != std::string::npos; at = log.find(kSep, at + 1)) {
    if (at + kSep.size() < log.size()) boundaries.push_back({at, at + kSep.size()});
  }
  ASSERT_EQ(boundaries.size(), 6u);
  for (std::uint64_t bytes = 1; bytes <= log.size() + 1; ++bytes) {
    TextReader reader = TextReader::fromBytes(log);
    std::vector<LogPiece> pieces = splitCallerLog(reader, bytes);
    std::vector<std::uint64_t> ends;
    std::uint64_t begin = 0;
    while (true) {
      auto reached = std::find_if(boundaries.begin(), boundaries.end(),
                                  [&](const auto& b) { return b.first >= begin + bytes; });
      if (reached == boundaries.end()) break;
      ends.push_back(reached->second);
      begin = reached->second;
    }
    ASSERT_EQ(pieces.size(), ends.size() + 1) << bytes << " bytes";
    EXPECT_EQ(pieces.front().begin, 0u) << bytes << " bytes";
    for (std::size_t k = 0; k < ends.size(); ++k) {
      EXPECT_EQ(pieces[k].end, ends[k]) << bytes << " bytes, piece " << k;
      EXPECT_EQ(pieces[k + 1].begin, ends[k]) << bytes << " bytes, piece " << k + 1;
    }
    EXPECT_EQ(pieces.back().end, UINT64_MAX) << bytes << " bytes";
  }
}

}  // namespace
}  // namespace quorvale::testing
