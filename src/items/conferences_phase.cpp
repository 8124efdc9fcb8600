// Conferences: one entry per message conference, ranked by messages
// entered; the section shows the first 30 with their shares of counter 6.
#include <utility>

#include "board/general_stats.h"
#include "board/item_lines.h"
#include "items/item_phase.h"
#include "items/item_phases.h"

namespace quorvale {

namespace {

const ItemPhase kConferences = {
    .heading = "Conferences Related Statistics",
    .missingMessage = "Conference Data file not found...  Creating new data",
    .lines = &kConferenceLines,
};

const RankedSection kTopConferences = {
    .searchMessage = "Searching Top Confernece(s)",
    .stemLine = 19,
    .titleBlanks = 31,
    .title = "-= Top Conferences =-",
    .key = RankKey::kCount,
    .percentCounter = kMessagesEntered,
    .limit = 30,
    .cellsPerLine = 1,
    .putEntry = putCountShareLine,
    .form = &kConferencesData,
};

}  // namespace

void runConferencesPhase() {
  runConferencesPhase(std::nullopt);
}

void runConferencesPhase(std::optional<ItemTableAhead> ahead, std::optional<ItemTable>* night) {
  runItemPhase(kConferences, kTopConferences, std::move(ahead), night);
}

void startConferenceMerge(BlockStream& blocks, WorkPool& pool, ItemTableAhead& ahead) {
  startItemMerge(kConferences, blocks, pool, ahead);
}

std::vector<ItemRecord> conferencesRanking() {
  return rankingOf(readItemTableIfAny(kConferences), RankKey::kCount);
}

void checkConferencesData() {
  checkItemDataFile(kConferences);
}

}  // namespace quorvale
