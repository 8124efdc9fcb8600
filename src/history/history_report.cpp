/*
 * Builds the two kinds of report on the history: rows of figures per night, week or month, and top
 * lists of names. For the rows, the unit and figure tables supply the pieces of one SQL query,
 * whose results become HistoryLine values and then text. For the top lists, spans are first turned
 * into sets of night numbers. Each view's stored JSON rows are then scanned straight into sums by
 * name, and the sums are ranked into the lists of each span. The order of the figures is shared by
 * the query, the array in HistoryLine and the headings.
 */
#include "history/history_report.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>

#include "common/failure.h"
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

// The week label moves the date forward to Sunday, staying put if it is one, and then back six
// days to Monday: 2027-01-06 goes to 2027-01-10 and then to 2027-01-04. Grouping by "1" means by
// the first result column, the label, while nights group by their number, so two nights counted in
// the same minute stay two rows. The night entry stays first because unitWord() falls back on it.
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
// The order here is the order of HistoryLine::figures. The counter names go into the SQL as they
// stand, so each must be a column of the nights table.
static const Figure kFigures[kHistoryFigures] = {
    {"calls", "logons"},
    {"new users", "new_users_added"},
    {"uploads", "uploads_completed"},
    {"downloads", "downloads_completed"},
    {"messages", "messages_entered"},
    {"door minutes", "door_minutes_total"},
    {"minutes online", "online_minutes_total"},
};

// Checks the form and the ranges 1 to 12 and 1 to 31, without regard to the length of the month.
// The size test comes first and keeps the fixed indexes below within the text.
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
  // A bare date works as a lower bound because the comparison is one of text: "2027-01-02" is a
  // prefix of "2027-01-02T04:00:00" and sorts before it, so that whole day is included.
  if (isDate(text)) return std::string(text);
  // At least one character must stand before the 'd', and the size test also keeps back() off an
  // empty text.
  if (text.size() < 2 || text.back() != 'd') return std::nullopt;
  // With an unsigned target from_chars takes no minus sign, so "-1d" is refused.
  unsigned days = 0;
  std::string_view number = text.substr(0, text.size() - 1);
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), days);
  // Requiring that the number reach the end of its text refuses input such as "x7d" or "7day d".
  // The limit bounds the subtraction below.
  if (error != std::errc() || end != number.data() + number.size() || days > 100000) {
    return std::nullopt;
  }
  // The cast comes before the multiplication so that the product is formed as time_t: 100000 days
  // are 8640000000 seconds, more than 32 bits hold.
  std::time_t from = now - static_cast<std::time_t>(days) * 24 * 60 * 60;
  std::tm local = localParts(from);
  char iso[32];
  // The text carries no zone offset. A counted_at of the same second with an offset after it is
  // longer, sorts later and so still satisfies the >= of the query.
  std::strftime(iso, sizeof iso, "%Y-%m-%dT%H:%M:%S", &local);
  return std::string(iso);
}

std::vector<HistoryLine> readHistoryLines(HistoryStore& store, HistoryUnit unit,
                                          const std::optional<std::string>& since) {
  std::string figures;
  for (const Figure& figure : kFigures) figures += std::string(", sum(") + figure.counter + ")";
  const UnitWord& word = unitWord(unit);
  // Totals from before the history get a label of their own, so a week or month row never mixes
  // them with counted nights.
  std::string label =
      std::string("CASE WHEN before_history THEN 'before the history' ELSE ") + word.label + " END";
  // Groups are ordered by their latest night number, not by label. The bound is passed as a
  // parameter, while the other pieces come from the constant tables above. Because of GROUP BY, an
  // empty history gives no row instead of one row of nulls.
  std::string sql = "SELECT " + label + figures + " FROM nights" +
                    (since ? " WHERE before_history = 0 AND counted_at >= ?" : "") + " GROUP BY " +
                    word.group + " ORDER BY max(night) DESC";
  std::vector<HistoryLine> lines;
  std::vector<std::string> parameters;
  if (since) parameters.push_back(*since);
  // Column 0 is the label and figure k is column k + 1. The label is copied, since queryHistory()
  // fills the same vector again for the next row.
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
  // Widths are counted in bytes and include the heading, which is a row of `table`. Each is the
  // largest size in its column, so the subtractions below cannot wrap.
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
        // The first column is padded on the right and the others on the left, after two blanks. No
        // line therefore ends in padding.
        out += row[c] + std::string(widths[c] - row[c].size(), ' ');
      } else {
        out += "  " + std::string(widths[c] - row[c].size(), ' ') + row[c];
      }
    }
    out += '\n';
  }
  return out;
}

