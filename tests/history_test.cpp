// Whole-program tests of the history "Quorvale.sqlite": every committed
// night's own counts, kept across resets, summing to the store's totals
// over a period; the totals a board held before its history; a history that
// cannot be written stops the run before anything changes.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "board/general_stats.h"
#include "program_fixture.h"
#include "users/user_store.h"

namespace quorvale::testing {
namespace {

const std::string kSeparator(40, '*');

struct Call {
  std::string name;
  std::string speed;
  int hour;
  bool newcomer = false;
};

// A night's log: each call logs on at `speed`, downloads a file, opens a
// door, enters a message, reads a bulletin and logs off.
std::string nightLog(int day, const std::vector<Call>& calls) {
  char date[16];
  std::snprintf(date, sizeof date, "02-%02d-95", day);
  std::vector<std::string> lines = {"TriBBS caller log", kSeparator};
  for (const Call& c : calls) {
    char at[8];
    std::snprintf(at, sizeof at, "%02d:", c.hour);
    if (c.newcomer) lines.push_back("NEW USER added: " + c.name);
    for (const std::string& line :
         {c.name + " logged on at " + date + " " + at + "05 at " + c.speed + " baud on Node 1.",
          "Downloaded file: FILE" + std::to_string(c.hour % 3) + ".ZIP.",
          std::string("Executed door: LORD at ") + at + "10.",
          std::string("Returned from door at ") + at + "25.",
          "Entered message " + std::to_string(c.hour) + " in Main Board.",
          "Read Bulletin No. " + std::to_string(c.hour % 2 + 1) + ".",
          c.name + " logged off at " + date + " " + at + "40.", kSeparator}) {
      lines.push_back(line);
    }
  }
  return dosLines(lines);
}

struct Night {
  std::vector<std::string> args;
  std::string log;
};

// Four nights: a new period, one added to it, a reset, one added again;
// 28800 and 33600 match no row of the connection-speed table.
const std::vector<Night> kNights = {
    {{}, nightLog(1, {{"JOHN DOE", "2400", 9}, {"JANE ROE", "28800", 10}})},
    {{"/A"}, nightLog(2, {{"JOHN DOE", "33600", 11}, {"MAX MOE", "9600", 12, true}})},
    {{}, nightLog(3, {{"JANE ROE", "2400", 13}, {"JOHN DOE", "14400", 14}})},
    {{"/A"}, nightLog(4, {{"JOHN DOE", "2400", 15}, {"EVE NEW", "28800", 16, true}})},
};

ProgramResult runNight(const TempDir& dir, const Night& night) {
  dir.write("TRIBBS/MWORK/CALLERS.LOG", night.log);
  return runProgram(dir.path(), night.args);
}

std::string history(const TempDir& dir) {
  return dir.file("Quorvale.sqlite");
}

// The nights of the period the last night belongs to.
const char* kPeriod = "night >= coalesce((SELECT max(night) FROM nights WHERE new_period = 1), 0)";

// The store's 28 counters, and the sums of the history's over the period.
std::vector<std::string> storeCounters(const TempDir& dir) {
  std::vector<std::string> lines = splitDosLines(dir.read("Quorvale.Dat"));
  lines.resize(kCounterCount);
  return lines;
}

std::vector<std::string> periodCounters(const TempDir& dir) {
  std::string sums;
  for (const char* key : kCounterKeys) {
    if (!sums.empty()) sums += ", ";
    sums.append("sum(").append(key).append(")");
  }
  std::vector<std::string> rows =
      queryRows(history(dir), "SELECT " + sums + " FROM nights WHERE " + kPeriod);
  std::vector<std::string> counters;
  std::string row = rows.empty() ? "" : rows[0];
  for (std::size_t start = 0;;) {
    std::size_t bar = row.find('|', start);
    counters.push_back(row.substr(start, bar == std::string::npos ? bar : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return counters;
}

// The users of DAT1.pas as "NAME|ten counts", by name.
std::vector<std::string> storeUsers(const TempDir& dir) {
  TextReader reader = TextReader::fromBytes(dir.read("DAT1.pas"));
  reader.readLine();
  reader.readLine();
  std::vector<std::string> users;
  for (const UserRecord& user : readUserRecords(reader)) {
    std::string row = user.nameField.substr(user.nameField.find_first_not_of(' '));
    for (Count count : user.counts) row.append("|").append(std::to_string(count));
    users.push_back(row);
  }
  std::sort(users.begin(), users.end());
  return users;
}

std::vector<std::string> periodUsers(const TempDir& dir, const std::string& nights) {
  std::string sums;
  for (const char* key : kUserCountKeys) sums.append(", sum(").append(key).append(")");
  return queryRows(history(dir), "SELECT name" + sums + " FROM users WHERE " + nights +
                                     " GROUP BY name ORDER BY name");
}

TEST(History, EveryNightIsKeptAndAPeriodSumsToTheStore) {
  TempDir dir;
  writeBoard(dir, "");
  for (std::size_t n = 0; n < kNights.size(); ++n) {
    SCOPED_TRACE("night " + std::to_string(n + 1));
    ProgramResult run = runNight(dir, kNights[n]);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(dir.exists("Quorvale.Night"));
    // A reset loses no night.
    EXPECT_EQ(queryRows(history(dir), "SELECT count(*), sum(before_history) FROM nights"),
              std::vector<std::string>{std::to_string(n + 1) + "|0"});
    EXPECT_EQ(periodCounters(dir), storeCounters(dir));
    EXPECT_EQ(periodUsers(dir, kPeriod), storeUsers(dir));
  }
  EXPECT_EQ(
      queryRows(history(dir),
                "SELECT night, first_logon, first_logon_iso, last_logon_iso, log, "
                "log_length > 0, switches, new_period, logons, new_users_added, "
                "online_minutes_total, door_minutes_total FROM nights"),
      (std::vector<std::string>{
          "1|02-01-95 "
          "09:05|1995-02-01T09:05|1995-02-01T10:05|TRIBBS\\Mwork\\Callers.log|1||1|2|0|70|30",
          "2|02-02-95 "
          "11:05|1995-02-02T11:05|1995-02-02T12:05|TRIBBS\\Mwork\\Callers.log|1|/A|0|2|1|70|30",
          "3|02-03-95 "
          "13:05|1995-02-03T13:05|1995-02-03T14:05|TRIBBS\\Mwork\\Callers.log|1||1|2|0|70|30",
          "4|02-04-95 "
          "15:05|1995-02-04T15:05|1995-02-04T16:05|TRIBBS\\Mwork\\Callers.log|1|/A|0|2|1|70|30",
      }));
  // Every speed word, those outside the table too, and the remote logons
  // by date and hour.
  EXPECT_EQ(queryRows(history(dir), "SELECT night, word, in_table, logons FROM speeds"),
            (std::vector<std::string>{"1|2400|1|1", "1|28800|0|1", "2|33600|0|1", "2|9600|1|1",
                                      "3|2400|1|1", "3|14400|1|1", "4|2400|1|1", "4|28800|0|1"}));
  EXPECT_EQ(queryRows(history(dir),
                      "SELECT night, date, date_iso, logons, hour_10, hour_11, hour_12, "
                      "hour_13 FROM logon_hours WHERE night = 2"),
            (std::vector<std::string>{"2|02-02-95|1995-02-02|2|0|1|1|0"}));
  EXPECT_EQ(queryRows(history(dir), "SELECT night, name FROM new_users"),
            (std::vector<std::string>{"2|MAX MOE", "4|EVE NEW"}));
  EXPECT_EQ(queryRows(history(dir), "SELECT night, name, count, minutes FROM doors"),
            (std::vector<std::string>{"1|LORD|2|30", "2|LORD|2|30", "3|LORD|2|30", "4|LORD|2|30"}));
}

// Each night's rows are what that night alone leaves in the data files of
// a board of its own.
TEST(History, ANightsRowsAreWhatItsExtractsHeld) {
  TempDir dir;
  writeBoard(dir, "");
  for (const Night& night : kNights) ASSERT_EQ(runNight(dir, night).exitCode, 0);
  for (std::size_t n = 0; n < kNights.size(); ++n) {
    SCOPED_TRACE("night " + std::to_string(n + 1));
    TempDir alone;
    writeBoard(alone, "");
    ASSERT_EQ(runNight(alone, {{}, kNights[n].log}).exitCode, 0);
    std::string night = "night = " + std::to_string(n + 1);
    EXPECT_EQ(periodUsers(dir, night), storeUsers(alone));
    EXPECT_EQ(queryRows(history(dir),
                        "SELECT name, count FROM downloads WHERE " + night + " ORDER BY name"),
              queryRows(history(alone), "SELECT name, count FROM downloads ORDER BY name"));
    EXPECT_EQ(queryRows(history(dir), "SELECT number, reads FROM bulletins WHERE " + night),
              queryRows(history(alone), "SELECT number, reads FROM bulletins"));
  }
}

// A board that has totals when its history begins: its first row holds
// them as they stood, so that the period still sums to the store.
TEST(History, TheTotalsBeforeTheHistoryAreItsFirstRow) {
  TempDir dir;
  writeBoard(dir, "");
  ASSERT_EQ(runNight(dir, kNights[0]).exitCode, 0);
  std::vector<std::string> before = storeCounters(dir);
  std::filesystem::remove(history(dir));
  ProgramResult run = runNight(dir, kNights[1]);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(
      queryRows(history(dir),
                "SELECT night, before_history, new_period, log, logons, "
                "first_logon, last_logon FROM nights"),
      (std::vector<std::string>{
          std::string("1|1|0|NULL|").append(before[0]).append("|02-01-95 09:05|02-01-95 10:40."),
          "2|0|0|TRIBBS\\Mwork\\Callers.log|2|02-02-95 11:05|02-02-95 12:05"}));
  // The period began before the history: its sums are the store's.
  EXPECT_EQ(periodCounters(dir), storeCounters(dir));
  EXPECT_EQ(periodUsers(dir, "1"), storeUsers(dir));
  EXPECT_EQ(queryRows(history(dir), "SELECT word, in_table, logons FROM speeds WHERE night = 1"),
            (std::vector<std::string>{"2400|1|1"}));
}

// A run that leaves a phase out never reads that phase's data file: a
// damaged one is passed over by the totals before the history (whose other
// totals are kept), instead of stopping the run that begins the history.
TEST(History, TheTotalsBeforeTheHistoryPassOverTheDamagedFileOfAPhaseLeftOut) {
  struct Case {
    const char* leftOut;
    const char* dataFile;
    const char* view;  // the view that holds that file's totals
  };
  const Case cases[] = {{"/E1", "DAT1.pas", "users"},
                        {"/E2", "DAT2.pas", "downloads"},
                        {"/E3", "DAT3.pas", "doors"},
                        {"/E4", "DAT4.pas", "conferences"},
                        {"/E5", "DAT5.pas", "bulletins"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.leftOut);
    TempDir dir;
    writeBoard(dir, "");
    ASSERT_EQ(runNight(dir, kNights[0]).exitCode, 0);
    std::filesystem::remove(history(dir));
    const std::string damaged = dosLines({"header", "header", "   DAMAGED LINE many"});
    dir.write(c.dataFile, damaged);
    ProgramResult run = runNight(dir, {{"/A", c.leftOut}, kNights[1].log});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(dir.read(c.dataFile), damaged);
    EXPECT_EQ(queryRows(history(dir), "SELECT night, before_history FROM nights"),
              (std::vector<std::string>{"1|1", "2|0"}));
    EXPECT_EQ(
        queryRows(history(dir), std::string("SELECT count(*) FROM ") + c.view + " WHERE night = 1"),
        std::vector<std::string>{"0"});
    // The totals of the files that read are the first row's as they were.
    const std::string users = std::string(c.view) == "users" ? "0" : "2";
    EXPECT_EQ(queryRows(history(dir), "SELECT count(*) FROM users WHERE night = 1"),
              std::vector<std::string>{users});
    EXPECT_EQ(queryRows(history(dir), "SELECT logons FROM nights WHERE night = 1"),
              std::vector<std::string>{"2"});
  }
}

// --history prints the nights newest first (tab-separated into a pipe),
// by week and month, from a date or a number of days on, touching nothing.
TEST(History, TheHistoryOptionPrintsTheNightsNewestFirst) {
  TempDir dir;
  writeBoard(dir, "");
  ProgramResult empty = runProgram(dir.path(), {"--history"});
  EXPECT_EQ(empty.exitCode, 0) << empty.err;
  const std::string heading =
      "\tcalls\tnew users\tuploads\tdownloads\tmessages\tdoor minutes\tminutes online\n";
  EXPECT_EQ(empty.out, "night" + heading);
  for (const Night& night : kNights) ASSERT_EQ(runNight(dir, night).exitCode, 0);
  const FileSnapshot before = snapshotFiles(dir);
  std::vector<std::string> counted =
      queryRows(history(dir),
                "SELECT replace(substr(counted_at, 1, 16), 'T', ' ') FROM nights ORDER BY night");
  ASSERT_EQ(counted.size(), 4u);
  ProgramResult nights = runProgram(dir.path(), {"--history"});
  EXPECT_EQ(nights.exitCode, 0) << nights.err;
  std::string expected = "night" + heading;
  const char* figures[] = {"\t2\t0\t0\t2\t2\t30\t70\n", "\t2\t1\t0\t2\t2\t30\t70\n"};
  for (int n = 3; n >= 0; --n) expected += counted[n] + figures[n % 2];
  EXPECT_EQ(nights.out, expected);
  ProgramResult months = runProgram(dir.path(), {"--history=month", "--since=1d"});
  EXPECT_EQ(months.out,
            "month" + heading + counted[0].substr(0, 7) + "\t8\t2\t0\t8\t8\t120\t280\n");
  ProgramResult none = runProgram(dir.path(), {"--history=week", "--since=2999-01-01"});
  EXPECT_EQ(none.out, "week" + heading);
  EXPECT_TRUE(snapshotFiles(dir) == before);
  // Not with the switches of a run, nor during one.
  ProgramResult withSwitch = runProgram(dir.path(), {"--history", "/A"});
  EXPECT_EQ(withSwitch.exitCode, 2);
  EXPECT_EQ(withSwitch.err,
            "quorvale: option '--history' starts no run, so the switch '/A' cannot be used with "
            "it\nTry 'quorvale --help' for more information.\n");
  dir.write("TRIBBS/MWORK/CALLERS.LOG", kNights[1].log);
  RunningProgram running = startProgram(dir.path(), {"/A"}, {"QUORVALE_FAULT=1:stop"});
  ASSERT_TRUE(waitUntilStopped(running));
  ProgramResult during = runProgram(dir.path(), {"--history"});
  EXPECT_EQ(during.exitCode, 2);
  EXPECT_EQ(during.err.find("quorvale: a run is in progress on this board (pid "), 0u)
      << during.err;
  EXPECT_EQ(finishProgram(running).exitCode, 0);
}

// --json holds the nights of the history and its top lists of the last 7
// and 30 nights and of all time.
TEST(History, TheJsonExportHoldsTheNightsAndTheTopListsOfTheHistory) {
  TempDir dir;
  writeBoard(dir, "");
  ASSERT_EQ(runProgram(dir.path(), {"--no-run", "--json", "empty.json"}).exitCode, 0);
  nlohmann::json empty = nlohmann::json::parse(dir.read("empty.json"))["history"];
  EXPECT_EQ(empty["nights"], nlohmann::json::array());
  EXPECT_EQ(empty["top_lists"]["all_time"]["downloads"], nlohmann::json::array());
  for (const Night& night : kNights) ASSERT_EQ(runNight(dir, night).exitCode, 0);
  ASSERT_EQ(runProgram(dir.path(), {"--no-run", "--json", "totals.json"}).exitCode, 0);
  nlohmann::json history = nlohmann::json::parse(dir.read("totals.json"))["history"];
  ASSERT_EQ(history["nights"].size(), 4u);
  EXPECT_EQ(history["nights"][1]["night"], 2);
  EXPECT_EQ(history["nights"][1]["switches"], "/A");
  EXPECT_EQ(history["nights"][1]["new_period"], false);
  EXPECT_EQ(history["nights"][1]["first_logon_iso"], "1995-02-02T11:05");
  EXPECT_EQ(history["nights"][1]["counters"]["new_users_added"], 1);
  EXPECT_EQ(history["nights"][2]["new_period"], true);
  // JOHN DOE called on all four nights, across the reset.
  const nlohmann::json& top = history["top_lists"];
  EXPECT_EQ(top["all_time"]["users"]["calls"][0],
            (nlohmann::json{{"name", "JOHN DOE"}, {"value", 4}}));
  EXPECT_EQ(top["last_7_nights"], top["all_time"]);
  EXPECT_EQ(top["last_30_nights"]["doors"]["by_minutes"],
            (nlohmann::json::array({{{"name", "LORD"}, {"count", 8}, {"minutes", 120}}})));
  EXPECT_EQ(top["all_time"]["users"]["uploads"], nlohmann::json::array());  // none above 0
}

void executeSql(const TempDir& dir, const char* statements) {
  sqlite3* db = nullptr;
  sqlite3_open(dir.file("Quorvale.sqlite").c_str(), &db);
  sqlite3_exec(db, statements, nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// A history that is not one, or that another process is writing, stops the
// run before anything changes, naming the file.
TEST(History, AHistoryThatCannotBeWrittenStopsTheRunBeforeAnythingChanges) {
  struct Case {
    const char* what;
    void (*damage)(const TempDir& dir);
    bool held;  // another process holds the history's write lock
    std::string message;
  };
  const Case cases[] = {
      {"not a database",
       [](const TempDir& dir) { dir.write("Quorvale.sqlite", "not a database\r\n"); }, false,
       "quorvale: Quorvale.sqlite: not an SQLite database (file is not a database)\n"},
      {"another program's database",
       [](const TempDir& dir) {
         std::filesystem::remove(dir.file("Quorvale.sqlite"));
         executeSql(dir, "CREATE TABLE songs (title TEXT)");
       },
       false, "quorvale: Quorvale.sqlite: not a history of nights of Quorvale\n"},
      {"a newer schema", [](const TempDir& dir) { executeSql(dir, "PRAGMA user_version = 2"); },
       false,
       "quorvale: Quorvale.sqlite: a history of schema version 2, newer than this "
       "Quorvale's 1\n"},
      {"locked by another process", [](const TempDir&) {}, true,
       "quorvale: Quorvale.sqlite: locked by another process (a program writing to the "
       "history)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeBoard(dir, "");
    ASSERT_EQ(runNight(dir, kNights[0]).exitCode, 0);
    c.damage(dir);
    dir.write("TRIBBS/MWORK/CALLERS.LOG", kNights[1].log);
    FileSnapshot before = snapshotFiles(dir);
    // Taken after the snapshot, whose reading of the file would let go of
    // this process's locks on it.
    sqlite3* held = nullptr;
    if (c.held) {
      ASSERT_EQ(sqlite3_open(dir.file("Quorvale.sqlite").c_str(), &held), SQLITE_OK);
      ASSERT_EQ(sqlite3_exec(held, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ProgramResult result = runProgram(dir.path(), kNights[1].args);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err, c.message);
    EXPECT_TRUE(snapshotFiles(dir) == before);
    if (held != nullptr) {
      sqlite3_exec(held, "ROLLBACK", nullptr, nullptr, nullptr);
      sqlite3_close(held);
    }
  }
}

}  // namespace
}  // namespace quorvale::testing
