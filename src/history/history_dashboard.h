// What the web site's front page shows of the history: each row of
// `nights` with the six figures of the headline, the remote logons by hour
// and by day of the week and hour, the logons by speed word, and the top
// lists of the last 7 and 30 nights and of all time. The rows are read from
// the history (history_store.h) in a few queries; the page is made from
// these records alone (publish/dashboard_page.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "history/history_report.h"
#include "history/history_store.h"

namespace quorvale {

// The figures of the headline, in their order: calls, new users, uploads,
// downloads, messages, door minutes.
constexpr std::size_t kDashboardFigures = 6;

// The counter of `nights` that gives each figure ("logons", ...).
inline constexpr std::array<const char*, kDashboardFigures> kDashboardCounters = {
    "logons",           "new_users_added",    "uploads_completed", "downloads_completed",
    "messages_entered", "door_minutes_total",
};

struct DashboardNight {
  std::int64_t night = 0;
  bool beforeHistory = false;  // the totals a board held when its history began
  std::string countedAt;       // ISO 8601 local time with its offset
  std::array<std::int64_t, kDashboardFigures> figures{};
};

struct DashboardSpeed {
  std::string word;     // as the logon line writes it: "2400", "14400E", "0"
  bool inTable = true;  // a row of the bulletins' speed table counts it
  std::int64_t logons = 0;
};

// The top lists' spans, in the order of DashboardRecords::top.
constexpr std::array<HistorySpan, 3> kDashboardSpans = {
    HistorySpan::kLast7Nights, HistorySpan::kLast30Nights, HistorySpan::kAllTime};

// The top lists of a span: the callers by calls, the files by downloads,
// the doors by times opened (with their minutes), the conferences by
// messages; each at most kDashboardTopEntries names above 0, largest first,
// equal sums by name (as readTopLists() ranks them).
struct DashboardTopLists {
  std::vector<HistoryTopEntry> callers;
  std::vector<HistoryTopEntry> downloads;
  std::vector<HistoryTopEntry> doors;
  std::vector<HistoryTopEntry> conferences;
};

struct DashboardRecords {
  bool history = false;                  // the board has a history
  std::vector<DashboardNight> nights;    // every row of `nights`, oldest first
  std::array<std::int64_t, 24> hours{};  // remote logons by hour, every row
  // Remote logons of the dated rows by day of the week (0 Sunday) and hour.
  std::array<std::array<std::int64_t, 24>, 7> weekdayHours{};
  std::vector<DashboardSpeed> speeds;  // every row, by word, numerically
  std::array<DashboardTopLists, kDashboardSpans.size()> top;
};

// The most entries of a top list on the front page.
constexpr std::size_t kDashboardTopEntries = 10;

// The records of the front page from the history, each view read once (the
// top lists as readTopLists() reads them, for the three spans at once); a
// failure to read it stops the run naming the file.
DashboardRecords readDashboardRecords(HistoryStore& store);

}  // namespace quorvale
