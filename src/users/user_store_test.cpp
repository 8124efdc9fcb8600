#include "users/user_store.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/failure.h"
#include "common/parallel.h"
#include "fs/phase_context.h"
#include "program_fixture.h"
#include "users/user_phase.h"

namespace quorvale {
namespace {

// These tests change files in place, as a tool outside a run would.
Stage stage = Stage::inPlace();
WorkPool onCaller(1);  // one job: everything on the calling thread
PhaseContext context{stage, onCaller};

using testing::dosLines;
using testing::ScopedCurrentDirectory;
using testing::TempDir;

// A record line built by hand: the name right-aligned in 31, ten counts in 7.
std::string line(const std::string& nameField, const std::vector<int>& counts) {
  std::string out = std::string(nameField.size() < 31 ? 31 - nameField.size() : 0, ' ') + nameField;
  for (int c : counts) {
    std::string n = std::to_string(c);
    out += std::string(n.size() < 7 ? 7 - n.size() : 0, ' ') + n;
  }
  return out;
}

const std::string kSavedHeader = std::string(22, ' ') +
                                 "User Name  U/L  D/L Door Mess Page Bull Ques  \r\n" +
                                 std::string(22, ' ') + std::string(38, '_') + "\r\n";
const std::string kNewHeader = std::string(22, ' ') +
                               "User Name  U/L  D/L Door Mess Page Bull Ques \r\n" +
                               std::string(22, ' ') + std::string(44, '_') + "\r\n";

// A record's line as the store saves it: the saved file of that record
// alone, without its header and its line end.
std::string savedLine(const UserRecord& record) {
  std::string file = formatUserData({record}, onCaller);
  std::size_t header = savedUserDataHeader().size();
  EXPECT_EQ(file.substr(file.size() - 2), "\r\n");
  return file.substr(header, file.size() - header - 2);
}

TEST(UserStore, RecordLineLayout) {
  UserRecord record{std::string(23, ' ') + "JOHN DOE", {1, 2, 3, 4, 5, 6, 7, 1, 125, -1}};
  EXPECT_EQ(savedLine(record),
            "                       JOHN DOE      1      2      3      4      5      6      7"
            "      1    125     -1");
  EXPECT_EQ(savedLine(record).size(), 101u);
}

TEST(UserStore, CountsTooWideForTheirColumnsStillReadBackAsSaved) {
  // Six characters keep the 7-column layout; seven or more get a blank of
  // their own, where they would otherwise run into the count before.
  UserRecord record{
      std::string(23, ' ') + "JOHN DOE",
      {999999, 1000000, -99999, -100000, 2147483647, -2147483647 - 1, 5, 1, 1804482, 0}};
  EXPECT_EQ(savedLine(record),
            "                       JOHN DOE 999999 1000000 -99999 -100000 2147483647 -2147483648"
            "      5      1 1804482      0");
  TextReader saved = TextReader::fromBytes(formatUserData({record}, onCaller));
  saved.skipLine();
  saved.skipLine();
  UserTable table = readUserRecords(saved);
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0].nameField, record.nameField);
  EXPECT_EQ(table[0].counts, record.counts);
}

