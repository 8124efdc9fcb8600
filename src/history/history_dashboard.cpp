#include "history/history_dashboard.h"

#include <algorithm>
#include <cstdio>

namespace quorvale {

const std::array<const char*, kDashboardFigures> kDashboardCounters = {
    "logons",           "new_users_added",    "uploads_completed", "downloads_completed",
    "messages_entered", "door_minutes_total",
};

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

void readHours(HistoryStore& store, DashboardRecords& records) {
  queryHistory(store, "SELECT 0" + hourSums() + " FROM logon_hours", {},
               [&records](const std::vector<HistoryValue>& row) {
                 for (std::size_t h = 0; h < 24; ++h) records.hours[h] = row[1 + h].number;
               });
  queryHistory(store,
               "SELECT CAST(strftime('%w', date_iso) AS INTEGER)" + hourSums() +
                   " FROM logon_hours WHERE date_iso IS NOT NULL GROUP BY 1",
               {}, [&records](const std::vector<HistoryValue>& row) {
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

// The top entries of a list as its rows go by: the list is cut back to the
// first `most` whenever it holds four times as many.
struct TopKeeper {
  std::vector<HistoryTopEntry> entries;

  void cut(std::size_t most) { entries = topOf(std::move(entries), most, &HistoryTopEntry::value); }
  void add(HistoryTopEntry entry) {
    if (entry.value <= 0) return;
    entries.push_back(std::move(entry));
    if (entries.size() >= 4 * kDashboardTopEntries) cut(kDashboardTopEntries);
  }
};

// The condition on `night` of each span, in the order of kDashboardSpans.
std::string spanFilter(HistorySpan span) {
  const char* last = span == HistorySpan::kLast7Nights ? "7" : "30";
  if (span == HistorySpan::kAllTime) return "";
  return std::string(
             " FILTER (WHERE night IN (SELECT night FROM nights WHERE before_history = 0 "
             "ORDER BY night DESC LIMIT ") +
         last + "))";
}

// A top list of a view for every span at once: the sums by name of
// `value` (and `minutes`) over each span.
struct TopList {
  const char* view;
  const char* value;
  const char* minutes;  // nullptr: none
  std::vector<HistoryTopEntry> DashboardTopLists::*list;
};
static const TopList kTopLists[] = {
    {"users", "calls", nullptr, &DashboardTopLists::callers},
    {"downloads", "count", nullptr, &DashboardTopLists::downloads},
    {"doors", "count", "minutes", &DashboardTopLists::doors},
    {"conferences", "count", nullptr, &DashboardTopLists::conferences},
};

void readTopList(HistoryStore& store, const TopList& list, DashboardRecords& records) {
  std::string sums;
  for (HistorySpan span : kDashboardSpans) {
    std::string filter = spanFilter(span);
    sums += std::string(", sum(") + list.value + ")" + filter;
    sums += list.minutes ? std::string(", sum(") + list.minutes + ")" + filter : ", 0";
  }
  std::array<TopKeeper, kDashboardSpans.size()> keepers;
  queryHistory(store, "SELECT name" + sums + " FROM " + list.view + " GROUP BY name", {},
               [&keepers](const std::vector<HistoryValue>& row) {
                 for (std::size_t s = 0; s < keepers.size(); ++s) {
                   keepers[s].add({row[0].text, row[1 + 2 * s].number, row[2 + 2 * s].number});
                 }
               });
  for (std::size_t s = 0; s < keepers.size(); ++s) {
    keepers[s].cut(kDashboardTopEntries);
    records.top[s].*list.list = std::move(keepers[s].entries);
  }
}

}  // namespace

DashboardRecords readDashboardRecords(HistoryStore& store) {
  DashboardRecords records;
  records.history = true;
  readNights(store, records);
  readHours(store, records);
  readSpeeds(store, records);
  for (const TopList& list : kTopLists) readTopList(store, list, records);
  return records;
}

}  // namespace quorvale
