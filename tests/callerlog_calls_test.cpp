// Calls closed at their logoff lines, and what a whole analysis leaves.

#include <gtest/gtest.h>

#include "callerlog_fixture.h"

namespace quorvale::testing {
namespace {

// Column heads of the console's caller list. They precede the first caller and are not shown when
// the log has no calls.
const std::string kLegend =
    "          Normal User       New User        Hidden User     Invalid Logon\n\n";

// Shown when the run finds no store and creates it.
const std::string kNewStore = "Quorvale.DAT not found.   Creating new fil..\n";

// The end of the console output. Its leading newline closes a caller line left half full by an odd
// number of callers; after an even number, it leaves a blank line instead.
std::string summary(int users, int newUsers) {
  std::string rule;
  for (int i = 0; i < 80; ++i) rule += "\u2500";
  return "\n" + rule + "\n               Users Processed: " + decimalField(users, 7) +
         "               New Users......: " + decimalField(newUsers, 7) + "\n\n";
}

// A logoff time earlier than the logon is taken as the next day: 23:58 to 00:03 is 5 minutes, and
// 13:45 to 13:44 is 1440 - 1 = 1439. Equal times give 0, not 1 or a full day.
TEST(CallClosing, OnlineMinutesHaveNoMinimumAndWrapAtMidnight) {
  struct Case {
    const char* logon;
    const char* logoff;
    Count minutes;
  };
  const Case cases[] = {{"23:58", "00:03", 5}, {"13:45", "13:45", 0}, {"13:45", "13:44", 1439}};
  for (const Case& c : cases) {
    // "Nothing." is filler that brings the entry to three lines, because an entry of two lines is
    // not analysed.
    Outcome run = analyse(
        logOf({{logonLine("JOHN DOE", c.logon), "Nothing.", logoffLine("JOHN DOE", c.logoff)}}));
    EXPECT_EQ(run.tem[1], userLine("JOHN DOE", {0, 0, 0, 0, 0, 0, 0, 1, c.minutes, 0}))
        << c.logon << " -> " << c.logoff;
    EXPECT_EQ(counter(run.stats, kOnlineMinutesTotal), c.minutes);
  }
}

// 31 columns of name and ten values of 7 columns make 101, plus CR LF. The line is spelled out
// here instead of being built with userLine, so the layout that helper assumes is checked as well.
TEST(CallClosing, TheUserLineOfJohnDoeIs101Characters) {
  Outcome run = analyse(
      logOf({{logonLine("JOHN DOE", "13:45"), "Uploaded file: A.ZIP.", "Downloaded file: B.ZIP.",
              "Loss of carrier.", logoffLine("JOHN DOE", "14:05")}}));
  const std::string expected = std::string(23, ' ') + "JOHN DOE" +
                               "      1      1      0      0      0      0      0      1     20"
                               "      1\r\n";
  EXPECT_EQ(run.tem[1], expected);
  EXPECT_EQ(run.tem[1].size(), 101u + 2u);
}

TEST(CallClosing, HiddenInvalidAndNewUsers) {
  const std::string longName = "ABCDEFGHIJ KLMNOPQRST UVWXYZABCD";  // 32 characters
  // "Quorvale.D1" lists the hidden users and is matched with regard to case: "John Doe" is hidden
  // while "JOHN DOE" is not. The name of 32 characters is reported as "Invalid Logon".
  Outcome run =
      analyse(logOf({
                  {logonLine("SYSOP", "10:00", "0"), "NEW USER added: SYSOP",
                   "Uploaded file: A.ZIP.", logoffLine("SYSOP", "10:30")},
                  {logonLine(longName, "11:00"), "Nothing.", logoffLine(longName, "11:10")},
                  {logonLine("NEW GUY", "12:00"), "NEW USER added: NEW GUY",
                   logoffLine("NEW GUY", "12:05")},
                  {logonLine("JOHN DOE", "13:45"), "Nothing.", logoffLine("JOHN DOE", "14:05")},
                  {logonLine("John Doe", "15:00"), "Nothing.", logoffLine("John Doe", "15:01")},
              }),
              {{"Quorvale.D1", "SYSOP\r\nJohn Doe\r\n"}});
  // Hidden callers get no line here, yet they do appear in the new-users file, on the console and
  // in the totals.
  EXPECT_EQ(run.tem[1], userLine("Invalid Logon", {0, 0, 0, 0, 0, 0, 0, 1, 10, 0}) +
                            userLine("NEW GUY", {0, 0, 0, 0, 0, 0, 0, 1, 5, 0}) +
                            userLine("JOHN DOE", {0, 0, 0, 0, 0, 0, 0, 1, 20, 0}));
  EXPECT_EQ(run.newUsers,
            rightAligned("SYSOP", 31) + "\r\n" + rightAligned("NEW GUY", 31) + "\r\n");
  // The console puts two callers on a line, each with a name in 31 columns and a running number in
  // 8.
  EXPECT_EQ(run.console, kNewStore + kLegend + rightAligned("SYSOP", 31) + "       1" +
                             rightAligned("Invalid Logon", 31) + "       2\n" +
                             rightAligned("NEW GUY", 31) + "       3" +
                             rightAligned("JOHN DOE", 31) + "       4\n" +
                             rightAligned("John Doe", 31) + "       5" + summary(5, 2));
  EXPECT_EQ(counter(run.stats, kUploadsCompleted), 1);  // hidden callers still count
  EXPECT_EQ(counter(run.stats, kNewUsersAdded), 2);
  // In log order: the hidden SYSOP, the invalid logon, NEW GUY, JOHN DOE and the hidden John Doe.
  EXPECT_EQ(counter(run.stats, kOnlineMinutesTotal), 30 + 10 + 5 + 20 + 1);
}

TEST(CallClosing, TheTallyLastsUntilTheNextLogoffWhateverTheEntries) {
  // The second logoff of JOHN DOE has no logon of its own, so it is timed from 13:45 again and
  // gives 25 minutes with an empty tally. The three-line entry has neither logon nor logoff; its
  // upload, chat request and lost carrier go to MARY, who logs off next.
  Outcome run = analyse(logOf({
      {logonLine("JOHN DOE", "13:45"), "Downloaded file: A.ZIP.", logoffLine("JOHN DOE", "14:05"),
       logoffLine("JOHN DOE", "14:10")},
      {"Uploaded file: B.ZIP.", "Requested chat."},  // two lines: not analysed
      {"Uploaded file: C.ZIP.", "Requested chat.", "Loss of carrier."},
      {logonLine("MARY", "15:00"), "Downloaded file: D.ZIP.", logoffLine("MARY", "15:30")},
  }));
  EXPECT_EQ(run.tem[1], userLine("JOHN DOE", {0, 1, 0, 0, 0, 0, 0, 1, 20, 0}) +
                            userLine("JOHN DOE", {0, 0, 0, 0, 0, 0, 0, 1, 25, 0}) +
                            userLine("MARY", {1, 1, 0, 0, 1, 0, 0, 1, 30, 1}));
  EXPECT_EQ(run.tem[2], "       A.ZIP\r\n       D.ZIP\r\n");
  // C.ZIP alone; B.ZIP was in the entry that was passed over.
  EXPECT_EQ(counter(run.stats, kUploadsCompleted), 1);
  EXPECT_EQ(counter(run.stats, kUsersPaged), 1);
  EXPECT_EQ(counter(run.stats, kDropCarriers), 1);
  // The date is taken with the full stop that ends the logoff line.
  EXPECT_EQ(run.stats.lastDate, "01-15-95 15:30.");
}

// 40 callers fill 20 console lines, and then the column heads are repeated.
TEST(CallClosing, TheLegendComesAgainBeforeUser41) {
  std::vector<std::vector<std::string>> calls;
  std::string expected = kNewStore + kLegend;
  for (int n = 1; n <= 42; ++n) {
    std::string name = "USER " + std::to_string(n);
    calls.push_back({logonLine(name, "13:45"), "Nothing.", logoffLine(name, "14:05")});
    // The legend has to be added before the name, as it goes above caller 41.
    if (n == 41) expected += kLegend;
    expected += rightAligned(name, 31) + decimalField(n, 8);
    if (n % 2 == 0) expected += "\n";
  }
  Outcome run = analyse(logOf(calls));
  EXPECT_EQ(run.console, expected + summary(42, 0));
}

// With a store already present and no callers, neither the new-store message nor the legend is
// shown, just the summary with zeros.
TEST(Analysis, AnEmptyLogLeavesTheStoreAsLoaded) {
  GeneralStats earlier;
  counter(earlier, kLogons) = 7;
  earlier.firstDate = "01-01-95 00:01";
  earlier.lastDate = "01-02-95 00:02.";
  earlier.hourCounts[5] = 3;
  Outcome run = analyse("", {{"Quorvale.Dat", formatStats(earlier)}});
  EXPECT_EQ(run.store, formatStats(earlier));
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(run.tem[n], "") << n;
  // Unlike the other four work files, this one is not empty: it holds a count of 0 for each
  // bulletin.
  EXPECT_EQ(run.tem[5], bulletinCounts(BulletinReads{}));
  EXPECT_EQ(run.newUsers, "");
  EXPECT_EQ(run.lastCall, "");
  EXPECT_EQ(run.console, summary(0, 0));
}

// Two calls of 20 minutes in the store and one in the log must equal three such calls, 60 minutes
// in all. The log begins later than the stored first date, which therefore stays. The existing
// new-users line must also survive a run that adds none.
TEST(Analysis, TotalsAddToTheLoadedStoreAndTheFirstDateStays) {
  GeneralStats earlier = plainCalls(2, 20);
  earlier.firstDate = "12-31-94 23:00";
  Outcome run = analyse(
      logOf({{logonLine("JOHN DOE", "13:45"), "Nothing.", logoffLine("JOHN DOE", "14:05")}}),
      {{"Quorvale.Dat", formatStats(earlier)}, {"NewUsers.dat", rightAligned("OLD", 31) + "\r\n"}});
  GeneralStats expected = plainCalls(3, 20);
  expected.firstDate = "12-31-94 23:00";
  EXPECT_EQ(run.store, formatStats(expected));
  EXPECT_EQ(run.newUsers, rightAligned("OLD", 31) + "\r\n");
}

// The entry of MARY replaces that of JOHN DOE instead of following it, and the separator that
// closed it is kept. Both calls are still counted.
TEST(Analysis, TheWorkFileHoldsTheLastEntryRead) {
  std::vector<std::string> last = {logonLine("MARY", "15:00"), "Nothing.",
                                   logoffLine("MARY", "15:30")};
  Outcome run = analyse(
      logOf({{logonLine("JOHN DOE", "13:45"), "Nothing.", logoffLine("JOHN DOE", "14:05")}, last}));
  EXPECT_EQ(run.lastCall, dosLines(last) + kSeparator + "\r\n");
  EXPECT_EQ(counter(run.stats, kLogons), 2);
}

}  // namespace
}  // namespace quorvale::testing