TEST(UserStore, ReadingRuleTakesThirtyOneCharactersThenTenNumbers) {
  // Numbers may spread over lines; the rest of the record's last line is
  // skipped; a short line gives a short name field.
  TextReader reader = TextReader::fromBytes(std::string(26, ' ') +
                                            "ALICE  1 2 3 4 5\r\n6 7 8 9 10 trailing words\r\n" +
                                            "BOB\r\n11 12 13 14 15 16 17 18 19 20\r\n");
  UserTable table = readUserRecords(reader);
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0].nameField, std::string(26, ' ') + "ALICE");
  EXPECT_EQ(table[0].counts, (std::array<Count, 10>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(table[1].nameField, "BOB");
  EXPECT_EQ(table[1].counts, (std::array<Count, 10>{11, 12, 13, 14, 15, 16, 17, 18, 19, 20}));
}

// A last record that the file's end cuts off before its tenth number (a
// copy cut short, a crash of an editor) is refused naming its line; the
// numbers may still spread over lines, and a Ctrl-Z may close the file.
TEST(UserStore, ARecordCutOffBeforeItsTenthNumberIsRefused) {
  const std::string whole = line("ALICE", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) + "\r\n";
  struct Case {
    std::string bytes;
    const char* message;  // nullptr: read whole
  };
  const Case cases[] = {
      {whole + whole.substr(0, 31 + 4 * 7),
       "DAT1.pas: line 2: the record ends after 4 of its 10 "
       "numbers: the file is damaged"},
      {whole + whole.substr(0, 20),
       "DAT1.pas: line 2: the record ends after 0 of its 10 numbers: "
       "the file is damaged"},
      {whole + "\r\n",
       "DAT1.pas: line 2: the record ends after 0 of its 10 numbers: the file is "
       "damaged"},
      {whole + std::string(31, ' ') + "1 2 3\r\n4 5 6 7 8 9\r\n",
       "DAT1.pas: line 2: the record ends after 9 of its 10 numbers: the file is damaged"},
      {whole + whole.substr(0, whole.size() - 2), nullptr},
      {whole + whole + "\x1a", nullptr},
      {whole + std::string(31, ' ') + "1 2 3\r\n4 5 6 7 8 9 10", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    TextReader reader = TextReader::fromBytes(c.bytes, "DAT1.pas", TextSource::kOwnFile);
    try {
      UserTable table = readUserRecords(reader);
      EXPECT_EQ(c.message, nullptr);
      ASSERT_EQ(table.size(), 2u);
      EXPECT_EQ(table[1].counts[9], 10);
    } catch (const Failure& failure) {
      ASSERT_NE(c.message, nullptr) << failure.what();
      EXPECT_STREQ(failure.what(), c.message);
    }
  }
}

// The reading rule taken character by character over the whole text, for
// texts whose number tokens are all numbers.
UserTable plainRecords(const std::string& text) {
  std::size_t p = 0;
  auto lineEnd = [&] { return p < text.size() && (text[p] == '\r' || text[p] == '\n'); };
  auto passLineEnd = [&] {
    if (text[p++] == '\r' && p < text.size() && text[p] == '\n') ++p;
  };
  UserTable table;
  while (p < text.size()) {
    UserRecord& record = table.emplace_back();
    while (record.nameField.size() < 31 && p < text.size() && !lineEnd())
      record.nameField += text[p++];
    for (Count& count : record.counts) {
      while (p < text.size() && (text[p] == ' ' || text[p] == '\t' || lineEnd())) {
        if (lineEnd()) {
          passLineEnd();
        } else {
          ++p;
        }
      }
      std::size_t start = p;
      while (p < text.size() && text[p] != ' ' && text[p] != '\t' && !lineEnd()) ++p;
      count = p > start ? std::stoi(text.substr(start, p - start)) : 0;
    }
    while (p < text.size() && !lineEnd()) ++p;
    if (p < text.size()) passLineEnd();
  }
  return table;
}

TEST(UserStore, RecordsReadFromAFileFollowTheReadingRule) {
  // Several buffers of record lines, most of them plain, some with their
  // numbers spread over two lines, tabs, signs, short names, trailing words
  // or lone LF line ends; and a last record without a line end.
  std::string text;
  for (int n = 0; text.size() < 300000; ++n) {
    std::string record = line("USER " + std::to_string(n), {n % 7, n, -n % 5, 0, 1, 2, 3, 4, 5, n});
    switch (n % 13) {
      case 3:
        record.replace(record.size() - 14, 1, "\r\n");
        break;
      case 5:
        record.replace(40, 1, "\t");
        break;
      case 7:
        record = "SHORT\r\n+1 2 3 4 5 6 7 8 9 10";
        break;
      case 9:
        record += " and trailing words";
        break;
      case 11:
        record = std::string(31, 'W') + "7 2 3 4 5 6 7 8 9 10";
        break;
    }
    text += record + (n % 17 == 4 ? "\n" : "\r\n");
  }
  text += line("LAST", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});

  TempDir dir;
  dir.write("DAT1.pas", text);
  TextReader reader = TextReader::openOrFail(stage, dir.file("DAT1.pas"), "DAT1.pas");
  UserTable read = readUserRecords(reader);
  UserTable expected = plainRecords(text);
  ASSERT_EQ(read.size(), expected.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].nameField, expected[i].nameField) << "record " << i;
    EXPECT_EQ(read[i].counts, expected[i].counts) << "record " << i;
  }
}

