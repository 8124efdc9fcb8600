// Conferences: one entry per message conference, ranked by messages
// entered; the section shows the first 30 with their shares of counter 6.
#include "callerlog/general_stats.h"
#include "items/item_phase.h"
#include "items/item_phases.h"

namespace quorvale {

namespace {

const ItemPhase kConferences = {
    "Conferences Related Statistics",
    "DAT4.pas",
    "Conference Data file not found...  Creating new data",
    "Tem4.pas",
    41,
    false,
    false,
};

const DataFileForm kConferencesFile = {
    {"                    Conf Name|Count", "                    ---------------"}, 41, " ", 0, 0,
};

const RankedSection kTopConferences = {
    "Searching Top Confernece(s)",
    19,
    31,
    "-= Top Conferences =-",
    RankKey::Count,
    kMessagesEntered,
    30,
    1,
    putCountShareLine,
    &kConferencesFile,
};

}  // namespace

void runConferencesPhase() {
  runItemPhase(kConferences, kTopConferences);
}

}  // namespace quorvale
