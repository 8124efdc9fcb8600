#include "run/merges_ahead.h"

#include "items/item_phases.h"

namespace quorvale {

namespace {

// The item phases whose tables are merged ahead.
struct ItemMerge {
  bool RunSwitches::*excludedBy;
  MergeAhead<ItemTableAhead> MergesAhead::*merge;
  BlockStream* ExtractTaps::*tap;
  void (*start)(Stage& stage, BlockStream& blocks, WorkPool& pool, ItemTableAhead& ahead);
};

const ItemMerge kItemMerges[] = {
    {&RunSwitches::excludeDownloads, &MergesAhead::downloadTable, &ExtractTaps::downloads,
     startDownloadMerge},
    {&RunSwitches::excludeDoors, &MergesAhead::doorTable, &ExtractTaps::doors, startDoorMerge},
    {&RunSwitches::excludeConferences, &MergesAhead::conferenceTable, &ExtractTaps::conferences,
     startConferenceMerge},
};

}  // namespace

void startMergesAhead(Stage& stage, MergesAhead& ahead, WorkPool& pool,
                      const RunSwitches& switches) {
  if (!switches.excludeUsers) {
    startUserMerge(stage, ahead.userTable.stream, pool, ahead.userTable.table);
    ahead.taps.users = &ahead.userTable.stream;
  }
  for (const ItemMerge& item : kItemMerges) {
    if (switches.*item.excludedBy) continue;
    MergeAhead<ItemTableAhead>& merge = ahead.*item.merge;
    item.start(stage, merge.stream, pool, merge.table);
    ahead.taps.*item.tap = &merge.stream;
  }
}

}  // namespace quorvale