struct MergeCase {
  const char* what;
  std::optional<std::string> dataFile;  // nothing: "DAT1.pas" is missing
  std::string extract;
  std::string savedFile;
  std::string consoleText;
};

const std::string kAlice = std::string(26, ' ') + "ALICE";
const std::string kBob = std::string(28, ' ') + "BOB";

std::vector<MergeCase> mergeCases() {
  const std::string carol = std::string(26, ' ') + "CAROL";
  const std::string carolMixed = std::string(26, ' ') + "Carol";
  const std::string carolTrailing = std::string(25, ' ') + "CAROL ";
  return {
      {"new file: distinct names in order of first appearance, summed", std::nullopt,
       dosLines({line(kBob, {1, 0, 0, 0, 0, 0, 0, 1, 10, 0}),
                 line(kAlice, {0, 2, 0, 0, 0, 0, 0, 1, 20, 1}),
                 line(kBob, {2, 0, 1, 0, 0, 0, 0, 1, 5, 0})}),
       kSavedHeader + dosLines({line(kBob, {3, 0, 1, 0, 0, 0, 0, 2, 15, 0}),
                                line(kAlice, {0, 2, 0, 0, 0, 0, 0, 1, 20, 1})}),
       "User Data file not found...  Creating new data\n"},
      {"zero-byte file: the same without the console line", std::string(),
       dosLines({line(kBob, {1, 0, 0, 0, 0, 0, 0, 1, 10, 0}),
                 line(kAlice, {0, 2, 0, 0, 0, 0, 0, 1, 20, 1}),
                 line(kBob, {2, 0, 1, 0, 0, 0, 0, 1, 5, 0})}),
       kSavedHeader + dosLines({line(kBob, {3, 0, 1, 0, 0, 0, 0, 2, 15, 0}),
                                line(kAlice, {0, 2, 0, 0, 0, 0, 0, 1, 20, 1})}),
       ""},
      {"three lines for one user, none for the other; edited header replaced",
       dosLines({"edited header", "", line(kAlice, {5, 6, 7, 8, 9, 10, 11, 12, 13, 14}),
                 line(kBob, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1})}),
       dosLines({line(kBob, {1, 2, 3, 4, 5, 6, 7, 1, 30, 0}),
                 line(kBob, {0, 0, 0, 0, 0, 0, 0, 1, 40, 1}),
                 line(kBob, {10, 0, 0, 0, 0, 0, 0, 1, 1, 0})}),
       kSavedHeader + dosLines({line(kAlice, {5, 6, 7, 8, 9, 10, 11, 12, 13, 14}),
                                line(kBob, {12, 3, 4, 5, 6, 7, 8, 4, 72, 2})}),
       ""},
      {"names differing in case or in leading blanks are different users",
       dosLines({"", "", line(carol, {1, 0, 0, 0, 0, 0, 0, 1, 1, 0})}),
       dosLines({line(carolMixed, {2, 0, 0, 0, 0, 0, 0, 1, 2, 0}),
                 line(carolTrailing, {3, 0, 0, 0, 0, 0, 0, 1, 3, 0}),
                 line(carol, {4, 0, 0, 0, 0, 0, 0, 1, 4, 0})}),
       kSavedHeader + dosLines({line(carol, {5, 0, 0, 0, 0, 0, 0, 2, 5, 0}),
                                line(carolMixed, {2, 0, 0, 0, 0, 0, 0, 1, 2, 0}),
                                line(carolTrailing, {3, 0, 0, 0, 0, 0, 0, 1, 3, 0})}),
       ""},
      {"a name held twice: each entry receives every matching line",
       dosLines({"", "", line(kAlice, {1, 0, 0, 0, 0, 0, 0, 1, 0, 0}),
                 line(kBob, {0, 0, 0, 0, 0, 0, 0, 1, 0, 0}),
                 line(kAlice, {100, 0, 0, 0, 0, 0, 0, 1, 0, 0})}),
       dosLines({line(kAlice, {2, 0, 0, 0, 0, 0, 0, 1, 7, 0}),
                 line(kAlice, {3, 0, 0, 0, 0, 0, 0, 1, 8, 0})}),
       kSavedHeader + dosLines({line(kAlice, {6, 0, 0, 0, 0, 0, 0, 3, 15, 0}),
                                line(kBob, {0, 0, 0, 0, 0, 0, 0, 1, 0, 0}),
                                line(kAlice, {105, 0, 0, 0, 0, 0, 0, 3, 15, 0})}),
       ""},
      {"empty extract: counts unchanged, file rewritten with the saved header",
       dosLines({"x", "y", line(kAlice, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10})}), "",
       kSavedHeader + dosLines({line(kAlice, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10})}), ""},
      {"lines of 255 characters and more: the words after the tenth number are skipped",
       dosLines({"", "", line(kAlice, {1, 0, 0, 0, 0, 0, 0, 1, 0, 0})}),
       dosLines({line(kAlice, {2, 0, 0, 0, 0, 0, 0, 1, 7, 0}) + " " + std::string(153, 'w'),
                 line(kBob, {3, 0, 0, 0, 0, 0, 0, 1, 8, 0}) + std::string(200, ' ') + "9"}),
       kSavedHeader + dosLines({line(kAlice, {3, 0, 0, 0, 0, 0, 0, 2, 7, 0}),
                                line(kBob, {3, 0, 0, 0, 0, 0, 0, 1, 8, 0})}),
       ""},
  };
}

