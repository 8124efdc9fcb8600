/*
 * Feeds made-up log lines to applyRules() and checks the returned rule mask, the general counters,
 * the tally of the call and the gathered extract text. A second group of tests checks the keyword
 * table, the system doors and the shortening of names directly. State carries over from line to
 * line within one OneAnalysis, so the tests by table build a new one for every row, while the
 * tests of a whole call or door visit feed their lines in log order.
 */
#include "callerlog/event_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvale {
namespace {

// An analysis of nothing but the lines handed to it, its extract lines
// held in memory.
struct OneAnalysis {
  // The analysis keeps references to these four members. They stand before it so that they are
  // built first and destroyed last.
  Configuration config{};
  GeneralStats stats{};
  DoorTitleIndex titles{};
  ExclusionLists lists{};
  CallerLogAnalysis analysis{config, stats, titles, lists, heldExtracts()};

  // The words are a local copy that rule 5 may change; what a line leaves behind stays in the
  // analysis, so successive calls act like successive lines of one log.
  RuleMask apply(const std::string& line) {
    WordList words = splitWords(line);
    return applyRules(words, analysis);
  }
};

// Rule 1 is bit 0, the value 1; rule 28 is bit 27. The shift is done on the unsigned mask type.
constexpr RuleMask rule(int number) {
  return RuleMask{1} << (number - 1);
}

// `count` words "W1" to "Wcount", each followed by a blank.
std::string wordsBefore(int count) {
  // The blank after the last word keeps the text that follows a word of its own: after
  // wordsBefore(23) it starts at word 24.
  std::string text;
  for (int n = 1; n <= count; ++n) {
    text += 'W';
    text += std::to_string(n);
    text += ' ';
  }
  return text;
}

TEST(ApplyRules, TheRulesThatEachLineMatches) {
  struct Case {
    std::string line;
    RuleMask rules;
  };
  // Words count from 1. The rows on either side of a limit belong together: "logged" opens a logon
  // at word 24 but not at 25, and a logoff at word 26 but not at 27.
  const Case cases[] = {
      {"JOHN DOE logged on at 01-15-95 13:45 at 2400 baud on Node 1.", rule(1)},
      {"logged on at 01-15-95 13:45 at 2400 baud", 0},             // word 1 is never "logged"
      {wordsBefore(23) + "logged on at 01-15-95 13:45", rule(1)},  // "logged" is word 24
      {wordsBefore(24) + "logged on at 01-15-95 13:45", 0},        // word 25
      {"Uploaded file: X.ZIP.", rule(2)},
      {"Uploaded to area 2: X.ZIP.", rule(3)},
      {"Uploaded bad file: X.ZIP.", rule(4)},
      {"Downloaded file: X.ZIP.", rule(5)},
      {"Executed door: LORD at 13:50.", rule(6)},
      {"Executed door: LORD", 0},  // no start time: not a match
      {"Returned from door at 14:00.", rule(7)},
      {"Entered message 12 in Conference 2.", rule(8)},
      {"Read Bulletin No. 3.", rule(9)},
      {"Filled out questionnaire: NEWUSER", rule(10)},
      {"Filled out the form", 0},
      {"NEW USER added: JOHN DOE", rule(11)},
      {"NEW USER JOHN DOE", 0},
      {"Incorrect password entered: X", rule(12)},
      {"Caller was previously locked out.", rule(13)},
      {"Caller was here.", 0},
      {"Chat started at 13:50.", rule(14)},
      {"Keyboard input time-out.", rule(15)},
      {"Requested chat.", rule(16)},
      {"Loss of carrier.", rule(17)},
      {"Tried to enter a duplicate message.", rule(18)},
      {"Edited user JOHN DOE.", rule(19)},
      {"Edited file X.ZIP.", rule(20)},
      {"Edited message 12.", rule(21)},
      {"Edited events.", rule(22)},
      {"Viewed CALLERS.LOG.", rule(23)},
      {"Sorted File lists.", rule(24)},
      {"Packed User base.", rule(25)},
      {"Moved file: X.ZIP to area 2.", rule(26)},
      {"Removed File: X.ZIP.", rule(27)},
      {"Edited User JOHN DOE.", 0},  // keywords keep their case
      {"edited user JOHN DOE.", 0},
      {"JOHN DOE logged off at 01-15-95 14:05.", rule(28)},
      {wordsBefore(25) + "logged off at 01-15-95", rule(28)},  // "logged" is word 26
      {wordsBefore(26) + "logged off at 01-15-95", 0},         // word 27
      // Rule 5 cuts the last character of word 3, and rule 28 sees the cut word.
      {"Downloaded file: logged. off at 01-15-95 14:05.", rule(5) | rule(28)},
      {"Downloaded file: X.ZIP. logged off at 01-15-95 14:05.", rule(5) | rule(28)},
      {"A logged on at 01-15-95 13:45 at 0 baud B logged off at 01-15-95 14:05.",
       rule(1) | rule(28)},
      {"", 0},
  };
  for (const Case& c : cases) {
    // A new analysis for each row, so that no logon, door or tally of an earlier row can influence
    // this one.
    OneAnalysis one;
    EXPECT_EQ(one.apply(c.line), c.rules) << c.line;
  }
}

// What a match changes: the counters count at once, the tallies wait for
// the logoff, which adds them to the counters and writes the user line.
TEST(ApplyRules, CountersAtOnceTalliesAtTheLogoff) {
  OneAnalysis one;
  one.apply("JOHN DOE logged on at 01-15-95 13:45 at 2400 baud on Node 1.");
  EXPECT_EQ(counter(one.stats, kLogons), 1);
  // The first date is the date word and the time word of the logon, joined by a blank.
  EXPECT_EQ(one.stats.firstDate, "01-15-95 13:45");
  one.apply("Uploaded file: X.ZIP.");
  one.apply("Chat started at 13:50.");
  one.apply("Requested chat.");
  // Upload and page wait in the tally here, while the chat has already reached its general
  // counter.
  EXPECT_EQ(one.analysis.tally.uploads, 1);
  EXPECT_EQ(one.analysis.tally.pages, 1);
  EXPECT_EQ(counter(one.stats, kSysopChats), 1);
  EXPECT_EQ(counter(one.stats, kUploadsCompleted), 0);
  EXPECT_EQ(counter(one.stats, kUsersPaged), 0);
  one.apply("JOHN DOE logged off at 01-15-95 14:05.");
  EXPECT_EQ(counter(one.stats, kUploadsCompleted), 1);
  EXPECT_EQ(counter(one.stats, kUsersPaged), 1);
  // From the logon at 13:45 to the logoff at 14:05: 845 - 825 = 20 minutes.
  EXPECT_EQ(counter(one.stats, kOnlineMinutesTotal), 20);
  // The last date keeps the full stop, because the time is the last word of the logoff line.
  EXPECT_EQ(one.stats.lastDate, "01-15-95 14:05.");
  EXPECT_EQ(one.analysis.tally.uploads, 0);
  // The user line can be looked for in memory because these extracts are held and nothing has
  // written them out.
  EXPECT_NE(one.analysis.extracts.users.find("JOHN DOE"), std::string::npos);
}

// A system door counts no door and no minutes; another counts at least a
// minute.
TEST(ApplyRules, DoorVisits) {
  struct Case {
    const char* door;
    const char* returned;
    Count doors;
    Count minutes;
  };
  // A return in the minute of the start, 13:50 to 13:50, gives 0 minutes and is counted as 1;
  // 13:50 to 14:10 gives 20. SECURITY is a system door by its first three letters alone.
  const Case cases[] = {
      {"LORD", "13:50.", 1, 1},
      {"LORD", "14:10.", 1, 20},
      {"LOGON.BAT", "14:10.", 0, 0},
      {"SECURITY", "14:10.", 0, 0},
  };
  for (const Case& c : cases) {
    OneAnalysis one;
    // The start has to come first: it leaves the door name and start time in the state, from which
    // the return works out the minutes.
    one.apply(std::string("Executed door: ") + c.door + " at 13:50.");
    one.apply(std::string("Returned from door at ") + c.returned);
    EXPECT_EQ(one.analysis.tally.doors, c.doors) << c.door << " " << c.returned;
    EXPECT_EQ(counter(one.stats, kDoorMinutesTotal), c.minutes) << c.door << " " << c.returned;
  }
}

TEST(EventRuleTable, KeywordsOfTheRules) {
  struct Case {
    int number;
    const char* keywords;
  };
  const Case cases[] = {
      {1, "logged on"},        {2, "Uploaded file:"},
      {5, "Downloaded file:"}, {10, "Filled out questionnaire:"},
      {11, "NEW USER added:"}, {13, "Caller was previously"},
      {27, "Removed File:"},   {28, "logged off"},
  };
  // One side is a string_view, so the comparison is of characters, not of pointers.
  for (const Case& c : cases) EXPECT_EQ(ruleKeywords(c.number), c.keywords) << c.number;
}

TEST(EventRuleTable, SystemDoors) {
  struct Case {
    const char* door;
    bool system;
  };
  // The two .BAT names must match whole and in capitals, so "LOGON.BATS" is an ordinary door.
  // "SEC" counts only at the beginning, which leaves out "XSEC", and is enough by itself.
  const Case cases[] = {
      {"LOGON.BAT", true},   {"logon.bat", false}, {"NEWUSER.BAT", true}, {"SECURITY", true},
      {"SEC", true},         {"LORD", false},      {"sec", false},        {"XSEC", false},
      {"LOGON.BATS", false}, {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isSystemDoor(c.door), c.system) << c.door;
}

TEST(EventRuleTable, LongNamesKeepTheirFirstFortyCharactersAndTheirLast) {
  struct Case {
    std::size_t length;
    bool shortened;
  };
  // 41 is the longest length left alone. 42 is the first to be cut, losing just its 41st
  // character; 80 loses 39. Both end up 41 long.
  for (const Case& c : {Case{40, false}, Case{41, false}, Case{42, true}, Case{80, true}}) {
    std::string name;
    for (std::size_t i = 0; i < c.length; ++i) name += static_cast<char>('A' + i % 26);
    // The '!' occurs nowhere else in the name, so a result that merely kept the first 41
    // characters would fail.
    name.back() = '!';
    ProgressLog shown;
    // shortenName() changes its argument in place; the full name is still needed for the
    // comparisons below.
    std::string kept = name;
    shortenName(kept, "Invalid Door Name:", shown);
    if (c.shortened) {
      EXPECT_EQ(kept, name.substr(0, 40) + "!") << c.length;
      // The console record must hold the full name, not the shortened one.
      EXPECT_NE(shown.records.find(name), std::string::npos) << c.length;
    } else {
      EXPECT_EQ(kept, name) << c.length;
      EXPECT_TRUE(shown.records.empty()) << c.length;
    }
  }
}

}  // namespace
}  // namespace quorvale
