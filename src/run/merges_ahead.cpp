#include "run/merges_ahead.h"

#include <system_error>

#include "items/item_phases.h"

namespace quorvale {

namespace {

// The item phases whose tables are merged ahead.
struct ItemMerge {
  bool RunSwitches::*excludedBy;
  BlockQueue MergesAhead::*stream;
  BlockQueue* ExtractTaps::*tap;
  std::future<std::optional<ItemTableAhead>> MergesAhead::*table;
  std::optional<ItemTableAhead> (*merge)(BlockQueue& blocks);
};

const ItemMerge kItemMerges[] = {
    {&RunSwitches::excludeDownloads, &MergesAhead::downloads, &ExtractTaps::downloads,
     &MergesAhead::downloadTable, mergeDownloadBlocks},
    {&RunSwitches::excludeDoors, &MergesAhead::doors, &ExtractTaps::doors, &MergesAhead::doorTable,
     mergeDoorBlocks},
    {&RunSwitches::excludeConferences, &MergesAhead::conferences, &ExtractTaps::conferences,
     &MergesAhead::conferenceTable, mergeConferenceBlocks},
};

// Starts `merge` on a thread of its own and gives the stream to its tap;
// without a thread, the phase merges on its own.
template <typename Table, typename Merge>
void start(std::future<Table>& table, BlockQueue& stream, BlockQueue*& tap, Merge&& merge) {
  try {
    table = std::async(std::launch::async, std::forward<Merge>(merge));
    tap = &stream;
  } catch (const std::system_error&) {
    // No thread to be had.
  }
}

}  // namespace

MergesAhead::~MergesAhead() {
  for (BlockQueue* stream : {&users, &downloads, &doors, &conferences}) closeBlocks(*stream);
}

void startMergesAhead(MergesAhead& ahead, const RunSwitches& switches) {
  if (!switches.excludeUsers) {
    start(ahead.userTable, ahead.users, ahead.taps.users,
          [&ahead] { return mergeUserBlocks(ahead.users); });
  }
  for (const ItemMerge& item : kItemMerges) {
    if (switches.*item.excludedBy) continue;
    BlockQueue& stream = ahead.*item.stream;
    start(ahead.*item.table, stream, ahead.taps.*item.tap,
          [&stream, merge = item.merge] { return merge(stream); });
  }
}

}  // namespace quorvale
