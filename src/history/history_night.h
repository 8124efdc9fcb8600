// One night of the history (history_store.h) as the run hands it over: the
// night's own counts, never running sums, gathered from what the run wrote
// (the store before and after the analysis, the extracts "Tem1.pas" to
// "Tem5.pas", the new lines of "NewUsers.dat") and the logons the analysis
// noted; or the totals a board held before its history began. Also the
// pending-night file "Quorvale.Night", which carries a night from the run
// that counted it, through the commit point, to the history.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/general_stats.h"
#include "board/item_lines.h"
#include "callerlog/night_logons.h"
#include "common/count.h"
#include "common/parallel.h"
#include "fs/stage.h"
#include "users/user_store.h"

namespace quorvale {

struct WorkPool;

// The pending-night file in the data directory: put in place by the commit
// of a run, written into the history and deleted by the same commit (or by
// the next run, when the commit was interrupted).
constexpr const char* kPendingNightFile = "Quorvale.Night";

// The ten tallies of a user in one night, in the order of a user line.
constexpr std::size_t kNightTallies = 10;

struct NightUser {
  std::string name;  // UTF-8, without the blanks that right-align it
  std::array<std::int64_t, kNightTallies> tallies{};
};

struct NightItem {
  std::string name;  // UTF-8, without the blanks that right-align it
  std::int64_t count = 0;
  std::int64_t minutes = 0;  // doors only
};

struct NightBulletin {
  int number = 0;  // 1 to 99
  std::int64_t reads = 0;
};

// A list of a night as the history keeps it: its name (the name of the
// view that shows it, doc/history.md) and its rows, one JSON array of
// arrays, the values of a row in the order of the view's columns.
struct NightList {
  std::string name;
  std::string rows;
};

// One night, or the totals before the history. Its key sets it apart from
// every other, so that a night handed over twice (a commit completed
// again) is written once.
struct HistoryNight {
  std::string key;             // unique, made when the night was counted
  bool beforeHistory = false;  // the totals a board held when its history began
  std::string countedAt;       // local time, ISO 8601 with the offset
  std::string firstLogon;      // as written ("01-15-95 08:05"); empty: none
  std::string lastLogon;
  std::string log;  // the analysed log as configured; empty for the totals before
  std::uint64_t logOffset = 0;
  std::uint64_t logLength = 0;
  std::string logHash;     // hex, as Quorvale.Run keeps it
  std::string switches;    // as Quorvale.Run keeps them
  bool newPeriod = false;  // a run without "/A": its night begins a new period
  std::array<std::int64_t, kCounterCount> counters{};
  std::vector<SpeedLogons> speeds;
  std::vector<DateLogons> dates;  // the totals before: one, with an empty date
  std::vector<NightUser> users;
  std::vector<NightItem> downloads;
  std::vector<NightItem> doors;
  std::vector<NightItem> conferences;
  std::vector<NightBulletin> bulletins;  // those read at least once
  std::vector<std::string> newUsers;     // UTF-8, in the order added
  // The lists above as the history keeps them (nightLists()); a night read
  // back from the pending file has only these.
  std::vector<NightList> lists;
};

// The lists of a night from its speeds, dates, users, downloads, doors,
// conferences, bulletins and new users, in that order: "speeds" (word,
// in_table, logons), "logon_hours" (date, date_iso, logons, hour_00 to
// hour_23), "users" (name and the ten tallies), "downloads" (name, count),
// "doors" (name, count, minutes), "conferences" (name, count), "bulletins"
// (number, reads), "new_users" (name).
std::vector<NightList> nightLists(const HistoryNight& night);

// The first two of them (from the logons) and the others (from the extracts).
std::vector<NightList> logonLists(const std::vector<SpeedLogons>& speeds,
                                  const std::vector<DateLogons>& dates);
std::vector<NightList> extractLists(const HistoryNight& night);

// What a night's commit hands to the history: the night, and before it the
// board's totals when its history begins with this night.
struct PendingNights {
  std::optional<HistoryNight> before;
  HistoryNight night;
};

// A name field as the history keeps it: the blanks that right-align it left
// out, code page 437 as UTF-8.
std::string historyName(std::string_view field);

// "MM-DD-YY HH:MM" (a logon's date and time as written) as ISO 8601,
// "1995-01-15T08:05"; a two-digit year of 80 to 99 is 19xx, 00 to 79 is
// 20xx; a four-digit year is taken as it stands. Empty when the text does
// not read as such a date and time.
std::string isoLogonTime(std::string_view written);

// A logon's date word as written ("01-15-95") as ISO 8601 ("1995-01-15"),
// by the rule of isoLogonTime(); empty when it does not read as a date.
std::string isoLogonDate(std::string_view written);

// The local time now as ISO 8601 with its offset ("2027-01-02T04:00:00+01:00").
std::string localIsoTime();

// A key no other night has: the time, the log's hash and random bits.
std::string newNightKey(const std::string& countedAt, const std::string& logHash);

// The night's counters: `after` less `before` (the store as the analysis
// found it and as it saved it).
std::array<std::int64_t, kCounterCount> nightCounters(const GeneralStats& before,
                                                      const GeneralStats& after);

// The tables of the night that the phases made from their own merges
// (touchedDifference()): nothing where a phase was left out or could not
// make one.
struct NightTables {
  std::optional<UserTable> users;
  std::optional<ItemTable> downloads;
  std::optional<ItemTable> doors;
  std::optional<ItemTable> conferences;
  // Their lists when made ahead (listOfMadeTable()), users first.
  std::array<std::optional<NightList>, 4> lists;
};

// The list of the night's table k (0 the users, 1 to 3 the downloads,
// doors and conferences) from the table the phase made, which then goes;
// nothing when the phase made none. With `pool`, a long list is made in
// pieces side by side on it.
std::optional<NightList> listOfMadeTable(NightTables& made, std::size_t k,
                                         WorkPool* pool = nullptr);

// The phases a run leaves out ("/E1" to "/E5").
struct LeftOutPhases {
  bool users = false;
  bool downloads = false;
  bool doors = false;
  bool conferences = false;
  bool bulletins = false;
};

// Reads from the extracts of this run as `stage` shows them the night's
// tables of the phases the run leaves out (`leftOut`; the others come from
// the phases, takeNightTables()), its bulletins, and its new users: the
// lines of "NewUsers.dat" after the first `newUsersBefore`; and makes the
// lists of what it read, in their places among extractLists()' lists in
// `night.lists`. Reading the user extract uses the threads of `pool`, and
// the extracts are read side by side on it.
void readNightExtracts(const Stage& stage, HistoryNight& night, std::size_t newUsersBefore,
                       WorkPool& pool, const LeftOutPhases& leftOut);

// The night's other tables from what the phases made (their lists as made
// ahead, or made now), each that a phase could not make read from its
// extract; then the lists of the extracts (extractLists()) that
// `night.lists` does not hold yet (readNightExtracts()), side by side on
// `pool`; the extracts as `stage` shows them.
void takeNightTables(HistoryNight& night, NightTables&& made, const LeftOutPhases& leftOut,
                     const Stage& stage, WorkPool& pool);

// The number of names "NewUsers.dat" holds as `stage` shows it.
std::size_t countNewUsers(const Stage& stage);

// The board's totals as they stand, for the first row of a history that
// begins on a board that has some: nothing when the store holds only 0 and
// the data files and "NewUsers.dat" no entry. With `resetFollows` (a run
// without "/A", which empties those files) totals that do not read back
// (a damaged file) are passed over too; otherwise the damage stops the run.
//
// The data file of a phase the run leaves out (`leftOut`: "/E1" to "/E5")
// is read too, so that the sums still equal the store, but one that is
// damaged is passed over (its entries left out): such a run never reads it
// otherwise and does not stop for it.
// The store of the users is read on `pool`.
std::optional<HistoryNight> totalsBeforeHistory(Stage& stage, WorkPool& pool, bool resetFollows,
                                                const LeftOutPhases& leftOut = {});

// The pending-night file's bytes, and back: a header line, then one line
// per record, its fields separated by tabs (a tab, line end or backslash
// within a field escaped by a backslash). A damaged file stops the run
// naming it and the line.
std::string formatPendingNights(const PendingNights& pending);
PendingNights parsePendingNights(std::string_view text, const std::string& fileName);

// Writes the pending-night file at `hostPath` (as replaceFile() does, staged
// in `stage`) with the bytes of formatPendingNights(), each list's rows
// going out as they stand instead of through one copy of the whole.
void writePendingNights(Stage& stage, const std::string& hostPath, const PendingNights& pending);

}  // namespace quorvale