// Drops entries whose key is 0 or less, then sorts only as far as needed. The entries are taken by
// value, so the caller's vector keeps its order.
std::vector<HistoryTopEntry> topOf(std::vector<HistoryTopEntry> entries, std::size_t most,
                                   std::int64_t HistoryTopEntry::*key) {
  std::erase_if(entries, [key](const HistoryTopEntry& e) { return e.*key <= 0; });
  auto before = [key](const HistoryTopEntry& a, const HistoryTopEntry& b) {
    // Equal values fall back on the name, which makes the choice at the cut repeatable: with
    // `most` 1 and A and B both at 5, A is kept.
    return a.*key != b.*key ? a.*key > b.*key : a.name < b.name;
  };
  if (entries.size() > most) {
    // partial_sort leaves the entries after the first `most` in no particular order, so they are
    // cut off at once.
    std::partial_sort(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(most),
                      entries.end(), before);
    entries.resize(most);
  } else {
    std::sort(entries.begin(), entries.end(), before);
  }
  return entries;
}

namespace {

// A view's top lists: the columns of its rows summed by name (after the
// name, in the order of the view), and for each list the column of its
// value, that of its minutes (none: the columns' count), its key and where
// it goes.
struct ViewLists {
  const char* view;
  std::size_t columns;
  struct List {
    std::size_t column;
    // A number not below the view's `columns` means that the list has no minutes.
    std::size_t minutesColumn;
    std::int64_t HistoryTopEntry::*key;
    // A plain function pointer cannot carry a captured index, so the tally is stored in `k` and
    // handed over at each call.
    std::vector<HistoryTopEntry>* (*of)(HistoryTopLists& lists, std::size_t k);
    std::size_t k;  // the user tally of a user list
  };
  std::vector<List> lists;
};

// Column numbers here count from 0 after the name and must follow the order of the numbers in the
// stored rows.
std::vector<ViewLists> viewLists() {
  std::vector<ViewLists> views;
  ViewLists users{"users", kNightTallies, {}};
  for (std::size_t k = 0; k < kNightTallies; ++k) {
    // Tally k is read from column k and goes to users[k]. kNightTallies as the minutes column
    // equals the view's column count, so it marks that there are none.
    users.lists.push_back({k, kNightTallies, &HistoryTopEntry::value,
                           [](HistoryTopLists& l, std::size_t t) { return &l.users[t]; }, k});
  }
  views.push_back(std::move(users));
  views.push_back({"downloads",
                   1,
                   {{0, 1, &HistoryTopEntry::value,
                     [](HistoryTopLists& l, std::size_t) { return &l.downloads; }, 0}}});
  // Both door lists read the same two columns, count and minutes, and differ only in the key they
  // are ranked by.
  views.push_back({"doors",
                   2,
                   {{0, 1, &HistoryTopEntry::value,
                     [](HistoryTopLists& l, std::size_t) { return &l.doorsByCount; }, 0},
                    {0, 1, &HistoryTopEntry::minutes,
                     [](HistoryTopLists& l, std::size_t) { return &l.doorsByMinutes; }, 0}}});
  views.push_back({"conferences",
                   1,
                   {{0, 1, &HistoryTopEntry::value,
                     [](HistoryTopLists& l, std::size_t) { return &l.conferences; }, 0}}});
  return views;
}

// The sums by name of a view's columns over a set of nights.
struct NameSums {
  std::unordered_map<std::string, std::size_t> index;  // name -> position
  // Pointers to the keys stay valid while the map grows, because an unordered_map does not move
  // its elements when it rehashes.
  std::vector<const std::string*> names;               // the index's keys, by position
  // Column c of the name at position n is at n * columns + c.
  std::vector<std::int64_t> sums;                      // `columns` per name
};

// Reads the rows of a night's list as the history writes them (history.md:
// a JSON array of arrays, each a name and then numbers), without building
// them in memory. A text of any other form is damage.
struct ListScanner {
  // `damaged` is set on the first misfit and is not cleared again. The methods return normally
  // even then, so callers must test it before they use what was read. `at` never passes the end of
  // the text.
  std::string_view text;
  std::size_t at = 0;
  bool damaged = false;