// Each case merged by the phase on its own (0) and beside the analysis, from
// the extract's lines in blocks of one line and of two: the merge beside it
// reads "DAT1.pas" as it stands and creates nothing; the phase then gives
// the same file and console lines.
TEST(UserStore, MergeTable) {
  for (const MergeCase& c : mergeCases()) {
    for (std::size_t linesPerBlock : {0, 1, 2}) {
      SCOPED_TRACE(std::string(c.what) + ", lines per block " + std::to_string(linesPerBlock));
      TempDir dir;
      ScopedCurrentDirectory cd(dir.path());
      if (c.dataFile) dir.write("DAT1.pas", *c.dataFile);
      dir.write("Tem1.pas", c.extract);
      std::string console;
      console::captureInto(&console);
      std::optional<UserTableAhead> ahead;
      if (linesPerBlock > 0) {
        ahead = testing::mergedFromBlocks<UserTableAhead>(c.extract, linesPerBlock, startUserMerge);
        ASSERT_TRUE(ahead.has_value());
        EXPECT_EQ(console, "");
        EXPECT_EQ(dir.read("DAT1.pas"), c.dataFile.value_or(""));
        EXPECT_EQ(dir.exists("DAT1.pas"), c.dataFile.has_value());
      }
      UserTable table = loadAndMergeUsers(context, std::move(ahead));
      saveUserData(context, table);
      console::captureInto(nullptr);
      EXPECT_EQ(dir.read("DAT1.pas"), c.savedFile);
      EXPECT_EQ(console, c.consoleText);
    }
  }
}

TEST(UserStore, LoadCreatesAMissingFileWithTheNewHeader) {
  TempDir dir;
  ScopedCurrentDirectory cd(dir.path());
  std::string console;
  console::captureInto(&console);
  EXPECT_TRUE(readUserData(context, DataRead::kOrCreate)->empty());
  console::captureInto(nullptr);
  EXPECT_EQ(dir.read("DAT1.pas"), kNewHeader);
  EXPECT_EQ(kNewHeader.size(), 67u + 2 + 66 + 2);
}

