// Conferences: one entry per message conference, ranked by messages
// entered; the section shows the first 30 with their shares of counter 6.
#include <utility>

#include "board/general_stats.h"
#include "board/item_lines.h"
#include "fs/phase_context.h"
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

void runConferencesPhase(PhaseContext& context) {
  runConferencesPhase(context, std::nullopt);
}

void runConferencesPhase(PhaseContext& context, std::optional<ItemTableAhead> ahead,
                         std::optional<ItemTable>* night) {
  runItemPhase(context, kConferences, kTopConferences, std::move(ahead), night);
}

void startConferenceMerge(Stage& stage, BlockStream& blocks, WorkPool& pool,
                          ItemTableAhead& ahead) {
  startItemMerge(stage, kConferences, blocks, pool, ahead);
}

std::vector<ItemRecord> conferencesRanking(Stage& stage) {
  return rankingOf(readItemTableIfAny(stage, kConferences), RankKey::kCount);
}

void checkConferencesData(Stage& stage) {
  checkItemDataFile(stage, kConferences);
}

}  // namespace quorvale
