#include "history/history_report.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iterator>

#include "common/local_time.h"
#include "users/user_store.h"

namespace quorvale {

namespace {

struct UnitWord {
  const char* word;
  HistoryUnit unit;
  const char* heading;  // of the first column
  const char* label;    // SQL: the row of a night that is no total before the history
  const char* group;    // SQL: what the nights of one row share
};

static const UnitWord kUnits[] = {
    {"night", HistoryUnit::kNight, "night", "replace(substr(counted_at, 1, 16), 'T', ' ')",
     "night"},
    {"week", HistoryUnit::kWeek, "week",
     "'week of ' || date(substr(counted_at, 1, 10), 'weekday 0', '-6 days')", "1"},
    {"month", HistoryUnit::kMonth, "month", "substr(counted_at, 1, 7)", "1"},
};

const UnitWord& unitWord(HistoryUnit unit) {
  for (const UnitWord& word : kUnits) {
    if (word.unit == unit) return word;
  }
  return kUnits[0];
}

// The columns after the first, with the counters that give them.
struct Figure {
  const char* heading;
  const char* counter;
};
static const Figure kFigures[kHistoryFigures] = {
    {"calls", "logons"},
    {"new users", "new_users_added"},
    {"uploads", "uploads_completed"},
    {"downloads", "downloads_completed"},
    {"messages", "messages_entered"},
    {"door minutes", "door_minutes_total"},
    {"minutes online", "online_minutes_total"},
};

bool isDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  int month = (text[5] - '0') * 10 + (text[6] - '0');
  int day = (text[8] - '0') * 10 + (text[9] - '0');
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

}  // namespace

std::optional<HistoryUnit> parseHistoryUnit(std::string_view word) {
  for (const UnitWord& unit : kUnits) {
    if (word == unit.word) return unit.unit;
  }
  return std::nullopt;
}

std::optional<std::string> parseSince(std::string_view text, std::time_t now) {
  if (isDate(text)) return std::string(text);
  if (text.size() < 2 || text.back() != 'd') return std::nullopt;
  unsigned days = 0;
  std::string_view number = text.substr(0, text.size() - 1);
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), days);
  if (error != std::errc() || end != number.data() + number.size() || days > 100000) {
    return std::nullopt;
  }
  std::time_t from = now - static_cast<std::time_t>(days) * 24 * 60 * 60;
  std::tm local = localParts(from);
  char iso[32];
  std::strftime(iso, sizeof iso, "%Y-%m-%dT%H:%M:%S", &local);
  return std::string(iso);
}

std::vector<HistoryLine> readHistoryLines(HistoryStore& store, HistoryUnit unit,
                                          const std::optional<std::string>& since) {
  std::string figures;
  for (const Figure& figure : kFigures) figures += std::string(", sum(") + figure.counter + ")";
  const UnitWord& word = unitWord(unit);
  std::string label =
      std::string("CASE WHEN before_history THEN 'before the history' ELSE ") + word.label + " END";
  std::string sql = "SELECT " + label + figures + " FROM nights" +
                    (since ? " WHERE before_history = 0 AND counted_at >= ?" : "") + " GROUP BY " +
                    word.group + " ORDER BY max(night) DESC";
  std::vector<HistoryLine> lines;
  std::vector<std::string> parameters;
  if (since) parameters.push_back(*since);
  queryHistory(store, sql, parameters, [&lines](const std::vector<HistoryValue>& columns) {
    HistoryLine line{columns[0].text, {}};
    for (std::size_t k = 0; k < kHistoryFigures; ++k) line.figures[k] = columns[k + 1].number;
    lines.push_back(std::move(line));
  });
  return lines;
}

std::string formatHistoryLines(const std::vector<HistoryLine>& lines, HistoryUnit unit,
                               bool aligned) {
  std::vector<std::vector<std::string>> table;
  std::vector<std::string> heading = {unitWord(unit).heading};
  for (const Figure& figure : kFigures) heading.push_back(figure.heading);
  table.push_back(heading);
  for (const HistoryLine& line : lines) {
    std::vector<std::string> row = {line.label};
    for (std::int64_t figure : line.figures) row.push_back(std::to_string(figure));
    table.push_back(std::move(row));
  }
  std::vector<std::size_t> widths(heading.size(), 0);
  for (const std::vector<std::string>& row : table) {
    for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
  }
  std::string out;
  for (const std::vector<std::string>& row : table) {
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (!aligned) {
        out += (c == 0 ? "" : "\t") + row[c];
      } else if (c == 0) {
        out += row[c] + std::string(widths[c] - row[c].size(), ' ');
      } else {
        out += "  " + std::string(widths[c] - row[c].size(), ' ') + row[c];
      }
    }
    out += '\n';
  }
  return out;
}