struct BadInputCase {
  const char* what;
  std::string dataFile;
  std::string extract;
  std::string message;  // a part of the failure message
};

// A run that meets any of these stops before "DAT1.pas" is replaced; the
// merge beside the analysis gives nothing, so the phase meets it on its own.
TEST(UserStore, BadInputStopsTheRunAndLeavesTheDataFile) {
  const std::string good = dosLines({"", "", line(kAlice, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10})});
  const std::vector<BadInputCase> cases = {
      {"garbage data file", dosLines({"", "", kAlice + "      1      2   three"}),
       dosLines({line(kAlice, {1, 0, 0, 0, 0, 0, 0, 1, 1, 0})}),
       "DAT1.pas: line 3: \"three\" is not a number"},
      {"garbage extract", good,
       dosLines({line(kAlice, {1, 0, 0, 0, 0, 0, 0, 1, 1, 0}), kBob + "      1      x"}),
       "Tem1.pas: line 2: \"x\" is not a number"},
      {"total beyond 32 bits",
       dosLines({"", "", line(kAlice, {2147483647, 0, 0, 0, 0, 0, 0, 0, 0, 0})}),
       dosLines({line(kAlice, {1, 0, 0, 0, 0, 0, 0, 1, 1, 0})}),
       "DAT1.pas: a user's total: count out of range"},
  };
  for (const BadInputCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ScopedCurrentDirectory cd(dir.path());
    dir.write("DAT1.pas", c.dataFile);
    dir.write("Tem1.pas", c.extract);
    EXPECT_FALSE(
        testing::mergedFromBlocks<UserTableAhead>(c.extract, 1, startUserMerge).has_value());
    try {
      runUserStatisticsPhase(context);
      ADD_FAILURE() << "the phase did not stop";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.exitCode, kFailureExitCode);
      EXPECT_NE(std::string(failure.what()).find(c.message), std::string::npos) << failure.what();
    }
    EXPECT_EQ(dir.read("DAT1.pas"), c.dataFile);
    EXPECT_FALSE(dir.exists("Up30.pas"));
  }
}

// A name that a hand-edited file holds twice: its entries receive a line in
// table order, so a total that overflows is named from the earliest entry
// that overflows (the item merge reaches the latest first).
TEST(UserStore, ANameHeldTwiceReceivesALineEarliestEntryFirst) {
  UserTable table = {UserRecord{kAlice, {2147483000}}, UserRecord{kAlice, {2147483647}}};
  TextReader extract = TextReader::fromBytes(
      dosLines({line(kAlice, {1000, 0, 0, 0, 0, 0, 0, 1, 1, 0})}), "Tem1.pas");
  try {
    mergeUserLines(table, extract, onCaller);
    ADD_FAILURE() << "the merge did not stop";
  } catch (const Failure& failure) {
    EXPECT_NE(std::string(failure.what()).find("the sum of 2147483000 and 1000"), std::string::npos)
        << failure.what();
  }
}

