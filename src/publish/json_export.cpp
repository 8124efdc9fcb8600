#include "publish/json_export.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <optional>
#include <string_view>
#include <vector>

#include "board/configuration.h"
#include "board/general_stats.h"
#include "board/new_users.h"
#include "common/cp437.h"
#include "common/parallel.h"
#include "fs/files.h"
#include "fs/phase_context.h"
#include "history/history_night.h"
#include "history/history_report.h"
#include "history/history_store.h"
#include "items/item_phases.h"
#include "publish/json_text.h"
#include "users/top_users.h"
#include "users/user_store.h"

namespace quorvale {

namespace {

// What every part is built from: read once, before the parts.
struct BoardBasics {
  Stage& stage;
  WorkPool& pool;  // where the parts are made side by side
  Configuration config;
  GeneralStats stats;
};

// A name field without the blanks that right-align it.
std::string_view trimmedName(std::string_view field) {
  std::size_t start = field.find_first_not_of(' ');
  return start == std::string_view::npos ? std::string_view() : field.substr(start);
}

// A name field as text for other programs: trimmed, code page 437 as UTF-8.
void putName(JsonText& json, std::string_view field) {
  appendCp437JsonString(json.out, trimmedName(field));
}

void putNameMember(JsonText& json, std::string_view field) {
  putKey(json, "name");
  putName(json, field);
}

void putTextOrNull(JsonText& json, const std::string& text) {
  if (text.empty()) {
    putNull(json);
  } else {
    putString(json, text);
  }
}

// A date of the store as written and as ISO 8601 (members KEY and
// KEY_iso), each null while the store is empty or where it does not read
// as a date.
void putDate(JsonText& json, const std::string& key, const std::string& date) {
  putKey(json, key);
  putTextOrNull(json, date.empty() ? date : cp437ToUtf8(date));
  putKey(json, key + "_iso");
  putTextOrNull(json, isoLogonTime(date));
}

// Elements made at a time by one thread when an array's elements are made
// side by side.
constexpr std::size_t kElementsPerPiece = 4096;

// The `count` elements of the array just opened in `json`: put(piece, i)
// writes element i (putElement() and its value) into a piece; the pieces
// are made side by side on `pool` and appended in order.
template <typename Put>
void putElements(WorkPool& pool, JsonText& json, std::size_t count, Put&& put) {
  std::size_t pieces = (count + kElementsPerPiece - 1) / kElementsPerPiece;
  std::vector<JsonText> made(pieces);
  runInOrder(
      pool, pieces, pool.jobs, pool.jobs + 2,
      [&](std::size_t p) {
        made[p] = continuedIn(json, p > 0);
        for (std::size_t i = p * kElementsPerPiece;
             i < std::min(count, (p + 1) * kElementsPerPiece); ++i) {
          put(made[p], i);
        }
      },
      [&](std::size_t p) { appendPiece(json, made[p]); });
}

void boardPart(JsonText& json, const BoardBasics& basics) {
  openObject(json);
  putMember(json, "name", cp437ToUtf8(headLine(basics.config, 1)));
  putMember(json, "sysop", cp437ToUtf8(headLine(basics.config, 2)));
  putDate(json, "first_date", basics.stats.firstDate);
  putDate(json, "last_date", basics.stats.lastDate);
  close(json);
}

void countersPart(JsonText& json, const BoardBasics& basics) {
  openObject(json);
  for (int n = 1; n <= kCounterCount; ++n) {
    putMember(json, kCounterKeys[n - 1], counter(basics.stats, n));
  }
  close(json);
}

void speedsPart(JsonText& json, const BoardBasics& basics) {
  openObject(json);
  for (int k = 0; k < kSpeedRows; ++k) {
    putMember(json, speedWords()[k], basics.stats.speedCounts[k]);
  }
  close(json);
}

void hoursPart(JsonText& json, const BoardBasics& basics) {
  openArray(json);
  for (Count count : basics.stats.hourCounts) {
    putElement(json);
    putNumber(json, count);
  }
  close(json);
}

void newUsersPart(JsonText& json, const BoardBasics& basics) {
  std::vector<std::string> names = readNewUsersIfAny(basics.stage);
  openArray(json);
  putElements(basics.pool, json, names.size(), [&names](JsonText& piece, std::size_t i) {
    putElement(piece);
    putName(piece, names[i]);
  });
  close(json);
}

// The ten lists of the users, each as its bulletin ranks it and without
// the users it leaves out (those whose count is 0): the rankings are made
// side by side, then each list is written in pieces side by side.
void topUsersPart(JsonText& json, const BoardBasics& basics) {
  WorkPool& pool = basics.pool;
  PhaseContext context{basics.stage, pool};
  UserTable table = readUserData(context, DataRead::kIfAny).value_or(UserTable{});
  std::vector<std::vector<std::uint32_t>> rankings(kUserCounts);
  runInOrder(
      pool, kUserCounts, pool.jobs, kUserCounts,
      [&](std::size_t k) {
        std::vector<std::uint32_t> ranked = rankUsers(table, static_cast<UserCount>(k));
        std::erase_if(ranked,
                      [&](std::uint32_t position) { return table[position].counts[k] == 0; });
        rankings[k] = std::move(ranked);
      },
      [](std::size_t) {});
  openObject(json);
  for (std::size_t k = 0; k < kUserCounts; ++k) {
    const std::vector<std::uint32_t>& ranking = rankings[k];
    putKey(json, kUserCountKeys[k]);
    openArray(json);
    putElements(pool, json, ranking.size(), [&](JsonText& piece, std::size_t i) {
      const UserRecord& user = table[ranking[i]];
      putNamedElement(piece, trimmedName(user.nameField), {{"value", user.counts[k]}});
    });
    close(json);
    std::vector<std::uint32_t>().swap(rankings[k]);
  }
  close(json);
}

void putItems(WorkPool& pool, JsonText& json, const std::vector<ItemRecord>& ranking,
              bool withMinutes) {
  openArray(json);
  putElements(pool, json, ranking.size(), [&](JsonText& piece, std::size_t i) {
    const ItemRecord& entry = ranking[i];
    std::string_view name = trimmedName(entry.nameField);
    if (withMinutes) {
      putNamedElement(piece, name, {{"count", entry.count}, {"minutes", entry.minutes}});
    } else {
      putNamedElement(piece, name, {{"count", entry.count}});
    }
  });
  close(json);
}

void downloadsPart(JsonText& json, const BoardBasics& basics) {
  PhaseContext context{basics.stage, basics.pool};
  putItems(basics.pool, json, itemRanking(context, kDownloadsPhase, RankKey::kCount), false);
}

void doorsPart(JsonText& json, const BoardBasics& basics) {
  PhaseContext context{basics.stage, basics.pool};
  openObject(json);
  putKey(json, "by_count");
  putItems(basics.pool, json, itemRanking(context, kDoorsPhase, RankKey::kCount), true);
  putKey(json, "by_minutes");
  putItems(basics.pool, json, itemRanking(context, kDoorsPhase, RankKey::kMinutes), true);
  close(json);
}

void conferencesPart(JsonText& json, const BoardBasics& basics) {
  PhaseContext context{basics.stage, basics.pool};
  putItems(basics.pool, json, itemRanking(context, kConferencesPhase, RankKey::kCount), false);
}

void bulletinsReadPart(JsonText& json, const BoardBasics& basics) {
  openArray(json);
  for (const RankedBulletin& bulletin : bulletinsReadRanking(basics.stage)) {
    putElement(json);
    openObject(json);
    putMember(json, "number", bulletin.number);
    putNameMember(json, bulletin.entry.nameField);
    putMember(json, "count", bulletin.entry.count);
    close(json);
  }
  close(json);
}

// The nights of the history, oldest first.
void putHistoryNights(JsonText& json, HistoryStore& store) {
  std::string counters;
  for (const char* key : kCounterKeys) counters += std::string(", ") + key;
  openArray(json);
  queryHistory(store,
               "SELECT night, before_history, counted_at, first_logon, first_logon_iso, "
               "last_logon, last_logon_iso, log, log_offset, log_length, log_hash, switches, "
               "new_period" +
                   counters + " FROM nights ORDER BY night",
               {}, [&json](const std::vector<HistoryValue>& row) {
                 auto text = [&](const char* key, std::size_t k) {
                   putKey(json, key);
                   if (row[k].null) {
                     putNull(json);
                   } else {
                     putString(json, row[k].text);
                   }
                 };
                 auto number = [&](const char* key, std::size_t k) {
                   putKey(json, key);
                   if (row[k].null) {
                     putNull(json);
                   } else {
                     putNumber(json, row[k].number);
                   }
                 };
                 putElement(json);
                 openObject(json);
                 putMember(json, "night", row[0].number);
                 putKey(json, "before_history");
                 putBool(json, row[1].number != 0);
                 text("counted_at", 2);
                 text("first_logon", 3);
                 text("first_logon_iso", 4);
                 text("last_logon", 5);
                 text("last_logon_iso", 6);
                 text("log", 7);
                 number("log_offset", 8);
                 number("log_length", 9);
                 text("log_hash", 10);
                 text("switches", 11);
                 putKey(json, "new_period");
                 putBool(json, row[12].number != 0);
                 putKey(json, "counters");
                 openObject(json);
                 for (int n = 0; n < kCounterCount; ++n) {
                   putMember(json, kCounterKeys[n], row[13 + n].number);
                 }
                 close(json);
                 close(json);
               });
  close(json);
}

void putTopEntries(JsonText& json, const std::vector<HistoryTopEntry>& entries,
                   const char* valueKey, bool withMinutes) {
  openArray(json);
  for (const HistoryTopEntry& entry : entries) {
    putElement(json);
    openObject(json);
    putMember(json, "name", entry.name);
    putMember(json, valueKey, entry.value);
    if (withMinutes) putMember(json, "minutes", entry.minutes);
    close(json);
  }
  close(json);
}

void putTopLists(JsonText& json, const HistoryTopLists& lists) {
  openObject(json);
  putKey(json, "users");
  openObject(json);
  for (std::size_t k = 0; k < kUserCounts; ++k) {
    putKey(json, kUserCountKeys[k]);
    putTopEntries(json, lists.users[k], "value", false);
  }
  close(json);
  putKey(json, "downloads");
  putTopEntries(json, lists.downloads, "count", false);
  putKey(json, "doors");
  openObject(json);
  putKey(json, "by_count");
  putTopEntries(json, lists.doorsByCount, "count", true);
  putKey(json, "by_minutes");
  putTopEntries(json, lists.doorsByMinutes, "count", true);
  close(json);
  putKey(json, "conferences");
  putTopEntries(json, lists.conferences, "count", false);
  close(json);
}

// The most entries of a top list of the history.
constexpr std::size_t kHistoryTopEntries = 10;

struct Span {
  const char* key;
  HistorySpan span;
};

static const Span kSpans[] = {{"last_7_nights", HistorySpan::kLast7Nights},
                              {"last_30_nights", HistorySpan::kLast30Nights},
                              {"all_time", HistorySpan::kAllTime}};

// The member "history" as a piece of the document `json`: the nights of
// the history and its top lists; a board without a history has no nights
// and empty lists.
JsonText historyMember(const JsonText& json) {
  constexpr std::size_t kSpanCount = std::size(kSpans);
  std::vector<HistorySpan> spans;
  for (const Span& span : kSpans) spans.push_back(span.span);
  std::optional<HistoryStore> store = openHistoryToRead(kHistoryFile);
  std::vector<HistoryTopLists> lists = store ? readTopLists(*store, spans, kHistoryTopEntries)
                                             : std::vector<HistoryTopLists>(kSpanCount);
  JsonText piece = continuedIn(json, true);
  putKey(piece, "history");
  openObject(piece);
  putKey(piece, "nights");
  if (store) {
    putHistoryNights(piece, *store);
  } else {
    openArray(piece);
    close(piece);
  }
  putKey(piece, "top_lists");
  openObject(piece);
  for (std::size_t k = 0; k < kSpanCount; ++k) {
    putKey(piece, kSpans[k].key);
    putTopLists(piece, lists[k]);
  }
  close(piece);
  close(piece);
  return piece;
}

struct JsonPart {
  const char* key;
  void (*put)(JsonText& json, const BoardBasics& basics);
};

// The members after "schema" and before "history", in the order of the
// document.
static const JsonPart kJsonParts[] = {
    {"board", boardPart},
    {"counters", countersPart},
    {"connection_speeds", speedsPart},
    {"logon_hours", hoursPart},
    {"new_users", newUsersPart},
    {"top_users", topUsersPart},
    {"downloads", downloadsPart},
    {"doors", doorsPart},
    {"conferences", conferencesPart},
    {"bulletins_read", bulletinsReadPart},
};

// The counts of the report of unrecognised lines.
void logLinesPart(JsonText& json, const LineReport& lines) {
  openObject(json);
  putMember(json, "lines_read", lines.linesRead);
  putMember(json, "lines_in_analysed_entries", lines.linesAnalysed);
  putMember(json, "lines_not_analysed", linesIn(lines.notAnalysed));
  putMember(json, "separator_lines", separatorLines(lines));
  putMember(json, "lines_matched", lines.linesMatched);
  putKey(json, "lines_per_rule");
  openArray(json);
  for (auto count : lines.linesPerRule) {
    putElement(json);
    putNumber(json, count);
  }
  close(json);
  putMember(json, "lines_unmatched", lines.linesAnalysed - lines.linesMatched);
  close(json);
}

// Writes the whole document into `json`.
void writeBoardTotals(Stage& stage, WorkPool& pool, JsonText& json, const LineReport* lines) {
  PhaseContext context{stage, pool};
  BoardBasics basics{stage, pool, readConfigurationQuietly(stage),
                     readStats(context, DataRead::kIfAny)};
  // The history's sums are made while the other members are written.
  TaskLine historyLine{1};
  std::optional<JsonText> history;
  std::exception_ptr historyFailure;
  // The document after its first member, where the history's piece goes.
  JsonText start;
  start.closers = {'}'};
  start.filled = {1};
  // However the writing ends, the history's task has ended first.
  struct Wait {
    WorkPool& pool;
    TaskLine& line;
    ~Wait() { waitForLine(pool, line); }
  } wait{pool, historyLine};
  handTask(pool, historyLine, [&] {
    try {
      history = historyMember(start);
    } catch (...) {
      historyFailure = std::current_exception();
    }
  });
  openObject(json);
  putMember(json, "schema", kJsonSchemaVersion);
  for (const JsonPart& part : kJsonParts) {
    putKey(json, part.key);
    part.put(json, basics);
    flushWhenFull(json);
  }
  waitForLine(pool, historyLine);
  if (historyFailure) std::rethrow_exception(historyFailure);
  appendPiece(json, *history);
  if (lines != nullptr) {
    putKey(json, "log_lines");
    logLinesPart(json, *lines);
  }
  close(json);
  json.out += '\n';
}

}  // namespace

std::string boardTotalsText(Stage& stage, WorkPool& pool, const LineReport* lines) {
  JsonText json;
  writeBoardTotals(stage, pool, json, lines);
  return std::move(json.out);
}

void exportJson(Stage& stage, WorkPool& pool, const std::string& path, const LineReport* lines) {
  OutputFile file = OutputFile::replace(stage, path);
  JsonText json;
  json.file = &file;
  writeBoardTotals(stage, pool, json, lines);
  flush(json);
  file.commit();
}

}  // namespace quorvale
