// The event rules, seen through the store and the extract files that an
// analysis leaves.

#include <gtest/gtest.h>

#include "callerlog_fixture.h"
#include "common/failure.h"

namespace quorvale::testing {
namespace {

// One call of JOHN DOE from 13:45 to 14:05 with `line` in the middle.
std::string callWith(const std::string& line) {
  return logOf({{logonLine("JOHN DOE", "13:45"), line, logoffLine("JOHN DOE", "14:05")}});
}

// Each line is run in a call of its own and the whole formatted store is compared, so a rule that
// also moved a second counter would fail. The cases with 0 pin down the matching: upper and lower
// case differ, a doubled space makes an empty word that shifts the rest, and a final period
// belongs to the word. Spaces before the first word do not matter, as "   Edited events." shows.
TEST(EventRules, CountersCountedStraightIntoTheStore) {
  struct Case {
    const char* line;
    int counterNumber;  // 0: the line matches no rule
  };
  const Case cases[] = {
      {"Uploaded bad file: X.ZIP.", kBadUploads},
      {"NEW USER added: JOHN DOE", kNewUsersAdded},
      {"Incorrect password entered: SECRET", kIncorrectPasswords},
      {"Incorrect password: SECRET", 0},
      {"Caller was previously locked out.", kLockedOrDeletedUsers},
      {"Chat started at 13:50.", kSysopChats},
      {"Keyboard input time-out.", kKeyboardTimeOuts},
      {"Tried to enter a duplicate message.", kDuplicatedMessages},
      {"Edited user JOHN DOE.", kEditsUserBase},
      {"Edited file FILE.ZIP.", kEditsFileBase},
      {"Edited message 12.", kEditsMessageBase},
      {"Edited events.", kEditsEventsBase},
      {"Viewed CALLERS.LOG.", kViewedCallerLogs},
      {"Sorted File lists.", kSortedFileLists},
      {"Packed User base.", kPackedUsersBase},
      {"Moved file: X.ZIP to area 2.", kMovedFiles},
      {"Removed File: X.ZIP.", kRemovedFiles},
      {"   Edited events.", kEditsEventsBase},
      {"Edited User JOHN DOE.", 0},
      {"Edited  user JOHN DOE.", 0},
      {"Uploaded Bad file: X.ZIP.", 0},
      {"Caller was here.", 0},
      {"Tried to Enter a message.", 0},
      {"Viewed CALLERS.LOG", 0},
      {"Edited events", 0},
  };
  for (const Case& c : cases) {
    Outcome run = analyse(callWith(c.line));
    GeneralStats expected = plainCalls(1, 20);
    if (c.counterNumber != 0) counter(expected, c.counterNumber) = 1;
    EXPECT_EQ(run.store, formatStats(expected)) << c.line;
    // These events leave no trace in the user line: it holds just the one call at position 7 and
    // its 20 minutes at position 8.
    EXPECT_EQ(run.tem[1], userLine("JOHN DOE", {0, 0, 0, 0, 0, 0, 0, 1, 20, 0})) << c.line;
  }
}

// Covers the events that are collected per call and passed on when the call ends. Two different
// upload lines share position 0 and one counter, so a change to either rule must keep adding to
// the same tally.
TEST(EventRules, TalliesReachTheUserLineAndTheCountersAtLogoff) {
  struct Case {
    const char* line;
    int tallyIndex;  // position in the user line, 0 = uploads
    int counterNumber;
  };
  const Case cases[] = {
      {"Uploaded file: X.ZIP.", 0, kUploadsCompleted},
      {"Uploaded to JOHN DOE: X.ZIP.", 0, kUploadsCompleted},
      {"Downloaded file: FILE.ZIP.", 1, kDownloadsCompleted},
      {"Executed door: LORD at 13:50.", 2, kDoorsUsed},
      {"Entered message 12 in Main Board.", 3, kMessagesEntered},
      {"Requested chat.", 4, kUsersPaged},
      {"Read Bulletin No. 3.", 5, kBulletinsRead},
      {"Filled out questionnaire: NEWUSER.", 6, kQuestionnairesUsed},
      {"Loss of carrier.", 9, kDropCarriers},
  };
  for (const Case& c : cases) {
    Outcome run = analyse(callWith(c.line));
    // Starts from the line of an uneventful 20-minute call; the case then raises a single
    // position, and the comparison of the full line shows that its neighbours stay at 0.
    std::vector<Count> values = {0, 0, 0, 0, 0, 0, 0, 1, 20, 0};
    values[static_cast<std::size_t>(c.tallyIndex)] = 1;
    EXPECT_EQ(run.tem[1], userLine("JOHN DOE", values)) << c.line;
    EXPECT_EQ(counter(run.stats, c.counterNumber), 1) << c.line;
    // The statistics held in memory and the store written to disk must agree, since the line above
    // reads only the former.
    EXPECT_EQ(formatStats(run.stats), run.store) << c.line;
  }
}

// Checks what is taken from the words after "logged": date, time and speed. A speed must match a
// table entry exactly, so "28800" and "2400e" fill no row although the logon still counts. A speed
// of 0 marks a local logon, which fills neither a speed row nor an hour.
TEST(EventRules, LogonWordsByTheirPositionAfterLogged) {
  struct Case {
    std::string line;
    int speedRow;  // 1 to 24, 0 for none
    int hour;      // -1 for none
    bool local;
    const char* firstDate;
    Count minutesTo1405;
  };
  // The logoff at 14:05 is minute 845. A logon at 23:58 is minute 1438, and 845 - 1438 + 1440
  // gives 847. Odd times fill no hour but still yield minutes: "24:00" is minute 1440 and gives
  // 845, "+1:00" counts as minute 60 and gives 785, and "7:45" gives 840, as if it began at minute
  // 5. The last case shows the first date cut to 14 characters.
  const Case cases[] = {
      {logonLine("JOHN DOE", "13:45"), 3, 13, false, "01-15-95 13:45", 20},
      {logonLine("SYSOP", "13:45", "0"), 0, -1, true, "01-15-95 13:45", 20},
      {logonLine("MARY ANN SMITH", "09:05", "14400E"), 19, 9, false, "01-15-95 09:05", 300},
      {logonLine("JOHN  DOE", "23:58", "115200E"), 24, 23, false, "01-15-95 23:58", 847},
      {logonLine("JOHN DOE", "13:45", "28800"), 0, 13, false, "01-15-95 13:45", 20},
      {logonLine("JOHN DOE", "13:45", "2400e"), 0, 13, false, "01-15-95 13:45", 20},
      {logonLine("JOHN DOE", "7:45"), 3, -1, false, "01-15-95 7:45", 840},
      {logonLine("JOHN DOE", "24:00"), 3, -1, false, "01-15-95 24:00", 1445 - 1440 + 840},
      {logonLine("JOHN DOE", "+1:00"), 3, -1, false, "01-15-95 +1:00", 785},
      {"JOHN DOE logged on at 01-15-1995 13:45:10 at 300 baud.", 1, 13, false,
       "01-15-1995 13:", 20},
  };
  for (const Case& c : cases) {
    // The filler line is needed: an entry of only two lines is not analysed, so logon and logoff
    // alone would leave nothing to check. The logoff may carry another name, because the minutes
    // depend on the times alone.
    Outcome run = analyse(logOf({{c.line, "Nothing to see.", logoffLine("X", "14:05")}}));
    GeneralStats expected;
    counter(expected, kLogons) = 1;
    counter(expected, kLocalLogons) = c.local ? 1 : 0;
    counter(expected, kOnlineMinutesTotal) = c.minutesTo1405;
    // Rows are numbered from 1 in the cases but stored from 0, so 2400 baud, row 3, is found at
    // index 2.
    if (c.speedRow > 0) expected.speedCounts[static_cast<std::size_t>(c.speedRow - 1)] = 1;
    if (c.hour >= 0) expected.hourCounts[static_cast<std::size_t>(c.hour)] = 1;
    expected.firstDate = c.firstDate;
    // The period stays because it is part of the time word that ends the logoff line.
    expected.lastDate = "01-15-95 14:05.";
    EXPECT_EQ(run.store, formatStats(expected)) << c.line;
  }
}

TEST(EventRules, EveryLoggedOnPairOfALineCountsWithinTheThirtyWords) {
  std::string twoLogons =
      "A logged on at 01-15-95 10:00 at 2400 baud B logged on at 01-16-95 11:00 at 1200 baud";
  std::string filler;
  for (int n = 1; n <= 22; ++n) filler += "w ";
  // "logged" at word 24 reads its speed from word 30; at word 25 it would
  // need a 31st word and is passed over.
  std::string at24 = filler + "X logged on at 01-15-95 12:00 at 9600";
  std::string at25 = filler + "X Y logged on at 01-15-95 12:00 at 9600";
  // Three logons count: two from the first line and one from the line with "logged" at word 24.
  // Each logon replaces the start time, so the minutes run from 12:00 to 12:30, while the first
  // date stays that of the very first logon, 10:00.
  Outcome run = analyse(logOf({{twoLogons, at24, at25, logoffLine("A", "12:30")}}));
  GeneralStats expected;
  counter(expected, kLogons) = 3;
  counter(expected, kOnlineMinutesTotal) = 30;
  expected.speedCounts[1] = 1;
  expected.speedCounts[2] = 1;
  expected.speedCounts[4] = 1;
  expected.hourCounts[10] = 1;
  expected.hourCounts[11] = 1;
  expected.hourCounts[12] = 1;
  expected.firstDate = "01-15-95 10:00";
  expected.lastDate = "01-15-95 12:30.";
  EXPECT_EQ(run.store, formatStats(expected));
}

// A logoff needs the time four words after "logged", so word 26 is the last place where it fits
// into 30 words. One word further on, the time would be word 31 and the line closes no call.
TEST(EventRules, LoggedOffPastWord26IsPassedOver) {
  std::string filler;
  for (int n = 1; n <= 24; ++n) filler += "w ";
  std::string at26 = filler + "X logged off at 01-15-95 14:05.";  // time is word 30
  std::string at27 = filler + "X Y logged off at 01-15-95 14:05.";
  Outcome run = analyse(logOf({{logonLine("A", "13:45"), at26, at27}}));
  EXPECT_EQ(counter(run.stats, kLogons), 1);
  // A single user line proves that the second logoff was ignored. The words before "logged" make a
  // name of 49 characters, too long for the 31-character column, and the call is listed as
  // "Invalid Logon" instead.
  EXPECT_EQ(run.tem[1], userLine("Invalid Logon", {0, 0, 0, 0, 0, 0, 0, 1, 20, 0}));
  EXPECT_EQ(run.stats.lastDate, "01-15-95 14:05.");
}

// Door minutes come from the start and return lines alone, which is why a visit at 23:50 may sit
// inside a call from 13:45 to 14:05. A negative difference gains a day: 00:10 less 23:50 is 10 -
// 1430 + 1440 = 20. A visit within the same minute is charged 1, not 0.
TEST(EventRules, DoorVisitsByStartAndReturnTimes) {
  struct Case {
    const char* what;
    std::string start;  // the door-start line ("" for none)
    const char* returnTime;
    std::string tem3;
    Count doorMinutes;  // counter 25
    Count doors;        // counter 4
  };
  const std::string lord = std::string(37, ' ') + "LORD";
  // System doors leave no extract line, no minutes and no count. Without a usable start line the
  // return still produces an extract line, with an empty name and minutes counted from midnight,
  // so 00:30 gives 30; the door counter stays at 0. Names are right-aligned to 41 characters and
  // minutes to 9.
  const Case cases[] = {
      {"across midnight", "Executed door: LORD at 23:50.", "00:10", lord + "       20\r\n", 20, 1},
      {"same minute", "Executed door: LORD at 10:15.", "10:15", lord + "        1\r\n", 1, 1},
      {"a minute earlier", "Executed door: LORD at 10:15.", "10:14", lord + "     1439\r\n", 1439,
       1},
      {"a name of several words", "Executed door: TRADE WARS 2002 at 13:50.", "14:00",
       std::string(26, ' ') + "TRADE WARS 2002       10\r\n", 10, 1},
      {"the security door", "Executed door: SECURITY.BAT at 13:50.", "14:10", "", 0, 0},
      {"the logon door", "Executed door: LOGON.BAT at 13:50.", "14:10", "", 0, 0},
      {"the new-user door", "Executed door: NEWUSER.BAT at 13:50.", "14:10", "", 0, 0},
      {"any door beginning with SEC", "Executed door: SECOND SIGHT at 13:50.", "14:10", "", 0, 0},
      {"LOGON.BAT is matched whole", "Executed door: LOGON.BATS at 13:50.", "14:10",
       std::string(31, ' ') + "LOGON.BATS       20\r\n", 20, 1},
      {"no door start before the return", "", "00:30", std::string(41, ' ') + "       30\r\n", 30,
       0},
      {"doubled spaces keep their empty words", "Executed door: TRADE  WARS  at 13:50.", "14:00",
       std::string(29, ' ') + "TRADE  WARS " + "       10\r\n", 10, 1},
      {"at as word 3 is the name", "Executed door: at 13:50.", "14:00",
       std::string(39, ' ') + "at       10\r\n", 10, 1},
      {"a start line without at is no door start", "Executed door: LORD", "00:30",
       std::string(41, ' ') + "       30\r\n", 30, 0},
  };
  for (const Case& c : cases) {
    std::vector<std::string> entry = {logonLine("JOHN DOE", "13:45")};
    // An empty start means that no line is added at all; an empty log line would be a different
    // case.
    if (!c.start.empty()) entry.push_back(c.start);
    entry.push_back(std::string("Returned from door at ") + c.returnTime + ".");
    entry.push_back(logoffLine("JOHN DOE", "14:05"));
    Outcome run = analyse(logOf({entry}));
    EXPECT_EQ(run.tem[3], c.tem3) << c.what;
    EXPECT_EQ(counter(run.stats, kDoorMinutesTotal), c.doorMinutes) << c.what;
    EXPECT_EQ(counter(run.stats, kDoorsUsed), c.doors) << c.what;
  }
}

// Runs four visits through the translation pairs, which alternate between the name in the log and
// its title. The keys "lord" and "sentinel" match doors logged in capitals, but "NOPE" does not
// match "nope": the logged name is compared in lower case with the key as written, so a key with
// capitals finds nothing.
TEST(EventRules, DoorPairsTranslateBeforeLongNamesAreShortened) {
  const std::string longName = "THE VERY LONG NAME OF A DOOR THAT GOES ON AND ON";         // 48
  const std::string longTitle = "Legend of the Red Dragon, the long and winding edition";  // 54
  std::vector<std::string> pairs = {"lord",           longTitle, "sentinel",
                                    "SECURITY CHECK", "NOPE",    "Not Me"};
  Outcome run =
      analyse(logOf({{logonLine("JOHN DOE", "13:00"), "Executed door: " + longName + " at 13:00.",
                      "Returned from door at 13:10.", "Executed door: LORD at 13:10.",
                      "Returned from door at 13:30.", "Executed door: SENTINEL at 13:30.",
                      "Returned from door at 13:35.", "Executed door: nope at 13:35.",
                      "Returned from door at 13:38.", logoffLine("JOHN DOE", "14:00")}}),
              {}, pairs);
  // A name over 41 characters becomes its first 40 plus its very last one. The title proves this:
  // its 41st character is "i", yet the extract ends in the "n" of "edition".
  EXPECT_EQ(run.tem[3], longName.substr(0, 40) + "N       10\r\n" + longTitle.substr(0, 40) +
                            "n       20\r\n" + std::string(37, ' ') + "nope        3\r\n");
  EXPECT_NE(run.console.find("\nInvalid Door Name:" + longName + "\n"), std::string::npos);
  // The message shows the translated title in full, so the translation must come first and the
  // shortening after the message text is taken.
  EXPECT_NE(run.console.find("\nInvalid Door Name:" + longTitle + "\n"), std::string::npos);
  EXPECT_EQ(counter(run.stats, kDoorsUsed), 3);  // the translated SECURITY CHECK is a system door
  // 10 + 20 + 3 minutes; the 5 minutes of SENTINEL drop out because its title begins with SEC.
  EXPECT_EQ(counter(run.stats, kDoorMinutesTotal), 33);
}

// Each exclusion list compares in its own way. Entries for downloads are raised to capitals and
// set against the logged name as it stands, so "file.zip" excludes FILE.ZIP but not file.zip, and
// the trailing space in "other.zip " keeps it from matching. Conference names must agree in case,
// so "main board" does not exclude Main Board.
TEST(EventRules, ExcludedItemsAreCountedButNotExtracted) {
  Outcome run =
      analyse(logOf({{logonLine("JOHN DOE", "13:45"), "Downloaded file: FILE.ZIP.",
                      "Downloaded file: file.zip.", "Downloaded file: OTHER.ZIP.",
                      "Downloaded file: KEEP.ZIP.", "Executed door: LORD at 13:50.",
                      "Returned from door at 14:00.", "Entered message 1 in Main Board.",
                      "Entered message 2 in Local  Chatter  .", "Entered message 3 in Sysop Only.",
                      logoffLine("JOHN DOE", "14:05")}}),
              {{"Quorvale.D2", "file.zip\r\nother.zip \r\n"},
               {"Quorvale.D3", "LORD\r\n"},
               {"Quorvale.D4", "Sysop Only\r\nmain board\r\n"}});
  EXPECT_EQ(run.tem[2], "    file.zip\r\n   OTHER.ZIP\r\n    KEEP.ZIP\r\n");
  EXPECT_EQ(run.tem[3], "");
  EXPECT_EQ(run.tem[4],
            std::string(31, ' ') + "Main Board\r\n" + std::string(27, ' ') + "Local Chatter \r\n");
  // Exclusion affects the extracts alone: all four downloads, the door and the three messages are
  // still tallied for the user.
  EXPECT_EQ(run.tem[1], userLine("JOHN DOE", {0, 4, 1, 3, 0, 0, 0, 1, 20, 0}));
  EXPECT_EQ(counter(run.stats, kDoorMinutesTotal), 10);
}

TEST(EventRules, DownloadCutsWord3ForTheRulesAfterIt) {
  // A line that is a download and a logoff: the name of the call is built
  // from word 3 as the download rule left it.
  Outcome run = analyse(logOf({{logonLine("JOHN DOE", "13:45"), "Nothing to see.",
                                "Downloaded file: X.ZIP. logged off at 01-15-95 14:05."}}));
  EXPECT_EQ(run.tem[2], "       X.ZIP\r\n");
  // The download is tallied in the very call that its own line closes, so the download rule has to
  // run before the logoff rule.
  EXPECT_EQ(run.tem[1], userLine("Downloaded file: X.ZIP", {0, 1, 0, 0, 0, 0, 0, 1, 20, 0}));
}

// The download rule drops the last character of word 3 and later rules see the shortened word.
// This order can both create and destroy a logoff, so moving either rule changes the results here.
TEST(EventRules, TheLogoffRuleSeesWord3AsTheDownloadLeftIt) {
  struct Case {
    const char* line;
    const char* downloadLine;
    bool closesTheCall;  // with the name "Downloaded file:"
  };
  const Case cases[] = {
      // Cut to "logged", word 3 makes a logoff of a line that was none ...
      {"Downloaded file: loggedX off at 01-15-95 14:05.", "      logged\r\n", true},
      // ... and cut to "logge", it unmakes one.
      {"Downloaded file: logged off at 01-15-95 14:05.", "       logge\r\n", false},
  };
  for (const Case& c : cases) {
    Outcome run = analyse(logOf({{logonLine("JOHN DOE", "13:45"), "Nothing to see.", c.line,
                                  logoffLine("JOHN DOE", "14:10")}}));
    EXPECT_EQ(run.tem[2], c.downloadLine) << c.line;
    // If the line closes the call, the download goes to "Downloaded file:" and the tallies start
    // again from 0 for the second logoff. The logon time is kept, so that one counts 25 minutes
    // from 13:45 to 14:10. Otherwise JOHN DOE gets the download and the 25 minutes in a single
    // line.
    std::string users = c.closesTheCall
                            ? userLine("Downloaded file:", {0, 1, 0, 0, 0, 0, 0, 1, 20, 0}) +
                                  userLine("JOHN DOE", {0, 0, 0, 0, 0, 0, 0, 1, 25, 0})
                            : userLine("JOHN DOE", {0, 1, 0, 0, 0, 0, 0, 1, 25, 0});
    EXPECT_EQ(run.tem[1], users) << c.line;
  }
}

TEST(EventRules, LogoffNamesAndDatesKeepEveryWordBetweenSingleSpaces) {
  // The name is words 1 to r - 1 and the last date words r + 3 and r + 4,
  // each joined by one space: doubled spaces keep their empty words, spaces
  // before word 1 are not part of it, and missing words are empty.
  struct Case {
    const char* logoff;
    const char* name;
    const char* lastDate;
  };
  // Only spaces separate words; a tab stays inside its word. In the last case the date and time
  // are therefore one word and "x" is the next, and of the 17 characters joined from them the
  // first 15 are kept.
  const Case cases[] = {
      {"JOHN DOE logged off at 01-15-95 14:05.", "JOHN DOE", "01-15-95 14:05."},
      {"JOHN  DOE logged off at 01-15-95 14:05.", "JOHN  DOE", "01-15-95 14:05."},
      {"   JOHN DOE  logged off at 01-15-95  14:05.", "JOHN DOE ", "01-15-95 "},
      {"A B C D E logged off at  01-15-95 14:05.", "A B C D E", " 01-15-95"},
      {"JOHN logged off at 01-15-95", "JOHN", "01-15-95 "},
      {"JOHN logged off at", "JOHN", " "},
      {"JOHN\tDOE logged off at 01-15-95\t14:05. x", "JOHN\tDOE", "01-15-95\t14:05."},
  };
  for (const Case& c : cases) {
    Outcome run = analyse(logOf({{logonLine("JOHN DOE", "13:45"), "Nothing to see.", c.logoff}}));
    // Only the name column is compared, because the minutes after it vary with the cases whose
    // logoff time is missing or displaced.
    EXPECT_EQ(run.tem[1].substr(0, 31), rightAligned(c.name, 31)) << c.logoff;
    EXPECT_EQ(run.stats.lastDate, c.lastDate) << c.logoff;
  }
}

// A name loses its last character, normally the period, so "X" becomes empty, just like a message
// line without a conference. Both still produce an extract line of 41 spaces and still count as
// messages.
TEST(EventRules, ConferenceNamesSkipEmptyWordsAndAreShortened) {
  const std::string longConference = "The Great Big Conference Of Everything Under The Sun";
  Outcome run = analyse(
      logOf({{logonLine("JOHN DOE", "13:45"), "Entered message 5 in " + longConference + ".",
              "Entered message 6 in X", "Entered message 7", logoffLine("JOHN DOE", "14:05")}}));
  EXPECT_EQ(run.tem[4], longConference.substr(0, 40) + "n\r\n" + std::string(41, ' ') + "\r\n" +
                            std::string(41, ' ') + "\r\n");
  EXPECT_NE(run.console.find("\nInvalid Conference Name:" + longConference + "\n"),
            std::string::npos);
  EXPECT_EQ(counter(run.stats, kMessagesEntered), 3);
}

TEST(EventRules, ConferenceNamesJoinWord5AndTheLaterWordsThatAreNotEmpty) {
  struct Case {
    const char* line;
    const char* name;  // before the last character is dropped
  };
  // An empty word after word 5 is skipped, so "Main  Board." closes up and a space at the end of
  // the line adds nothing. With a tab after "in", word 4 is "in\tMain" and the name starts at
  // "Board.".
  const Case cases[] = {
      {"Entered message 1 in Main Board.", "Main Board."},
      {"Entered message 1 in Main  Board.", "Main Board."},
      {"Entered message 1 in Main Board. ", "Main Board."},
      {"Entered message 1 in  Main Board.", " Main Board."},
      {"Entered message 1 in\tMain Board.", "Board."},
      {"Entered message 1  Main", " Main"},
      {"Entered message 1 in", ""},
      {"Entered message 1 in ", ""},
  };
  for (const Case& c : cases) {
    Outcome run = analyse(callWith(c.line));
    std::string name = c.name;
    // The check matters because pop_back on an empty string is undefined behaviour.
    if (!name.empty()) name.pop_back();
    EXPECT_EQ(run.tem[4], rightAligned(name, 41) + "\r\n") << c.line;
  }
}

// The number is read from word 4, whatever word 3 says, so "#1 1." fills the slot of bulletin 1.
// Slots exist for 1 to 99; 0, 100 and "x" fill none. In the exclusion list the space before 5 does
// no harm, and the text and blank lines exclude none of the bulletins read here.
TEST(EventRules, BulletinReadsFillTheirSlotsUnlessExcluded) {
  Outcome run =
      analyse(logOf({{logonLine("JOHN DOE", "13:45"), "Read Bulletin No. 3.",
                      "Read Bulletin No. 3.", "Read Bulletin No. 99.", "Read Bulletin No. 5.",
                      "Read Bulletin No. 0.", "Read Bulletin No. 100.", "Read Bulletin No. x.",
                      "Read Bulletin #1 1.", logoffLine("JOHN DOE", "14:05")}}),
              {{"Quorvale.D5", " 5\r\nnot a number\r\n\r\n 100\r\n"}});
  // Bulletin n is stored at index n - 1: two reads of 3 go to index 2 and one of 99 to index 98.
  BulletinReads reads{};
  reads[0] = 1;
  reads[2] = 2;
  reads[98] = 1;
  EXPECT_EQ(run.tem[5], bulletinCounts(reads));
  // All eight reads are counted, including the excluded one and those without a slot.
  EXPECT_EQ(counter(run.stats, kBulletinsRead), 8);
}

// The stored logon counter starts at the largest signed 32-bit value, so the single logon of this
// call would exceed it. The analysis must throw instead of wrapping or clamping the total.
TEST(EventRules, ACountPastTheRangeStopsTheRun) {
  GeneralStats full;
  counter(full, kLogons) = 2147483647;
  EXPECT_THROW(analyse(callWith("Nothing."), {{"Quorvale.Dat", formatStats(full)}}), Failure);
}

}  // namespace
}  // namespace quorvale::testing
