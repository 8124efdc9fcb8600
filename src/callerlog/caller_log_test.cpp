#include "callerlog/caller_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_fixture.h"

namespace quorvale {
namespace {

const std::string kSep(kEntrySeparator);

struct EntriesRead {
  std::vector<std::string> analysed;  // the lines handed to the rules, in order
  std::string lastEntry;              // the final content of the work file
};

EntriesRead readAll(const std::string& log) {
  testing::TempDir dir;
  EntryStage stage;
  stage.path = dir.file("LastCall.pas");
  TextReader reader = TextReader::fromBytes(log);
  EntriesRead result;
  readEntries(reader, stage,
              [&result](std::string_view line) { result.analysed.emplace_back(line); });
  saveStage(stage);
  result.lastEntry = dir.read("LastCall.pas");
  return result;
}

TEST(ReadEntries, CutsTheLogIntoEntriesOfThreeOrMoreLines) {
  struct Case {
    const char* what;
    std::string log;
    std::vector<std::string> analysed;
    std::string lastEntry;
  };
  const Case cases[] = {
      {"the preamble is never analysed",
       "x logged on\r\nstill preamble\r\n" + kSep + "\r\nA\r\nB\r\nC\r\n" + kSep + "\r\nD\r\n",
       {"A", "B", "C"},
       ""},
      {"a separator at the end is the last line of the last entry",
       kSep + "\r\nA\r\nB\r\nC\r\n" + kSep + "\r\n",
       {"A", "B", "C", kSep},
       "A\r\nB\r\nC\r\n" + kSep + "\r\n"},
      {"entries of one and two lines are read but not analysed",
       kSep + "\r\nA\r\n" + kSep + "\r\nB\r\nC\r\n" + kSep + "\r\nD\r\nE\r\nF\r\n" + kSep +
           "\r\nG\r\nH\r\n" + kSep + "\r\nI\r\n",
       {"D", "E", "F"},
       ""},
      {"a two-line call at the very end gains the separator and is analysed",
       kSep + "\r\nA\r\nB\r\n" + kSep + "\r\n",
       {"A", "B", kSep},
       "A\r\nB\r\n" + kSep + "\r\n"},
      {"a one-line entry at the end stays short",
       kSep + "\r\nA\r\n" + kSep + "\r\n",
       {},
       "A\r\n" + kSep + "\r\n"},
      {"two separators in a row give an empty entry",
       kSep + "\r\nA\r\nB\r\nC\r\n" + kSep + "\r\n" + kSep + "\r\nW\r\nX\r\nY\r\nZ\r\n",
       {"A", "B", "C", "W", "X", "Y", "Z"},
       "W\r\nX\r\nY\r\nZ\r\n"},
      {"a log ending with two separators leaves the work file empty",
       kSep + "\r\nA\r\nB\r\nC\r\n" + kSep + "\r\n" + kSep + "\r\n",
       {"A", "B", "C"},
       ""},
      {"lines without a separator are no entry", "A\r\nB\r\nC\r\nD\r\n", {}, ""},
      {"an empty log", "", {}, ""},
      {"a separator as the last line of the preamble", "P\r\n" + kSep + "\r\n", {}, ""},
      {"Ctrl-Z ends the log",
       kSep + "\r\nA\r\nB\r\nC\r\n\x1a" + "D\r\nE\r\n" + kSep + "\r\n",
       {"A", "B", "C"},
       "A\r\nB\r\nC\r\n"},
      {"LF-only line ends", "P\n" + kSep + "\nA\nB\nC\n" + kSep + "\nD\n", {"A", "B", "C"}, ""},
      {"a last line without a line end",
       kSep + "\r\nA\r\nB\r\nC",
       {"A", "B", "C"},
       "A\r\nB\r\nC\r\n"},
      {"empty lines are lines of the entry",
       kSep + "\r\n\r\nA\r\n\r\n" + kSep + "\r\nX\r\n",
       {"", "A", ""},
       ""},
      {"a line of 41 asterisks is no separator",
       kSep + "\r\nA\r\n" + kSep + "*\r\nB\r\n" + kSep + " \r\nC\r\n" + kSep + "\r\nZ\r\n",
       {"A", kSep + "*", "B", kSep + " ", "C"},
       ""},
  };
  for (const Case& c : cases) {
    EntriesRead read = readAll(c.log);
    EXPECT_EQ(read.analysed, c.analysed) << c.what;
    EXPECT_EQ(read.lastEntry, c.lastEntry) << c.what;
  }
}

TEST(ReadEntries, AHugeEntryGoesOnIntoTheWorkFile) {
  testing::TempDir dir;
  std::string log = kSep + "\r\n";
  std::string big;
  for (int i = 0; i < 40; ++i) big += "line " + std::to_string(i) + "\r\n";
  log += big + kSep + "\r\nA\r\nB\r\nC\r\n" + kSep + "\r\n" + big;

  EntryStage stage;
  stage.path = dir.file("LastCall.pas");
  stage.memoryLimit = 64;
  TextReader reader = TextReader::fromBytes(log);
  std::size_t analysed = 0;
  readEntries(reader, stage, [&analysed](std::string_view) { ++analysed; });
  saveStage(stage);
  EXPECT_EQ(analysed, 40u + 3u + 40u);
  EXPECT_EQ(dir.read("LastCall.pas"), big);
  EXPECT_FALSE(dir.exists("LastCall.pas.qvtmp"));
}

}  // namespace
}  // namespace quorvale
