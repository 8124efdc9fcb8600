/*
 * Compares the text forms of a night with one another and with literal strings. The round-trip
 * test formats a PendingNights, parses that text and formats the result again, while the file test
 * holds writePendingNights() to the same bytes. The table test sets listOfMadeTable() against
 * nightLists() for equal data, so a change to one side alone shows up here. The damage test
 * derives some of its bad texts from a good one and expects the exact message for each.
 */
#include "history/history_night.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "common/failure.h"
#include "common/parallel.h"
#include "program_fixture.h"

namespace quorvale {
namespace {

// Fields have fixed widths, so "1-15-95" fails for its one-digit month, and a failure gives an
// empty string, not an exception. Two-digit years are split between centuries: 95 becomes 1995 and
// 79 becomes 2079. Seconds and a trailing full stop are accepted but dropped.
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
  // The counters set include a negative value, to show that the sign survives the trip through the
  // text.
  n.counters[0] = 3;
  n.counters[27] = -1;
  n.speeds = {{"28800", 2}, {"2400", 1}};
  // Nine values are given for the day, so the 3 stands at hour 8. In the expected row below it is
  // seen twice: as the day's total after the two dates, and after eight zeros as hour_08.
  n.dates = {{"01-15-95", {0, 0, 0, 0, 0, 0, 0, 0, 3}}};
  // The tab and the backslash test escaping in both forms: the pending text separates its fields
  // by tabs, and JSON needs both characters escaped.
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
  // The lists are made once the fields they derive from are set, and before the copy into
  // `pending`, which would otherwise hold none.
  before.lists = nightLists(before);
  pending.before = before;
  n.lists = nightLists(n);
  std::string text = formatPendingNights(pending);
  PendingNights back = parsePendingNights(text, "Quorvale.Night");
  // Equal texts alone would not show a field that the formatter leaves out, so some values are
  // also checked directly on the parsed object.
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

// The lists made of the phases' own tables (their name fields as read) are
// those of the same night made of its names as the history keeps them, with
// or without a pool to make a long list in pieces.
TEST(HistoryNight, ThePhasesTablesGiveTheListsOfTheirNames) {
  // The names cover leading blanks, bytes above 0x7f, quotes, backslashes, control characters, a
  // blank field and an empty one. The literal after \x81 is split because B and E are hex digits
  // and would be read as part of the escape.
  const std::vector<std::string> fields = {"       JOHN DOE",
                                           "\x81"
                                           "BER ALLES",
                                           "SAY \"HI\"",
                                           "BACK\\SLASH",
                                           "BELL\x07",
                                           "TAB\tX",
                                           "        ",
                                           "",
                                           "~DEL\x7f",
                                           "\xe1\xe2\xe3"};
  // The short run uses just the ten special names. The long one has rows 0 to 9000, so that row
  // 9000 still reaches the last special name below.
  for (std::size_t rows : {fields.size(), std::size_t{9001}}) {
    NightTables made;
    made.users.emplace();
    made.downloads.emplace();
    made.doors.emplace();
    made.conferences.emplace();
    HistoryNight expected;
    for (std::size_t i = 0; i < rows; ++i) {
      char number[32];
      std::snprintf(number, sizeof number, " %zu", i);
      std::string field = i < fields.size() ? fields[i] : "   USER" + std::string(number);
      // Special characters are also put deep into the long list: row 3000 gets fields[3] appended
      // and row 9000 gets fields[9].
      if (i >= fields.size() && i % 1000 == 0) field += fields[i / 1000 % fields.size()];
      UserRecord user{field, {}};
      NightUser night{historyName(field), {}};
      for (std::size_t t = 0; t < kNightTallies; ++t) {
        // Values differ by row and by tally, for example 34 for row 3 and tally 4, so a swapped
        // row or column changes the text.
        user.counts[t] = static_cast<Count>(i * 10 + t);
        night.tallies[t] = static_cast<std::int64_t>(i * 10 + t);
      }
      made.users->push_back(user);
      expected.users.push_back(night);
      auto count = static_cast<Count>(i + 1);
      auto minutes = static_cast<Count>(i * 3);
      made.downloads->push_back({field, count, 0});
      made.doors->push_back({field, count, minutes});
      made.conferences->push_back({field, count, 0});
      expected.downloads.push_back({historyName(field), count, 0});
      expected.doors.push_back({historyName(field), count, minutes});
      expected.conferences.push_back({historyName(field), count, 0});
    }
    // users, downloads, doors and conferences follow the two lists of the logons
    std::vector<NightList> lists = nightLists(expected);
    WorkPool pool(4);
    // The cast gives both elements of the braced list the type WorkPool*, without which the loop
    // could not deduce it.
    for (WorkPool* on : {static_cast<WorkPool*>(nullptr), &pool}) {
      // Each pass works on its own copy, because listOfMadeTable() empties the table it has turned
      // into a list, as the check after the inner loop confirms.
      NightTables tables = made;
      for (std::size_t k = 0; k < 4; ++k) {
        std::optional<NightList> list = listOfMadeTable(tables, k, on);
        ASSERT_TRUE(list);
        EXPECT_EQ(list->name, lists[2 + k].name);
        EXPECT_EQ(list->rows, lists[2 + k].rows) << list->name << ", " << rows << " rows";
      }
      EXPECT_FALSE(tables.users || tables.downloads || tables.doors || tables.conferences);
    }
  }
}

// The pending file as written holds the bytes formatPendingNights() makes,
// its long lists and its short ones in their order.
TEST(HistoryNight, ThePendingFileIsWrittenAsFormatted) {
  testing::TempDir dir;
  PendingNights pending;
  pending.night.key = "k";
  pending.night.log = "C:\\TRIBBS\\Callers.log";
  pending.night.lists = {{"speeds", "[]"},
                         {"users", "[" + std::string(200000, '1') + "]"},
                         {"downloads", "[[\"A\",1]]"},
                         {"new_users", "[" + std::string(70000, '2') + "]"}};
  // The second pass adds a night before the history. It is copied from the first with its lists,
  // so long and short lists occur in both parts of the text.
  for (bool before : {false, true}) {
    if (before) {
      pending.before = pending.night;
      pending.before->beforeHistory = true;
      pending.before->key = "k/before";
    }
    Stage stage = Stage::inPlace();
    writePendingNights(stage, dir.file("Quorvale.Night"), pending);
    EXPECT_EQ(dir.read("Quorvale.Night"), formatPendingNights(pending));
    // No file under the temporary name may be left once the write has returned.
    EXPECT_FALSE(dir.exists("Quorvale.Night.qvtmp"));
  }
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
      // Reached only when the parser accepts the damaged text. The failure is not fatal, so the
      // remaining cases still run.
      ADD_FAILURE() << c.message;
    } catch (const Failure& failure) {
      EXPECT_STREQ(failure.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace quorvale
