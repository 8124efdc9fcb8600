#include "publish/json_export.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "board/configuration.h"
#include "board/general_stats.h"
#include "board/new_users.h"
#include "common/cp437.h"
#include "fs/files.h"
#include "history/history_report.h"
#include "history/history_store.h"
#include "items/item_phases.h"
#include "users/top_users.h"
#include "users/user_store.h"

namespace quorvale {

namespace {

using Json = nlohmann::ordered_json;

// What every part is built from: read once, before the parts.
struct BoardBasics {
  Stage& stage;
  Configuration config;
  GeneralStats stats;
};

// A name field as text for other programs: the blanks that right-align it
// left out, code page 437 as UTF-8.
std::string nameText(std::string_view field) {
  std::size_t start = field.find_first_not_of(' ');
  return cp437ToUtf8(start == std::string_view::npos ? std::string_view() : field.substr(start));
}

// A date of the store, or null while it is empty.
Json dateText(const std::string& date) {
  return date.empty() ? Json(nullptr) : Json(cp437ToUtf8(date));
}

Json boardPart(const BoardBasics& basics) {
  return {
      {"name", cp437ToUtf8(headLine(basics.config, 1))},
      {"sysop", cp437ToUtf8(headLine(basics.config, 2))},
      {"first_date", dateText(basics.stats.firstDate)},
      {"last_date", dateText(basics.stats.lastDate)},
  };
}

Json countersPart(const BoardBasics& basics) {
  Json counters = Json::object();
  for (int n = 1; n <= kCounterCount; ++n) counters[kCounterKeys[n - 1]] = counter(basics.stats, n);
  return counters;
}

Json speedsPart(const BoardBasics& basics) {
  Json speeds = Json::object();
  for (int k = 0; k < kSpeedRows; ++k) speeds[speedWords()[k]] = basics.stats.speedCounts[k];
  return speeds;
}

Json hoursPart(const BoardBasics& basics) {
  return Json(basics.stats.hourCounts);
}

Json newUsersPart(const BoardBasics& basics) {
  Stage& stage = basics.stage;
  Json names = Json::array();
  for (const std::string& name : readNewUsersIfAny(stage)) names.push_back(nameText(name));
  return names;
}

Json topUsersPart(const BoardBasics& basics) {
  Stage& stage = basics.stage;
  WorkPool onCaller(1);  // the export reads on the calling thread
  UserTable table = readUserDataIfAny(stage, onCaller);
  Json lists = Json::object();
  for (std::size_t k = 0; k < kUserCounts; ++k) {
    UserCount key = static_cast<UserCount>(k);
    Json& list = lists[kUserCountKeys[k]] = Json::array();
    for (std::uint32_t position : rankUsers(table, key)) {
      const UserRecord& user = table[position];
      list.push_back({{"name", nameText(user.nameField)}, {"value", user.counts[countIndex(key)]}});
    }
  }
  return lists;
}

Json itemList(const std::vector<ItemRecord>& ranking, bool withMinutes) {
  Json list = Json::array();
  for (const ItemRecord& entry : ranking) {
    Json item = {{"name", nameText(entry.nameField)}, {"count", entry.count}};
    if (withMinutes) item["minutes"] = entry.minutes;
    list.push_back(std::move(item));
  }
  return list;
}

Json downloadsPart(const BoardBasics& basics) {
  Stage& stage = basics.stage;
  return itemList(downloadsRanking(stage), false);
}

Json doorsPart(const BoardBasics& basics) {
  Stage& stage = basics.stage;
  DoorRankings rankings = doorRankings(stage);
  return {
      {"by_count", itemList(rankings.byCount, true)},
      {"by_minutes", itemList(rankings.byMinutes, true)},
  };
}

Json conferencesPart(const BoardBasics& basics) {
  Stage& stage = basics.stage;
  return itemList(conferencesRanking(stage), false);
}

Json bulletinsReadPart(const BoardBasics& basics) {
  Stage& stage = basics.stage;
  Json list = Json::array();
  for (const RankedBulletin& bulletin : bulletinsReadRanking(stage)) {
    list.push_back({{"number", bulletin.number},
                    {"name", nameText(bulletin.entry.nameField)},
                    {"count", bulletin.entry.count}});
  }
  return list;
}

// The nights of the history, oldest first, and its top lists; a board
// without a history has none.
Json historyNights(HistoryStore& store) {
  std::string counters;
  for (const char* key : kCounterKeys) counters += std::string(", ") + key;
  Json nights = Json::array();
  queryHistory(store,
               "SELECT night, before_history, counted_at, first_logon, first_logon_iso, "
               "last_logon, last_logon_iso, log, log_offset, log_length, log_hash, switches, "
               "new_period" +
                   counters + " FROM nights ORDER BY night",
               {}, [&nights](const std::vector<HistoryValue>& row) {
                 auto text = [&row](std::size_t k) {
                   return row[k].null ? Json(nullptr) : Json(row[k].text);
                 };
                 auto number = [&row](std::size_t k) {
                   return row[k].null ? Json(nullptr) : Json(row[k].number);
                 };
                 Json night = {
                     {"night", row[0].number},
                     {"before_history", row[1].number != 0},
                     {"counted_at", text(2)},
                     {"first_logon", text(3)},
                     {"first_logon_iso", text(4)},
                     {"last_logon", text(5)},
                     {"last_logon_iso", text(6)},
                     {"log", text(7)},
                     {"log_offset", number(8)},
                     {"log_length", number(9)},
                     {"log_hash", text(10)},
                     {"switches", text(11)},
                     {"new_period", row[12].number != 0},
                 };
                 Json values = Json::object();
                 for (int n = 0; n < kCounterCount; ++n)
                   values[kCounterKeys[n]] = row[13 + n].number;
                 night["counters"] = std::move(values);
                 nights.push_back(std::move(night));
               });
  return nights;
}

Json topEntries(const std::vector<HistoryTopEntry>& entries, const char* valueKey,
                bool withMinutes) {
  Json list = Json::array();
  for (const HistoryTopEntry& entry : entries) {
    Json item = {{"name", entry.name}, {valueKey, entry.value}};
    if (withMinutes) item["minutes"] = entry.minutes;
    list.push_back(std::move(item));
  }
  return list;
}

Json topListsPart(const HistoryTopLists& lists) {
  Json users = Json::object();
  for (std::size_t k = 0; k < kUserCounts; ++k) {
    users[kUserCountKeys[k]] = topEntries(lists.users[k], "value", false);
  }
  return {
      {"users", std::move(users)},
      {"downloads", topEntries(lists.downloads, "count", false)},
      {"doors",
       {{"by_count", topEntries(lists.doorsByCount, "count", true)},
        {"by_minutes", topEntries(lists.doorsByMinutes, "count", true)}}},
      {"conferences", topEntries(lists.conferences, "count", false)},
  };
}

// The most entries of a top list of the history.
constexpr std::size_t kHistoryTopEntries = 10;

Json historyPart(const BoardBasics&) {
  struct Span {
    const char* key;
    HistorySpan span;
  };
  static const Span kSpans[] = {{"last_7_nights", HistorySpan::kLast7Nights},
                                {"last_30_nights", HistorySpan::kLast30Nights},
                                {"all_time", HistorySpan::kAllTime}};
  std::optional<HistoryStore> store = openHistoryToRead(kHistoryFile);
  Json top = Json::object();
  for (const Span& span : kSpans) {
    top[span.key] = topListsPart(store ? readTopLists(*store, span.span, kHistoryTopEntries)
                                       : HistoryTopLists{});
  }
  return {{"nights", store ? historyNights(*store) : Json::array()}, {"top_lists", std::move(top)}};
}

struct JsonPart {
  const char* key;
  Json (*build)(const BoardBasics& basics);
};

// The members after "schema", in the order of the document.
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
    {"history", historyPart},
};

// The counts of the report of unrecognised lines.
Json logLinesPart(const LineReport& lines) {
  return {
      {"lines_read", lines.linesRead},
      {"lines_in_analysed_entries", lines.linesAnalysed},
      {"lines_not_analysed", linesIn(lines.notAnalysed)},
      {"separator_lines", separatorLines(lines)},
      {"lines_matched", lines.linesMatched},
      {"lines_per_rule", Json(lines.linesPerRule)},
      {"lines_unmatched", lines.linesAnalysed - lines.linesMatched},
  };
}

}  // namespace

nlohmann::ordered_json boardTotals(Stage& stage, const LineReport* lines) {
  BoardBasics basics{stage, readConfigurationQuietly(stage), readStatsIfAny(stage)};
  Json document = Json::object();
  document["schema"] = kJsonSchemaVersion;
  for (const JsonPart& part : kJsonParts) document[part.key] = part.build(basics);
  if (lines != nullptr) document["log_lines"] = logLinesPart(*lines);
  return document;
}

void writeJsonFile(Stage& stage, const std::string& path, const nlohmann::ordered_json& document) {
  replaceFile(stage, path, document.dump(2) + "\n");
}

void exportJson(Stage& stage, const std::string& path, const LineReport* lines) {
  writeJsonFile(stage, path, boardTotals(stage, lines));
}

}  // namespace quorvale