// What a merge added (the merge's table less what the entries it touched
// held before) is the extract merged into an empty table, the history's
// night: merged by the phase and beside the analysis. A name held twice
// gives nothing, so that the lines are merged alone.
TEST(UserStore, WhatAMergeAddedIsItsExtractMergedAlone) {
  const std::string kCarol = std::string(26, ' ') + "CAROL";
  const std::string stored =
      kSavedHeader + dosLines({line(kAlice, {5, 5, 5, 5, 5, 5, 5, 5, 5, 5}),
                               line(kCarol, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1})});
  const std::string extract = dosLines(
      {line(kBob, {1, 0, 0, 0, 0, 0, 0, 1, 10, 0}), line(kAlice, {0, 2, 0, 0, 0, 0, 0, 1, 20, 1}),
       line(kBob, {2, 0, 1, 0, 0, 0, 0, 1, 5, 0}), line(kAlice, {0, 0, 3, 0, 0, 0, 0, 1, 7, 0})});
  UserTable alone;
  TextReader lines = TextReader::fromBytes(extract, "Tem1.pas");
  mergeUserLines(alone, lines, onCaller);
  ASSERT_EQ(alone.size(), 2u);
  for (std::size_t linesPerBlock : {0, 1, 3}) {
    SCOPED_TRACE("lines per block " + std::to_string(linesPerBlock));
    TempDir dir;
    ScopedCurrentDirectory cd(dir.path());
    dir.write("DAT1.pas", stored);
    dir.write("Tem1.pas", extract);
    std::optional<UserTableAhead> ahead;
    if (linesPerBlock > 0) {
      ahead = testing::mergedFromBlocks<UserTableAhead>(extract, linesPerBlock, startUserMerge);
      ASSERT_TRUE(ahead.has_value());
    }
    UserTouches touches;
    UserTable after = loadAndMergeUsers(context, std::move(ahead), &touches);
    std::optional<UserTable> night = touchedDifference(after, touches);
    ASSERT_TRUE(night.has_value());
    EXPECT_EQ(formatUserData(*night, onCaller), formatUserData(alone, onCaller));
  }
  UserTable twice = {UserRecord{kAlice, {1}}, UserRecord{kAlice, {2}}};
  TextReader again = TextReader::fromBytes(extract, "Tem1.pas");
  UserTouches touches;
  mergeUserLines(twice, again, onCaller, &touches);
  EXPECT_FALSE(touchedDifference(twice, touches).has_value());
}

// A large "DAT1.pas" is read side by side in pieces as on one thread, and
// a damaged one stops the run with the same message, naming the same line:
// a record cut off at the end, text after a Ctrl-Z (early, and in a late
// piece); a Ctrl-Z followed by blanks only is the end of the file.
TEST(UserStore, LoadingInPiecesGivesWhatOneThreadGives) {
  std::string records;
  for (int n = 0; records.size() < 2'500'000; ++n) {
    UserRecord r;
    r.nameField = rightAligned("USER " + std::to_string(n), kNameFieldWidth);
    r.counts.fill(n % 7);
    records += savedLine(r) + "\r\n";
  }
  const std::string odd = rightAligned("ODD", kNameFieldWidth) + " 1 2\r\n3 4 5 6 7 8 9 10\r\n";
  const std::string cutOff = rightAligned("CUT", kNameFieldWidth) + " 1 2 3\r\n";
  const std::string early = records.substr(0, records.find('\n', 1'200'000) + 1);
  const std::pair<const char*, std::string> bodies[] = {
      {"", records},
      {"", records + odd + records.substr(0, records.find('\n', 9999) + 1)},
      {"", odd + records},
      {"", early + "\x1a \r\n\x1a"},
      {"the record ends after 3 of its 10 numbers", records + cutOff},
      {"a Ctrl-Z (end-of-file mark) stands before more text", early + "\x1a" + records},
      {"a Ctrl-Z (end-of-file mark) stands before more text", records + "\x1a" + odd},
  };
  for (const auto& [failure, body] : bodies) {
    TempDir dir;
    dir.write("DAT1.pas", kSavedHeader + body);
    ScopedCurrentDirectory here(dir.path());
    auto load = [](unsigned jobs) {
      WorkPool pool(jobs);
      PhaseContext inPool{stage, pool};
      std::string out;
      try {
        out = formatUserData(*readUserData(inPool, DataRead::kOrCreate), pool);
      } catch (const Failure& f) {
        out = f.what();
      }
      return out;
    };
    std::string one = load(1);
    if (*failure == '\0') {
      EXPECT_GT(one.size(), 1'000'000u) << one;
    } else {
      EXPECT_NE(one.find(failure), std::string::npos) << one;
      EXPECT_EQ(one.rfind("DAT1.pas: line ", 0), 0u) << one;
    }
    EXPECT_EQ(load(4), one) << failure;
  }
}

}  // namespace
}  // namespace quorvale

