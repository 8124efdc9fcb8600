#include "history/history_dashboard.h"

#include <algorithm>
#include <cstdio>

#include "users/user_store.h"

namespace quorvale {

namespace {

// ", sum(hour_00), ..., sum(hour_23)".
std::string hourSums() {
  std::string sums;
  char column[32];
  for (int h = 0; h < 24; ++h) {
    std::snprintf(column, sizeof column, ", sum(hour_%02d)", h);
    sums += column;
  }
  return sums;
}

void readNights(HistoryStore& store, DashboardRecords& records) {
  std::string columns;
  for (const char* counter : kDashboardCounters) columns += std::string(", ") + counter;
  queryHistory(store,
               "SELECT night, before_history, counted_at" + columns + " FROM nights ORDER BY night",
               {}, [&records](const std::vector<HistoryValue>& row) {
                 DashboardNight night{row[0].number, row[1].number != 0, row[2].text, {}};
                 for (std::size_t k = 0; k < kDashboardFigures; ++k) {
                   night.figures[k] = row[3 + k].number;
                 }
                 records.nights.push_back(std::move(night));
               });
}

// One pass over the logon hours: the sums by day of the week, the rows
// without a date as a day of their own; all rows are the sum of the days.
void readHours(HistoryStore& store, DashboardRecords& records) {
  queryHistory(store,
               "SELECT CAST(strftime('%w', date_iso) AS INTEGER)" + hourSums() +
                   " FROM logon_hours GROUP BY 1",
               {}, [&records](const std::vector<HistoryValue>& row) {
                 for (std::size_t h = 0; h < 24; ++h) records.hours[h] += row[1 + h].number;
                 if (row[0].null || row[0].number < 0 || row[0].number > 6) return;
                 auto& day = records.weekdayHours[static_cast<std::size_t>(row[0].number)];
                 for (std::size_t h = 0; h < 24; ++h) day[h] = row[1 + h].number;
               });
}

void readSpeeds(HistoryStore& store, DashboardRecords& records) {
  queryHistory(store,
               "SELECT word, max(in_table), sum(logons) FROM speeds GROUP BY word "
               "ORDER BY CAST(word AS INTEGER), word",
               {}, [&records](const std::vector<HistoryValue>& row) {
                 records.speeds.push_back({row[0].text, row[1].number != 0, row[2].number});
               });
}

// The top lists of every span from the history's own (readTopLists(): the
// lists' rows read once for all the spans, as the JSON export reads them).
void readTopListsOfSpans(HistoryStore& store, DashboardRecords& records) {
  std::vector<HistoryTopLists> lists =
      readTopLists(store, std::vector<HistorySpan>(kDashboardSpans.begin(), kDashboardSpans.end()),
                   kDashboardTopEntries);
  for (std::size_t s = 0; s < kDashboardSpans.size(); ++s) {
    records.top[s].callers = std::move(lists[s].users[countIndex(UserCount::kCalls)]);
    records.top[s].downloads = std::move(lists[s].downloads);
    records.top[s].doors = std::move(lists[s].doorsByCount);
    records.top[s].conferences = std::move(lists[s].conferences);
  }
}

}  // namespace

DashboardRecords readDashboardRecords(HistoryStore& store) {
  DashboardRecords records;
  records.history = true;
  readNights(store, records);
  readHours(store, records);
  readSpeeds(store, records);
  readTopListsOfSpans(store, records);
  return records;
}

}  // namespace quorvale