namespace {

// The condition on `night` of a span.
std::string spanCondition(HistorySpan span) {
  switch (span) {
    case HistorySpan::kLast7Nights:
      return "night IN (SELECT night FROM nights WHERE before_history = 0 ORDER BY night DESC "
             "LIMIT 7)";
    case HistorySpan::kLast30Nights:
      return "night IN (SELECT night FROM nights WHERE before_history = 0 ORDER BY night DESC "
             "LIMIT 30)";
    case HistorySpan::kAllTime:
      break;
  }
  return "1";
}

// The first `most` entries above 0 by `value` (then `minutes`), largest
// first, equal ones by name.
std::vector<HistoryTopEntry> topOf(std::vector<HistoryTopEntry> entries, std::size_t most,
                                   std::int64_t HistoryTopEntry::*key) {
  std::erase_if(entries, [key](const HistoryTopEntry& e) { return e.*key <= 0; });
  auto before = [key](const HistoryTopEntry& a, const HistoryTopEntry& b) {
    return a.*key != b.*key ? a.*key > b.*key : a.name < b.name;
  };
  if (entries.size() > most) {
    std::partial_sort(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(most),
                      entries.end(), before);
    entries.resize(most);
  } else {
    std::sort(entries.begin(), entries.end(), before);
  }
  return entries;
}

// The sums by name of `columns` of a view over a span.
std::vector<std::vector<HistoryValue>> sumsByName(HistoryStore& store, const char* view,
                                                  const std::vector<std::string>& columns,
                                                  HistorySpan span) {
  std::string sums;
  for (const std::string& column : columns) sums += ", sum(" + column + ")";
  std::vector<std::vector<HistoryValue>> rows;
  queryHistory(store,
               std::string("SELECT name") + sums + " FROM " + view + " WHERE " +
                   spanCondition(span) + " GROUP BY name",
               {}, [&rows](const std::vector<HistoryValue>& row) { rows.push_back(row); });
  return rows;
}

std::vector<HistoryTopEntry> entriesOf(const std::vector<std::vector<HistoryValue>>& rows,
                                       std::size_t column, std::size_t minutesColumn = 0) {
  std::vector<HistoryTopEntry> entries;
  entries.reserve(rows.size());
  for (const std::vector<HistoryValue>& row : rows) {
    entries.push_back(
        {row[0].text, row[column].number, minutesColumn != 0 ? row[minutesColumn].number : 0});
  }
  return entries;
}

}  // namespace

HistoryTopLists readTopLists(HistoryStore& store, HistorySpan span, std::size_t most) {
  HistoryTopLists lists;
  std::vector<std::string> tallies(std::begin(kUserCountKeys), std::end(kUserCountKeys));
  std::vector<std::vector<HistoryValue>> users = sumsByName(store, "users", tallies, span);
  for (std::size_t k = 0; k < kNightTallies; ++k) {
    lists.users[k] = topOf(entriesOf(users, k + 1), most, &HistoryTopEntry::value);
  }
  lists.downloads = topOf(entriesOf(sumsByName(store, "downloads", {"count"}, span), 1), most,
                          &HistoryTopEntry::value);
  std::vector<std::vector<HistoryValue>> doors =
      sumsByName(store, "doors", {"count", "minutes"}, span);
  lists.doorsByCount = topOf(entriesOf(doors, 1, 2), most, &HistoryTopEntry::value);
  lists.doorsByMinutes = topOf(entriesOf(doors, 1, 2), most, &HistoryTopEntry::minutes);
  lists.conferences = topOf(entriesOf(sumsByName(store, "conferences", {"count"}, span), 1), most,
                            &HistoryTopEntry::value);
  return lists;
}

}  // namespace quorvale