namespace quorvale {
namespace {

// A large extract, read side by side in pieces, folds in as on one thread:
// with lines of every form (a line that spreads its numbers over the next,
// names met before, a Ctrl-Z), and with a total that overflows late or a
// record that a Ctrl-Z cuts short, which stop it with the same message.
TEST(UserStore, MergingInPiecesGivesWhatOneThreadGives) {
  auto record = [](int n, Count value) {
    UserRecord r;
    r.nameField = rightAligned("USER " + std::to_string(n % 997), kNameFieldWidth);
    r.counts.fill(value);
    return savedLine(r) + "\r\n";
  };
  std::string plain;
  for (int n = 0; plain.size() < 3'500'000; ++n) plain += record(n, n % 5);
  const std::string split = rightAligned("SPLIT", kNameFieldWidth) + " 1 2 3\r\n4 5 6 7 8 9 10\r\n";
  const std::pair<const char*, std::string> extracts[] = {
      {"plain lines", plain},
      {"a record over two lines late",
       plain + split + plain.substr(0, plain.find('\n', 50000) + 1)},
      {"a record over two lines early", split + plain},
      {"a Ctrl-Z within a line", plain.substr(0, 2'000'000) + "\x1a" + plain},
      {"a Ctrl-Z after a line", plain.substr(0, plain.find('\n', 2'000'000) + 1) + "\x1a" + plain},
      {"a total that overflows", plain + record(7, 2147483000) + plain + record(7, 2147483000)},
  };
  for (const auto& [what, extract] : extracts) {
    UserTable start = {UserRecord{rightAligned("USER 3", kNameFieldWidth), {}}};
    TempDir dir;
    dir.write("Tem1.pas", extract);
    auto merged = [&](unsigned jobs) {
      WorkPool pool(jobs);
      UserTable table = start;
      TextReader reader = TextReader::openOrFail(stage, dir.file("Tem1.pas"), "Tem1.pas");
      std::string failure;
      try {
        mergeUserLines(table, reader, pool);
      } catch (const Failure& f) {
        failure = f.what();
      }
      return std::make_pair(formatUserData(table, onCaller), failure);
    };
    auto one = merged(1);
    // A total that overflows, and a Ctrl-Z that cuts a record short, stop the run.
    bool fails = std::string(what) == "a total that overflows" ||
                 std::string(what) == "a Ctrl-Z within a line";
    EXPECT_EQ(one.second.empty(), !fails) << what << ": " << one.second;
    for (unsigned jobs : {2u, 5u}) EXPECT_EQ(merged(jobs), one) << what << " on " << jobs;
  }
}

// The top lists start from the table just saved only when reading the saved
// file back would give that table: each case's answer, and for a yes the
// table read back.
TEST(UserStore, ATableReadsBackAsItStandsOnlyWithWholeNameFields) {
  const std::array<Count, kUserCounts> counts = {1, -2, 1234567, 0, 0, 0, 0, 0, 0, 2147483647};
  struct Case {
    const char* what;
    std::string nameField;
    bool readsBack;
  };
  const Case cases[] = {
      {"a name field of 31 characters", rightAligned("ALICE", kNameFieldWidth), true},
      {"blanks, tabs and code page 437 letters", std::string(24, ' ') + "\t\x8e\x99 A Z", true},
      {"a name field cut short", "ALICE", false},
      {"a Ctrl-Z in the name",
       rightAligned("AL\x1a"
                    "CE",
                    kNameFieldWidth),
       false},
      {"a line end in the name", rightAligned("AL\rCE", kNameFieldWidth), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UserTable table = {UserRecord{rightAligned("BOB", kNameFieldWidth), counts},
                       UserRecord{c.nameField, counts}};
    EXPECT_EQ(readsBackAsItStands(table), c.readsBack);
    if (!c.readsBack) continue;
    TempDir dir;
    ScopedCurrentDirectory here(dir.path());
    saveUserData(context, table);
    UserTable back = *readUserData(context, DataRead::kOrFail);
    ASSERT_EQ(back.size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
      EXPECT_EQ(back[i].nameField, table[i].nameField);
      EXPECT_EQ(back[i].counts, table[i].counts);
    }
  }
}

}  // namespace
}  // namespace quorvale
