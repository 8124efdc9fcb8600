#include "callerlog/log_words.h"

#include <gtest/gtest.h>

#include <cstdint>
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

// The splitting rule taken character by character, as the rule is written.
std::vector<std::string> plainSplit(std::string_view line) {
  std::vector<std::string> words(kMaxWords);
  std::size_t n = 0;
  int used = 0;  // words that the line has reached
  for (char c : line) {
    if (c != ' ') {
      if (n >= words.size()) break;
      if (words[n].size() < 255) words[n] += c;
      used = static_cast<int>(n) + 1;
    } else if (!words[0].empty()) {
      ++n;
      if (n < words.size()) used = static_cast<int>(n) + 1;
    }
  }
  words.resize(static_cast<std::size_t>(used));
  return words;
}

TEST(SplitWords, GivesTheWordsOfThePlainRuleOnManyLines) {
  // Lines of every length up to 300 from a few letters, spaces, tabs and
  // bytes above 127, with runs of spaces that leave empty words; the
  // sixteen-byte steps of the splitter meet spaces at every position.
  const char alphabet[] = {'a', 'b', ' ', ' ', ' ', '\t', '\xc4', 'Z'};
  std::uint32_t state = 12345;
  auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return state >> 16;
  };
  for (int n = 0; n < 20000; ++n) {
    std::size_t length = next() % 301;
    std::string line;
    std::size_t spaceEvery = 1 + next() % 20;
    for (std::size_t i = 0; i < length; ++i) {
      line += next() % spaceEvery == 0 ? ' ' : alphabet[next() % sizeof alphabet];
    }
    EXPECT_EQ(wordsOf(line), plainSplit(line)) << "line: \"" << line << "\"";
  }
}

TEST(JoinWords, JoinsByOneSpaceWhateverStandsBetweenTheWordsInTheLine) {
  struct Case {
    std::string line;
    int first;
    int last;
    std::string joined;
  };
  const Case cases[] = {
      {"JOHN DOE logged off", 1, 2, "JOHN DOE"},
      {"JOHN DOE logged off", 3, 3, "logged"},
      {"JOHN  DOE logged off", 1, 3, "JOHN  DOE"},  // the empty word between joins too
      {"   JOHN DOE", 1, 2, "JOHN DOE"},
      {"A B", 2, 4, "B  "},  // words past the line's last are empty
      {"A B C", 3, 2, "C"},  // a range that ends before it starts gives word `first`
  };
  for (const Case& c : cases) {
    WordList words = splitWords(c.line);
    std::string out = "old text";
    joinWords(out, words, c.first, c.last);
    EXPECT_EQ(out, c.joined) << c.line << " " << c.first << "-" << c.last;
  }
}

TEST(JoinWords, AReplacedWordJoinsByItsNewTextAndIsFlagged) {
  // Replaced by a shorter view of itself, word 3 no longer reaches the
  // space before word 4: the join is built word by word.
  std::string line = "JOHN DOE Downloaded: FILE.ZIP, more";
  WordList words = splitWords(line);
  EXPECT_FALSE(words.word3Replaced);
  words.replace(3, withoutLastCharacter(words.word(3)));
  EXPECT_TRUE(words.word3Replaced);
  std::string out;
  joinWords(out, words, 2, 4);
  EXPECT_EQ(out, "DOE Downloaded FILE.ZIP,");

  WordList other = splitWords(line);
  other.replace(4, "x");
  EXPECT_FALSE(other.word3Replaced);
  WordList shortList = splitWords("Loss of");
  shortList.replace(3, "x");  // past the words of the line: nothing is replaced
  EXPECT_FALSE(shortList.word3Replaced);
}

TEST(SameWord, AgreesWithPlainEqualityAtEveryLengthAndPosition) {
  // Pairs of every length up to 40, equal and differing in one byte at each
  // position, and pairs of different lengths: the overlapping loads of the
  // short cases must miss no byte.
  for (std::size_t length = 0; length <= 40; ++length) {
    std::string word;
    for (std::size_t i = 0; i < length; ++i) word += static_cast<char>('A' + (i * 7) % 26);
    std::string same = word;
    EXPECT_TRUE(sameWord(word, same)) << length;
    for (std::size_t at = 0; at < length; ++at) {
      for (char other : {'a', '\xc4', ' ', '\0'}) {
        std::string changed = word;
        changed[at] = other;
        EXPECT_EQ(sameWord(word, changed), word == changed) << length << " at " << at;
        EXPECT_EQ(sameWord(changed, word), word == changed) << length << " at " << at;
      }
    }
    EXPECT_FALSE(sameWord(word, word + "A")) << length;
    EXPECT_FALSE(sameWord(word + "A", word)) << length;
    if (length > 0) {
      EXPECT_FALSE(sameWord(word, word.substr(0, length - 1))) << length;
    }
  }
  // Views inside a longer text compare only their own bytes.
  std::string_view text = "logged off logged on";
  EXPECT_TRUE(sameWord(text.substr(0, 6), text.substr(11, 6)));
  EXPECT_FALSE(sameWord(text.substr(0, 10), text.substr(11, 10)));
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
