// What `quorvale --history` shows: the nights of the history (or its weeks,
// or its months) newest first, each with its calls, new users, uploads,
// downloads, messages, door minutes and minutes online. The rows are read
// from the history (history_store.h); the text is made from them alone.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/history_store.h"

namespace quorvale {

enum class HistoryUnit { kNight, kWeek, kMonth };

// "night", "week" or "month"; nothing for another word.
std::optional<HistoryUnit> parseHistoryUnit(std::string_view word);

// The figures of one row, in the order of the columns.
constexpr std::size_t kHistoryFigures = 7;

struct HistoryLine {
  std::string label;  // "2027-01-02 04:00", "week of 2027-01-04", "2027-01", "before the history"
  std::array<std::int64_t, kHistoryFigures> figures{};
};

// The lower bound of --since as the local time it stands for ("2027-01-02"
// or "2027-01-02T04:00:00" as ISO 8601 text to compare counted_at with):
// a date YYYY-MM-DD as given, or "Nd", N days of 24 hours before `now`.
// Nothing when the text is neither.
std::optional<std::string> parseSince(std::string_view text, std::time_t now);

// The rows of the history by `unit`, newest first; with `since`, only the
// nights counted from then on (the totals before the history left out).
std::vector<HistoryLine> readHistoryLines(HistoryStore& store, HistoryUnit unit,
                                          const std::optional<std::string>& since);

// The text of the rows under a heading: with `aligned` (a terminal) in
// columns padded with blanks, else each line's fields separated by tabs.
std::string formatHistoryLines(const std::vector<HistoryLine>& lines, HistoryUnit unit,
                               bool aligned);

// The nights a top list is made of.
enum class HistorySpan { kLast7Nights, kLast30Nights, kAllTime };

// An entry of a top list: a name and its sum over the span.
struct HistoryTopEntry {
  std::string name;
  std::int64_t value = 0;
  std::int64_t minutes = 0;  // doors: the minutes beside the count
};

// The top lists of a span of the history: for each of the users' ten
// tallies, the downloads, the doors by count and by minutes and the
// conferences, the names with the largest sums over the span, at most
// `most`, each above 0, largest first and equal sums by name. The last 7
// and 30 nights are the nights last counted (the row before the history
// left out); all time is every row. Each view is read once for all the
// spans, and only the top entries are kept as its rows go by.
struct HistoryTopLists {
  std::array<std::vector<HistoryTopEntry>, kNightTallies> users;
  std::vector<HistoryTopEntry> downloads;
  std::vector<HistoryTopEntry> doorsByCount;
  std::vector<HistoryTopEntry> doorsByMinutes;
  std::vector<HistoryTopEntry> conferences;
};
std::vector<HistoryTopLists> readTopLists(HistoryStore& store,
                                          const std::vector<HistorySpan>& spans, std::size_t most);

// The first `most` of `entries` above 0 by `key`, largest first, equal ones
// by name.
std::vector<HistoryTopEntry> topOf(std::vector<HistoryTopEntry> entries, std::size_t most,
                                   std::int64_t HistoryTopEntry::*key);

}  // namespace quorvale
