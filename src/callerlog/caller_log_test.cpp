/*
 * Checks how the caller log is cut into entries, from raw bytes to the two things the entry loop
 * leaves behind: the lines handed to its callbacks and the byte offsets from which the work file
 * is written. Small logs pass through one helper that reads them from memory, runs the loop and
 * then saves the stage, and tables of cases compare the outcome with what is expected. Larger logs
 * are built in code, and one is also read from a file and held against the helper's result for the
 * same bytes. No piece is ever passed, so each reading covers the whole log.
 */
#include "callerlog/caller_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_fixture.h"

namespace quorvale {
namespace {

// A std::string copy, so that + can join the separator to the literals around it when a test log
// is built.
const std::string kSep(kEntrySeparator);

struct EntriesRead {
  std::vector<std::string> analysed;  // the lines handed to the rules, in order
  std::string lastEntry;              // the final content of the work file
  // What the entry loop told of each line: "N a" for a line handed to the
  // rules, "N p REASON" for one passed over; separators are not told.
  std::vector<std::string> fates;
  // Separators count here although they leave no fate: the first case of the fates table reads 13
  // lines and tells of 9.
  long linesRead = 0;
};

EntriesRead readAll(const std::string& log) {
  testing::TempDir dir;
  EntryStage stage;
  stage.path = dir.file("LastCall.pas");
  TextReader reader = TextReader::fromBytes(log);
  EntriesRead result;
  // Indexed by the numeric value of PassReason, so the strings must keep the order of the
  // enumerators, and a new reason needs its string here or the index runs past the end.
  const char* const reasons[] = {"preamble", "one-line entry", "two-line entry", "log end"};
  // Each line's offset must lead back to its text.
  auto checkOffset = [&log](const LogLine& line) {
    // Compares only as many bytes as the text holds, which leaves out the line end and whatever
    // the reader dropped from an overlong line.
    EXPECT_EQ(log.substr(line.offset, line.text.size()), line.text) << line.number;
  };
  result.linesRead = readEntries(
      reader, stage,
      [&](const LogLine& line) {
        checkOffset(line);
        // The text must be copied: the views of an entry's first two lines point into strings that
        // the loop overwrites at the next entry.
        result.analysed.emplace_back(line.text);
        result.fates.push_back(std::to_string(line.number) + " a");
      },
      [&](const LogLine& line, PassReason reason) {
        checkOffset(line);
        result.fates.push_back(std::to_string(line.number) + " p " +
                               reasons[static_cast<int>(reason)]);
      });
  Stage inPlace = Stage::inPlace();
  // Has to come after the loop, since each new entry moves the stage's offsets and only the last
  // ones count. The lines are fetched again through the same reader.
  saveStage(inPlace, reader, stage);
  result.lastEntry = dir.read("LastCall.pas");
  return result;
}

TEST(ReadEntries, CutsTheLogIntoEntriesOfThreeOrMoreLines) {
  struct Case {
    const char* what;
    std::string log;
    std::vector<std::string> analysed;
    // Lines are saved with CR LF even where the log has no line end, as after a final "C". Empty
    // when the log's last line begins an entry, because that line is never staged.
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

TEST(ReadEntries, TellsWhatBecameOfEveryLineThatIsNoSeparator) {
  struct Case {
    const char* what;
    std::string log;
    std::vector<std::string> fates;
    long linesRead;
  };
  const Case cases[] = {
      {"preamble, entries of three, one and two lines, a last line alone",
       "P1\r\nP2\r\n" + kSep + "\r\nA\r\nB\r\nC\r\n" + kSep + "\r\nD\r\n" + kSep +
           "\r\nE\r\nF\r\n" + kSep + "\r\nG\r\n",
       {"1 p preamble", "2 p preamble", "4 a", "5 a", "6 a", "8 p one-line entry",
        "10 p two-line entry", "11 p two-line entry", "13 p log end"},
       13},
      {"a log without a separator is all preamble",
       "A\r\nB\r\n",
       {"1 p preamble", "2 p preamble"},
       2},
      {"a two-line entry at the end of the log gains its separator and is analysed",
       kSep + "\r\nA\r\nB\r\n" + kSep + "\r\n",
       {"2 a", "3 a", "4 a"},
       4},
      {"two lines at the end of the log, no separator after them",
       kSep + "\r\nA\r\nB",
       {"2 p two-line entry", "3 p two-line entry"},
       3},
      {"a last separator after a closed entry begins an entry",
       kSep + "\r\nA\r\nB\r\nC\r\n" + kSep + "\r\n" + kSep + "\r\n",
       {"2 a", "3 a", "4 a", "6 p log end"},
       6},
      {"an empty entry tells nothing; LF line ends and a long line count as the reader counts",
       kSep + "\n" + kSep + "\n" + std::string(300, 'x') + "\nB\rC\r\n" + kSep + "\nZ\n",
       {"3 a", "4 a", "5 a", "7 p log end"},
       7},
      {"an empty log", "", {}, 0},
  };
  for (const Case& c : cases) {
    EntriesRead got = readAll(c.log);
    EXPECT_EQ(got.fates, c.fates) << c.what;
    EXPECT_EQ(got.linesRead, c.linesRead) << c.what;
  }
}

TEST(ReadEntries, AHugeEntryGoesWholeIntoTheWorkFile) {
  testing::TempDir dir;
  std::string log = kSep + "\r\n";
  std::string big;
  for (int i = 0; i < 40; ++i) big += "line " + std::to_string(i) + "\r\n";
  // The short entry between the two big ones makes the stage move on twice before it is saved.
  log += big + kSep + "\r\nA\r\nB\r\nC\r\n" + kSep + "\r\n" + big;

  EntryStage stage;
  stage.path = dir.file("LastCall.pas");
  TextReader reader = TextReader::fromBytes(log);
  std::size_t analysed = 0;
  readEntries(reader, stage, [&analysed](const LogLine&) { ++analysed; });
  Stage inPlace = Stage::inPlace();
  saveStage(inPlace, reader, stage);
  EXPECT_EQ(analysed, 40u + 3u + 40u);
  EXPECT_EQ(dir.read("LastCall.pas"), big);
  // Saving must leave no temporary file beside the work file.
  EXPECT_FALSE(dir.exists("LastCall.pas.qvtmp"));
}

// A log file several times the reader's buffer, whose lines have every kind
// of line end and some are too long to keep: the lines analysed and the
// work file are those of the same log read from memory, and the work file
// holds the last entry as read, even when it started buffers earlier.
TEST(ReadEntries, AFileLogGivesWhatTheSameBytesInMemoryGive) {
  const char* const ends[] = {"\r\n", "\n", "\r"};
  // Three lines is the shortest entry that is always analysed; 5000 lines, some of them overlong,
  // come to roughly 250 KB.
  for (std::size_t lastEntryLines : {3u, 5000u}) {
    std::string log = "preamble\r\n" + kSep + "\r\n";
    std::size_t n = 0;
    while (log.size() < 300000) {
      // n runs on across entries while k restarts, so each line has a text of its own and a lost
      // or repeated line shows up.
      for (int k = 0; k < 6; ++k, ++n) {
        std::string line = "entry " + std::to_string(n) + " line " + std::to_string(k);
        if (n % 50 == 7 && k == 2) line += std::string(300, 'L');
        log += line + ends[(n + static_cast<std::size_t>(k)) % 3];
      }
      log += kSep + ends[n % 2];
    }
    for (std::size_t k = 0; k < lastEntryLines; ++k) {
      log += "last entry line " + std::to_string(k) + (k % 9 == 4 ? std::string(260, 'x') : "");
      log += ends[k % 3];
    }

    testing::TempDir dir;
    dir.write("log", log);
    EntryStage stage;
    stage.path = dir.file("LastCall.pas");
    Stage inPlace = Stage::inPlace();
    TextReader fileReader = TextReader::openOrFail(inPlace, dir.file("log"), "log");
    std::vector<std::string> analysed;
    readEntries(fileReader, stage,
                [&analysed](const LogLine& line) { analysed.emplace_back(line.text); });
    saveStage(inPlace, fileReader, stage);

    EntriesRead inMemory = readAll(log);
    EXPECT_EQ(analysed, inMemory.analysed);
    std::string lastCall = dir.read("LastCall.pas");
    EXPECT_EQ(lastCall, inMemory.lastEntry);
    // Built without any reader, so that a mistake shared by the file and memory readings is still
    // caught.
    std::string expected;
    for (std::size_t k = 0; k < lastEntryLines; ++k) {
      expected += "last entry line " + std::to_string(k);
      // Fills the line up to the 255 characters that are kept. The size less the position of the
      // last "last" is the length of the line so far: for k = 4 that is 17, so 238 x are added,
      // while the log's line has 277 characters. The unsigned subtraction may wrap below zero, but
      // adding the position brings it back.
      if (k % 9 == 4) expected += std::string(255 - expected.size() + expected.rfind("last"), 'x');
      // Whatever ended the line in the log, the work file has CR LF.
      expected += "\r\n";
    }
    EXPECT_EQ(lastCall, expected) << lastEntryLines << " lines";
  }
}

}  // namespace
}  // namespace quorvale
