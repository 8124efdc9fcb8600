// Conferences: one entry per message conference, ranked by messages
// entered; the section shows the first 30 with their shares of counter 6.
#include "board/general_stats.h"
#include "board/item_lines.h"
#include "fs/phase_context.h"
#include "items/item_phase.h"
#include "items/item_phases.h"

namespace quorvale {

namespace {

const RankedSection kTopConferences[] = {{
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
}};

}  // namespace

constinit const ItemPhase kConferencesPhase = {
    .heading = "Conferences Related Statistics",
    .missingMessage = "Conference Data file not found...  Creating new data",
    .lines = &kConferenceLines,
    .sections = kTopConferences,
    .run = runOneRanking,
    .check = checkItemDataFile,
};

}  // namespace quorvale
