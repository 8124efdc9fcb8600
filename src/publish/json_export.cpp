#include "publish/json_export.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "board/configuration.h"
#include "board/general_stats.h"
#include "board/new_users.h"
#include "common/cp437.h"
#include "common/files.h"
#include "items/item_phases.h"
#include "users/top_users.h"
#include "users/user_store.h"

namespace quorvale {

namespace {

using Json = nlohmann::ordered_json;

// What every part is built from: read once, before the parts.
struct BoardBasics {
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

Json newUsersPart(const BoardBasics&) {
  Json names = Json::array();
  for (const std::string& name : readNewUsersIfAny()) names.push_back(nameText(name));
  return names;
}

Json topUsersPart(const BoardBasics&) {
  UserTable table = readUserDataIfAny();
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

Json downloadsPart(const BoardBasics&) {
  return itemList(downloadsRanking(), false);
}

Json doorsPart(const BoardBasics&) {
  DoorRankings rankings = doorRankings();
  return {
      {"by_count", itemList(rankings.byCount, true)},
      {"by_minutes", itemList(rankings.byMinutes, true)},
  };
}

Json conferencesPart(const BoardBasics&) {
  return itemList(conferencesRanking(), false);
}

Json bulletinsReadPart(const BoardBasics&) {
  Json list = Json::array();
  for (const RankedBulletin& bulletin : bulletinsReadRanking()) {
    list.push_back({{"number", bulletin.number},
                    {"name", nameText(bulletin.entry.nameField)},
                    {"count", bulletin.entry.count}});
  }
  return list;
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

nlohmann::ordered_json boardTotals(const LineReport* lines) {
  BoardBasics basics{readConfigurationQuietly(), readStatsIfAny()};
  Json document = Json::object();
  document["schema"] = kJsonSchemaVersion;
  for (const JsonPart& part : kJsonParts) document[part.key] = part.build(basics);
  if (lines != nullptr) document["log_lines"] = logLinesPart(*lines);
  return document;
}

void writeJsonFile(const std::string& path, const nlohmann::ordered_json& document) {
  replaceFile(path, document.dump(2) + "\n");
}

void exportJson(const std::string& path, const LineReport* lines) {
  writeJsonFile(path, boardTotals(lines));
}

}  // namespace quorvale
