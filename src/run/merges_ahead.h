// The merges beside the analysis. While the caller log is analysed, the
// user statistics phase and the download, door and conference phases each
// load their data file and merge their extract's lines on a line of tasks
// of the run's pool, taking the lines as the analysis writes them (the taps
// of callerlog/extracts.h), so that their tables are ready when they
// start. A phase whose merge gave nothing (a failure, a line that reads
// otherwise on its own) loads and merges on its own, as on one thread, and
// meets the failure there.
#pragma once

#include <cstddef>
#include <optional>

#include "callerlog/extracts.h"
#include "common/parallel.h"
#include "fs/block_stream.h"
#include "items/item_phase.h"
#include "run/switches.h"
#include "users/user_store.h"

namespace quorvale {

// What may wait in one stream of extract lines.
constexpr std::size_t kMostLinesWaiting = std::size_t{4} << 20;

// One merge: the stream of its extract's lines and the table it fills.
// The stream ends (and waits for its folds) before the table goes.
template <typename Table>
struct MergeAhead {
  Table table;
  BlockStream stream{kMostLinesWaiting};
};

struct MergesAhead {
  MergesAhead() = default;
  MergesAhead(const MergesAhead&) = delete;
  MergesAhead& operator=(const MergesAhead&) = delete;

  MergeAhead<UserTableAhead> userTable;
  MergeAhead<ItemTableAhead> downloadTable;
  MergeAhead<ItemTableAhead> doorTable;
  MergeAhead<ItemTableAhead> conferenceTable;
  ExtractTaps taps;  // the streams of the merges started
};

// Starts on `pool` the merge of each of those phases that the switches
// leave in, reading the data files as `stage` shows them.
void startMergesAhead(Stage& stage, MergesAhead& ahead, WorkPool& pool,
                      const RunSwitches& switches);

// What the merge `merge` of `ahead` gave, once it has ended; nothing when
// there are no merges (nullptr), that one was not started or it refused
// its stream.
template <typename Table>
std::optional<Table> takeAhead(MergesAhead* ahead, MergeAhead<Table> MergesAhead::*merge) {
  if (ahead == nullptr || !finishBlocks((ahead->*merge).stream)) return std::nullopt;
  return std::move((ahead->*merge).table);
}

}  // namespace quorvale