  void blanks() {
    while (at < text.size() &&
           (text[at] == ' ' || text[at] == '\n' || text[at] == '\r' || text[at] == '\t')) {
      ++at;
    }
  }
  bool take(char c) {
    // Blanks are passed over even when the wanted character does not follow.
    blanks();
    if (at < text.size() && text[at] == c) {
      ++at;
      return true;
    }
    return false;
  }
  void expect(char c) {
    if (!take(c)) damaged = true;
  }
  // A string's text into `out`, its escapes undone.
  void string(std::string& out) {
    out.clear();
    expect('"');
    while (!damaged && at < text.size() && text[at] != '"') {
      char c = text[at++];
      if (c != '\\') {
        out += c;
        continue;
      }
      // A backslash at the very end leaves the loop, and the missing closing quote then marks the
      // damage.
      if (at >= text.size()) break;
      char e = text[at++];
      switch (e) {
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          unsigned code = 0;
          auto [end, error] = std::from_chars(
              text.data() + at, text.data() + std::min(at + 4, text.size()), code, 16);
          // Exactly four hex digits are required. from_chars stops early at any other character or
          // at the end of the text, and `end` then falls short.
          if (error != std::errc() || end != text.data() + at + 4) {
            damaged = true;
            return;
          }
          at += 4;
          // The code is written as UTF-8 in one, two or three bytes. For example 00fc gives 0xc0 |
          // 3 and 0x80 | 0x3c, the bytes c3 bc.
          if (code < 0x80) {
            out += static_cast<char>(code);
          } else if (code < 0x800) {
            out += static_cast<char>(0xc0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3f));
          } else {
            out += static_cast<char>(0xe0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (code & 0x3f));
          }
          break;
        }
        default:
          // A quote, a backslash or a slash stands for itself after the backslash.
          out += e;
          break;
      }
    }
    expect('"');
  }
  // A whole number; null reads as 0.
  std::int64_t number() {
    blanks();
    if (text.substr(at, 4) == "null") {
      at += 4;
      return 0;
    }
    std::int64_t value = 0;
    // A number too large for 64 bits counts as damage. In 1.5 only the 1 is taken, and the point
    // then fails the caller's check for a comma or bracket.
    auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
    if (error != std::errc()) {
      damaged = true;
      return 0;
    }
    at = static_cast<std::size_t>(end - text.data());
    return value;
  }
};

// Adds the rows of one night's list (its JSON text, history.md) to `into`.
void addListRows(HistoryStore& store, std::string_view rows, std::size_t columns, NameSums& into) {
  ListScanner scan{rows};
  std::string name;
  std::vector<std::int64_t> values(columns);
  scan.expect('[');
  // An empty list is closed at once and adds nothing.
  bool more = !scan.take(']');
  while (more && !scan.damaged) {
    scan.expect('[');
    scan.string(name);
    for (std::size_t c = 0; c < columns; ++c) {
      scan.expect(',');
      values[c] = scan.number();
    }
    // Values after those summed (a list of a later layout) are passed over.
    while (!scan.damaged && scan.take(',')) {
      scan.blanks();
      if (scan.at < rows.size() && rows[scan.at] == '"') {
        std::string skipped;
        scan.string(skipped);
      } else {
        scan.number();
      }
    }
    scan.expect(']');
    // Stops before a half-read row reaches the sums.
    if (scan.damaged) break;
    // A new name gets the next free position. A known one keeps its own, so a name repeated within
    // a night or across nights is added to the same sums.
    auto [found, added] = into.index.try_emplace(name, into.names.size());
    if (added) {
      into.names.push_back(&found->first);
      into.sums.resize(into.sums.size() + columns, 0);
    }
    // Taken only after the resize above, which may move the numbers to other memory.
    std::int64_t* sums = into.sums.data() + found->second * columns;
    for (std::size_t c = 0; c < columns; ++c) sums[c] += values[c];
    more = scan.take(',');
    if (!more) scan.expect(']');
  }
  // The scanner only records damage. It becomes a failure here, where the path of the history is
  // known.
  if (scan.damaged)
    failFile(store.path, "a list of a night is damaged (not rows the history writes)");
}

