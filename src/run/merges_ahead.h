// The merges beside the analysis. While the caller log is analysed, the
// user statistics phase and the download, door and conference phases each
// load their data file and merge their extract's lines on a thread of their
// own, taking the lines as the analysis writes them (the taps of
// callerlog/extracts.h), so that their tables are ready when they start. A
// phase whose merge gave nothing (a failure, a line that reads otherwise on
// its own) loads and merges on its own, as on one thread, and meets the
// failure there.
#pragma once

#include <cstddef>
#include <future>
#include <optional>

#include "callerlog/extracts.h"
#include "common/block_queue.h"
#include "items/item_phase.h"
#include "run/switches.h"
#include "users/user_store.h"

namespace quorvale {

// What may wait in one stream of extract lines.
constexpr std::size_t kMostLinesWaiting = std::size_t{4} << 20;

struct MergesAhead {
  MergesAhead() = default;
  // Ends the streams and waits for the merges.
  ~MergesAhead();
  MergesAhead(const MergesAhead&) = delete;
  MergesAhead& operator=(const MergesAhead&) = delete;

  BlockQueue users{kMostLinesWaiting};
  BlockQueue downloads{kMostLinesWaiting};
  BlockQueue doors{kMostLinesWaiting};
  BlockQueue conferences{kMostLinesWaiting};
  ExtractTaps taps;  // the streams of the merges started
  std::future<std::optional<UserTableAhead>> userTable;
  std::future<std::optional<ItemTableAhead>> downloadTable;
  std::future<std::optional<ItemTableAhead>> doorTable;
  std::future<std::optional<ItemTableAhead>> conferenceTable;
};

// Starts the merge of each of those phases that the switches leave in.
void startMergesAhead(MergesAhead& ahead, const RunSwitches& switches);

// What the merge `merge` of `ahead` gave, once it has ended; nothing when
// there are no merges (nullptr) or that one was not started.
template <typename Table>
std::optional<Table> takeAhead(MergesAhead* ahead,
                               std::future<std::optional<Table>> MergesAhead::*merge) {
  if (ahead == nullptr || !(ahead->*merge).valid()) return std::nullopt;
  return (ahead->*merge).get();
}

}  // namespace quorvale
