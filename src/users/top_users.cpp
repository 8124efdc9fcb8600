#include "users/top_users.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "board/ranking_file.h"
#include "board/run_files.h"
#include "common/console.h"
#include "common/exchange_sort.h"
#include "common/parallel.h"
#include "fs/files.h"
#include "fs/paths.h"
#include "fs/phase_context.h"

namespace quorvale {

namespace {

const std::array<TopUserList, kUserCounts> kTopUserLists = {{
    {"Uploaders", kRankingFiles[0], "Uploads", 9, 25},
    {"Downloaders", kRankingFiles[1], "Downloads", 7, 25},
    {"Doors", kRankingFiles[2], "Used Door", 7, 25},
    {"Messages", kRankingFiles[3], "Messages", 8, 25},
    {"Pages", kRankingFiles[4], "Pages", 8, 22},
    {"Bulletins", kRankingFiles[5], "Bulletin User(s)", 8, 33},
    {"Questionnaires ", kRankingFiles[6], "Quesetionnaire Users", 8, 37},
    {"Calls", kRankingFiles[7], "Times Called", 8, 37},
    {"Online Times", kRankingFiles[8], "Online Minutes", 8, 31},
    {"Hangups", kRankingFiles[9], "Hangups", 15, 31},
}};

}  // namespace

const std::array<TopUserList, kUserCounts>& topUserLists() {
  return kTopUserLists;
}

std::vector<std::uint32_t> rankUsers(const UserTable& table, UserCount key) {
  // The positions are sorted rather than the records: the same exchanges,
  // so the same order, with less to move.
  std::vector<std::uint32_t> order(table.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
  exchangeSort(order, [&table, key](std::uint32_t i) { return table[i].counts[countIndex(key)]; });
  std::reverse(order.begin(), order.end());
  return order;
}

std::string formatTopUserList(const UserTable& table, UserCount key) {
  const TopUserList& list = kTopUserLists[countIndex(key)];
  std::string out = rankingHeader(list.label, list.labelSpaces, list.ruleHyphens);

  std::vector<std::uint32_t> ranking = rankUsers(table, key);
  out.reserve(out.size() + ranking.size() * 49);
  for (std::uint32_t position : ranking) {
    const UserRecord& entry = table[position];
    appendRankingLine(out, entry.nameField, entry.counts[countIndex(key)]);
  }
  return out;
}

namespace {

void announceFirstList(PhaseContext& context) {
  console::writeLine(std::string("Searching Top Users - ") + kTopUserLists[0].word,
                     context.console);
}

// The ten rankings are sorted side by side; their console lines and work
// files go out in their order.
void buildFrom(PhaseContext& context, const UserTable& table) {
  Stage& stage = context.stage;
  // Each work file is written and closed beside the others and put in place
  // in order.
  std::array<std::unique_ptr<OutputFile>, kUserCounts> files;
  std::array<std::exception_ptr, kUserCounts> failures;
  runInOrder(
      context.pool, kUserCounts, context.pool.jobs, kUserCounts,
      [&](std::size_t k) {
        try {
          std::string text = formatTopUserList(table, static_cast<UserCount>(k));
          files[k] = std::make_unique<OutputFile>(OutputFile::replace(
              stage, hostPath(stage, kTopUserLists[k].workFile), FileKind::kWork));
          files[k]->write(text);
          files[k]->finish();
        } catch (...) {
          failures[k] = std::current_exception();
        }
      },
      [&](std::size_t k) {
        if (k > 0)
          console::writeLine(std::string("Searching Top Users - ") + kTopUserLists[k].word,
                             context.console);
        if (failures[k]) std::rethrow_exception(failures[k]);
        files[k]->place();
        files[k].reset();
      });
}

}  // namespace

void buildTopUserLists(PhaseContext& context) {
  // Every ranking starts from the saved file. The file does not change
  // while they are made, so it is read once, when the first one starts.
  announceFirstList(context);
  buildFrom(context, std::move(*readUserData(context, DataRead::kOrFail)));
}

void buildTopUserLists(PhaseContext& context, const UserTable& saved) {
  announceFirstList(context);
  buildFrom(context, saved);
}

}  // namespace quorvale