// The nights of each span: every row for all time, the last 7 and 30 rows
// counted (the row before the history left out) for the others.
std::vector<std::set<std::int64_t>> spanNights(HistoryStore& store,
                                               const std::vector<HistorySpan>& spans) {
  std::vector<std::int64_t> every;
  std::vector<std::int64_t> counted;
  // Newest first, so the front of `counted` holds the last nights.
  queryHistory(store, "SELECT night, before_history FROM nights ORDER BY night DESC", {},
               [&](const std::vector<HistoryValue>& row) {
                 every.push_back(row[0].number);
                 if (row[1].number == 0) counted.push_back(row[0].number);
               });
  std::vector<std::set<std::int64_t>> nights;
  for (HistorySpan span : spans) {
    std::size_t last = span == HistorySpan::kLast7Nights ? 7 : 30;
    if (span == HistorySpan::kAllTime) {
      nights.emplace_back(every.begin(), every.end());
    } else {
      // A history of five counted nights gives the same five for the 7 and the 30, and
      // readViewLists() then sums them once.
      nights.emplace_back(counted.begin(), counted.begin() + std::min(last, counted.size()));
    }
  }
  return nights;
}

// Reads a view's lists of the nights of every span, each night once for
// each distinct set of nights, and ranks the sums into the spans' lists.
void readViewLists(HistoryStore& store, const ViewLists& view,
                   const std::vector<std::set<std::int64_t>>& nights, std::size_t most,
                   std::vector<HistoryTopLists>& lists) {
  // The spans whose nights are those of an earlier span take its sums.
  std::vector<std::size_t> sameAs(nights.size());
  std::vector<NameSums> sums(nights.size());
  for (std::size_t s = 0; s < nights.size(); ++s) {
    // A span takes the first earlier span with an equal set, or itself if there is none. Its
    // source is thus always a span that has sums of its own.
    sameAs[s] = s;
    for (std::size_t t = 0; t < s; ++t) {
      if (nights[t] == nights[s]) {
        sameAs[s] = t;
        break;
      }
    }
  }
  // Reads the stored JSON text directly, not through the SQL view. The names in viewLists()
  // therefore have to match the `list` column of night_lists.
  queryHistory(store, "SELECT night, rows FROM night_lists WHERE list = ?", {view.view},
               [&](const std::vector<HistoryValue>& row) {
                 for (std::size_t s = 0; s < nights.size(); ++s) {
                   if (sameAs[s] == s && nights[s].count(row[0].number) != 0) {
                     addListRows(store, row[1].text, view.columns, sums[s]);
                   }
                 }
               });
  for (std::size_t s = 0; s < nights.size(); ++s) {
    if (sameAs[s] != s) {
      // The source has a lower index, so its lists were already filled by this loop.
      for (const ViewLists::List& list : view.lists)
        *list.of(lists[s], list.k) = *list.of(lists[sameAs[s]], list.k);
      continue;
    }
    const NameSums& span = sums[s];
    for (const ViewLists::List& list : view.lists) {
      // The names are ranked by position; only the top ones become entries.
      auto value = [&](std::size_t n) {
        const std::int64_t* values = span.sums.data() + n * view.columns;
        return list.key == &HistoryTopEntry::value ? values[list.column]
               : list.minutesColumn < view.columns ? values[list.minutesColumn]
                                                   : 0;
      };
      std::vector<std::uint32_t> ranked;
      for (std::size_t n = 0; n < span.names.size(); ++n) {
        if (value(n) > 0) ranked.push_back(static_cast<std::uint32_t>(n));
      }
      auto before = [&](std::uint32_t a, std::uint32_t b) {
        std::int64_t va = value(a), vb = value(b);
        return va != vb ? va > vb : *span.names[a] < *span.names[b];
      };
      std::size_t kept = std::min(most, ranked.size());
      // Sorts positions rather than names, so no text is copied for names that do not make the
      // list. If `most` exceeds the number of names, all are sorted.
      std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(kept),
                        ranked.end(), before);
      std::vector<HistoryTopEntry> top;
      for (std::size_t i = 0; i < kept; ++i) {
        const std::int64_t* values = span.sums.data() + ranked[i] * view.columns;
        std::int64_t minutes = list.minutesColumn < view.columns ? values[list.minutesColumn] : 0;
        top.push_back({*span.names[ranked[i]], values[list.column], minutes});
      }
      *list.of(lists[s], list.k) = std::move(top);
    }
  }
}

}  // namespace

// The result has one element per span, in the order of `spans`. The nights are looked up once and
// shared by the views.
std::vector<HistoryTopLists> readTopLists(HistoryStore& store,
                                          const std::vector<HistorySpan>& spans, std::size_t most) {
  std::vector<HistoryTopLists> lists(spans.size());
  std::vector<std::set<std::int64_t>> nights = spanNights(store, spans);
  for (const ViewLists& view : viewLists()) readViewLists(store, view, nights, most, lists);
  return lists;
}

}  // namespace quorvale
