#include "callerlog/log_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvale {
namespace {

std::vector<std::string> wordsOf(std::string_view line) {
  WordList list = splitWords(line);
  std::vector<std::string> words;
  for (int n = 1; n <= list.count; ++n) words.emplace_back(list.word(n));
  return words;
}

TEST(SplitWords, KeepsPositionsByTheSpaces) {
  struct Case {
    std::string line;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"JOHN DOE logged on", {"JOHN", "DOE", "logged", "on"}},
      {"   SYSOP logged", {"SYSOP", "logged"}},
      {"JOHN  DOE logged off", {"JOHN", "", "DOE", "logged", "off"}},
      {"Read Bulletin No. 3. ", {"Read", "Bulletin", "No.", "3.", ""}},
      {"A\tB C", {"A\tB", "C"}},
      {"A   B", {"A", "", "", "B"}},
      {"", {}},
      {"     ", {}},
      {"X", {"X"}},
  };
  for (const Case& c : cases) EXPECT_EQ(wordsOf(c.line), c.words) << "line: \"" << c.line << "\"";
}

TEST(SplitWords, DropsWordsPastTheThirtiethAndReadsMissingWordsAsEmpty) {
  std::string line;
  for (int n = 1; n <= 32; ++n) {
    line += 'w';
    line += std::to_string(n);
    line += ' ';
  }
  WordList list = splitWords(line);
  EXPECT_EQ(list.count, 30);
  EXPECT_EQ(list.word(30), "w30");
  EXPECT_EQ(list.word(31), "");
  EXPECT_EQ(list.word(0), "");

  WordList shortList = splitWords("Loss of");
  EXPECT_EQ(shortList.word(3), "");
  shortList.replace(3, "x");  // past the words of the line: nothing to replace
  EXPECT_EQ(shortList.word(3), "");
}

TEST(SplitWords, CutsAWordAt255Characters) {
  std::string line = "A " + std::string(300, 'x');
  WordList list = splitWords(line);
  EXPECT_EQ(list.word(2), std::string(255, 'x'));
}

TEST(LogTime, ReadsCharactersOneTwoAndFourFiveAsNumbers) {
  struct Case {
    std::string word;
    Count hour;
    Count minute;
  };
  const Case cases[] = {
      {"13:45", 13, 45}, {"14:05.", 14, 5}, {"9:05", 0, 5}, {"09:5", 9, 5}, {"", 0, 0},
      {"ab:cd", 0, 0},   {"+1:-2", 1, -2},  {"23", 23, 0},  {"7", 7, 0},    {" 1: 2", 0, 0},
  };
  for (const Case& c : cases) {
    LogTime t = parseLogTime(c.word);
    EXPECT_EQ(t.hour, c.hour) << c.word;
    EXPECT_EQ(t.minute, c.minute) << c.word;
  }
}

TEST(LogTime, MinutesBetweenWrapRoundMidnight) {
  struct Case {
    LogTime start;
    LogTime end;
    Count minutes;
  };
  const Case cases[] = {
      {{23, 50}, {0, 10}, 20},    {{10, 15}, {10, 15}, 0}, {{10, 15}, {10, 14}, 1439},
      {{23, 58}, {0, 3}, 5},      {{13, 45}, {14, 5}, 20}, {{0, 0}, {23, 59}, 1439},
      {{12, 30}, {11, 45}, 1395},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(minutesBetween(c.start, c.end), c.minutes)
        << c.start.hour << ":" << c.start.minute << " -> " << c.end.hour << ":" << c.end.minute;
  }
}

}  // namespace
}  // namespace quorvale
