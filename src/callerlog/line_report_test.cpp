#include "callerlog/line_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_fixture.h"

namespace quorvale {
namespace {

const std::string kSep(kEntrySeparator);

// The rules a test line "matches": each word "rN" stands for rule N.
RuleMask maskOf(std::string_view text) {
  RuleMask mask = 0;
  WordList words = splitWords(text);
  for (int n = 1; n <= words.count; ++n) {
    std::string_view word = words.word(n);
    if (word.size() > 1 && word[0] == 'r') {
      mask |= RuleMask{1} << (std::stoi(std::string(word.substr(1))) - 1);
    }
  }
  return mask;
}

// The record of the log's lines read from `reader`, which is at the start
// of a log or of a part of one that begins with a separator.
LineReport recordOf(TextReader& reader) {
  testing::TempDir dir;
  EntryStage stage;
  stage.path = dir.file("LastCall.pas");
  LineReport report;
  report.linesRead = readEntries(
      reader, stage,
      [&report](const LogLine& line) { noteAnalysedLine(report, line, maskOf(line.text)); },
      [&report](const LogLine& line, PassReason reason) { notePassedLine(report, line, reason); });
  return report;
}

const std::string kLog = testing::dosLines({
    "P1",       "P2",   kSep,                      // lines 1-3: preamble
    "A r1 r28", "x",    "y",    "B r5", kSep,      // 4-8: a line matching two rules, two unmatched
    "C",        kSep,                              // 9-10: an entry of one line
    "D",        "E",    kSep,                      // 11-13: an entry of two lines
    "F r2",     "z",    "G r2", kSep,              // 14-17
    "H r28",    "I r3", "w",    kSep,   "J",  "K"  // 18-23: a two-line entry at the end
});

// Each run as "FIRST+LINES@OFFSET", followed by its reason for the runs of
// lines not analysed.
std::vector<std::string> runsOf(const std::vector<LineRun>& runs, bool withReason = false) {
  std::vector<std::string> out;
  for (const LineRun& run : runs) {
    std::string text = std::to_string(run.firstLine);
    text += "+";
    text += std::to_string(run.lines);
    text += "@";
    text += std::to_string(run.offset);
    if (withReason) {
      text += " ";
      text += reasonText(run.reason);
    }
    out.push_back(text);
  }
  return out;
}

std::string at(std::string_view text) {
  std::string offset = "@";
  offset += std::to_string(kLog.find(text));
  return offset;
}

TEST(LineReport, CountsEachRuleALineMatchedAndJoinsNeighbouringLinesIntoRuns) {
  TextReader reader = TextReader::fromBytes(kLog);
  LineReport report = recordOf(reader);
  EXPECT_EQ(report.linesRead, 23);
  EXPECT_EQ(report.linesAnalysed, 10);
  EXPECT_EQ(report.linesMatched, 6);
  std::array<long, kEventRuleCount> perRule{};
  perRule[0] = 1;   // A
  perRule[1] = 2;   // F, G
  perRule[2] = 1;   // I
  perRule[4] = 1;   // B
  perRule[27] = 2;  // A, H
  EXPECT_EQ(report.linesPerRule, perRule);
  EXPECT_EQ(runsOf(report.unmatched),
            (std::vector<std::string>{"5+2" + at("x\r"), "15+1" + at("z\r"), "20+1" + at("w\r")}));
  EXPECT_EQ(
      runsOf(report.notAnalysed, true),
      (std::vector<std::string>{
          "1+2@0 before the first separator", "9+1" + at("C\r") + " entry of one line",
          "11+2" + at("D\r") + " entry of two lines", "22+2" + at("J\r") + " entry of two lines"}));
  EXPECT_EQ(linesIn(report.notAnalysed), 7);
  EXPECT_EQ(separatorLines(report), 6);
}

// Cut before a separator that ends an entry of two or more lines, the two
// parts read on their own (the second from its offset in the same log)
// give records that join into the record of the whole log.
TEST(LineReport, RecordsOfConsecutivePartsJoinIntoTheRecordOfTheWhole) {
  TextReader wholeReader = TextReader::fromBytes(kLog);
  LineReport whole = recordOf(wholeReader);
  for (const char* cutBefore : {"\r\n****************************************\r\nC",
                                "\r\n****************************************\r\nF",
                                "\r\n****************************************\r\nH",
                                "\r\n****************************************\r\nJ"}) {
    std::size_t cut = kLog.find(cutBefore) + 2;
    TextReader first = TextReader::fromBytes(kLog.substr(0, cut));
    LineReport joined = recordOf(first);
    TextReader second = TextReader::fromBytes(kLog);
    second.seek(cut);
    appendLineReport(joined, recordOf(second));
    SCOPED_TRACE(cut);
    EXPECT_EQ(joined.linesRead, whole.linesRead);
    EXPECT_EQ(joined.linesAnalysed, whole.linesAnalysed);
    EXPECT_EQ(joined.linesMatched, whole.linesMatched);
    EXPECT_EQ(joined.linesPerRule, whole.linesPerRule);
    EXPECT_EQ(runsOf(joined.unmatched), runsOf(whole.unmatched));
    EXPECT_EQ(runsOf(joined.notAnalysed, true), runsOf(whole.notAnalysed, true));
  }
}

// Runs that meet at the join become one; runs of different reasons do not.
TEST(LineReport, RunsThatMeetAtAJoinBecomeOne) {
  LineReport first;
  first.linesRead = 10;
  first.unmatched = {{9, 2, 900, PassReason{}}};
  first.notAnalysed = {{1, 2, 0, PassReason::kPreamble}};
  LineReport later;
  later.linesRead = 5;
  later.unmatched = {{1, 3, 1100, PassReason{}}, {5, 1, 1500, PassReason{}}};
  later.notAnalysed = {{3, 1, 1300, PassReason::kOneLineEntry}};
  appendLineReport(first, later);
  EXPECT_EQ(first.linesRead, 15);
  EXPECT_EQ(runsOf(first.unmatched), (std::vector<std::string>{"9+5@900", "15+1@1500"}));
  EXPECT_EQ(runsOf(first.notAnalysed, true),
            (std::vector<std::string>{"1+2@0 before the first separator",
                                      "13+1@1300 entry of one line"}));
}

}  // namespace
}  // namespace quorvale
