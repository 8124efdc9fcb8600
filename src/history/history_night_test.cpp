#include "history/history_night.h"

#include <gtest/gtest.h>

#include "common/failure.h"

namespace quorvale {
namespace {

TEST(HistoryNight, LogonTimesAsIso) {
  struct Case {
    const char* written;
    const char* iso;
  };
  const Case cases[] = {
      {"01-15-95 08:05", "1995-01-15T08:05"},
      {"03-16-95 19:10.", "1995-03-16T19:10"},  // a logoff line's full stop
      {"12-31-79 23:59", "2079-12-31T23:59"},
      {"02-01-2001 10:00:30", "2001-02-01T10:00:30"},
      {"01-15-95", ""},
      {"13-15-95 08:05", ""},
      {"01-15-95 25:05", ""},
      {"1-15-95 08:05", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(isoLogonTime(c.written), c.iso) << c.written;
  EXPECT_EQ(isoLogonDate("01-15-95"), "1995-01-15");
  EXPECT_EQ(isoLogonDate("01/15/95"), "");
}

TEST(HistoryNight, ThePendingFileReadsBackAsWritten) {
  PendingNights pending;
  HistoryNight& n = pending.night;
  n.key = "2027-01-02T04:00:00+00:00/abc/0123";
  n.countedAt = "2027-01-02T04:00:00+00:00";
  n.firstLogon = "01-15-95 08:05";
  n.log = "C:\\TRIBBS\\Mwork\\Callers.log";
  n.logLength = 104863;
  n.logHash = "ed25";
  n.switches = "/A --rotate";
  n.counters[0] = 3;
  n.counters[27] = -1;
  n.speeds = {{"28800", 2}, {"2400", 1}};
  n.dates = {{"01-15-95", {0, 0, 0, 0, 0, 0, 0, 0, 3}}};
  n.users = {{"JOHN\tDOE\\", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}};
  n.downloads = {{"FILE.ZIP", 2, 0}};
  n.doors = {{"LORD", 1, 15}};
  n.conferences = {{"Main Board", 4, 0}};
  n.bulletins = {{3, 2}};
  n.newUsers = {"JANE\r\nROE"};
  HistoryNight before;
  before.beforeHistory = true;
  before.key = n.key + "/before";
  before.users = {{"MAX", {}}};
  before.lists = nightLists(before);
  pending.before = before;
  n.lists = nightLists(n);
  std::string text = formatPendingNights(pending);
  PendingNights back = parsePendingNights(text, "Quorvale.Night");
  EXPECT_EQ(formatPendingNights(back), text);
  ASSERT_TRUE(back.before);
  EXPECT_TRUE(back.before->beforeHistory);
  EXPECT_EQ(back.night.counters[27], -1);
  // The lists as JSON, names escaped, in the columns of their views.
  std::vector<std::pair<std::string, std::string>> lists;
  for (const NightList& list : back.night.lists) lists.emplace_back(list.name, list.rows);
  EXPECT_EQ(lists, (std::vector<std::pair<std::string, std::string>>{
                       {"speeds", "[[\"28800\",0,2],[\"2400\",1,1]]"},
                       {"logon_hours",
                        "[[\"01-15-95\",\"1995-01-15\",3,0,0,0,0,0,0,0,0,3,0,0,0,0,0,0,0,0,0,0,0,"
                        "0,0,0,0]]"},
                       {"users", "[[\"JOHN\\u0009DOE\\\\\",1,2,3,4,5,6,7,8,9,10]]"},
                       {"downloads", "[[\"FILE.ZIP\",2]]"},
                       {"doors", "[[\"LORD\",1,15]]"},
                       {"conferences", "[[\"Main Board\",4]]"},
                       {"bulletins", "[[3,2]]"},
                       {"new_users", "[[\"JANE\\u000d\\u000aROE\"]]"},
                   }));
}

TEST(HistoryNight, ADamagedPendingFileStopsNamingItsLine) {
  PendingNights pending;
  pending.night.key = "k";
  std::string whole = formatPendingNights(pending);
  struct Case {
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"", "Quorvale.Night: line 0: not a line of a pending night"},
      {whole.substr(0, whole.size() - 4), "Quorvale.Night: line 3: not a line of a pending night"},
      {whole + "night\n", "Quorvale.Night: line 5: not a line of a pending night"},
      {"Quorvale pending nights 1\nnight\tk\n",
       "Quorvale.Night: line 2: not a line of a pending night"},
  };
  for (const Case& c : cases) {
    try {
      parsePendingNights(c.text, "Quorvale.Night");
      ADD_FAILURE() << c.message;
    } catch (const Failure& failure) {
      EXPECT_STREQ(failure.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace quorvale
