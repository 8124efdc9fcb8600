// The item phases of a run and the clean-up that closes the main bulletin.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/count.h"
#include "fs/phase_context.h"
#include "fs/text_reader.h"
#include "items/item_phase.h"

namespace quorvale {

// The item phases, each one record (item_phase.h): runItemPhase() runs
// it, startItemMerge() starts its merge beside the analysis, its `check`
// reads its data file as the phase will, and itemRanking() gives its
// rankings for the exports. The download, door and conference phases load
// and merge on their own, or take the table loaded and merged beside the
// analysis when given; with `night`, the table of this run's extract alone
// goes there (touchedDifference()).

// Download totals per file: "DAT2.pas", "-= Top Downloads! =-".
extern const ItemPhase kDownloadsPhase;

// Door totals, times opened and minutes of use: "DAT3.pas", "-= Top Doors
// Opened =-" and "-= Top Doors by Usage Time =-". The minutes ranking is
// the order the run saved; a count ranking made from the file may order
// doors of equal counts otherwise than the run's section showed them.
extern const ItemPhase kDoorsPhase;

// Messages entered per conference: "DAT4.pas", "-= Top Conferences =-".
extern const ItemPhase kConferencesPhase;

// Reads per bulletin number, named from TriBBS's bulletin menu: "DAT5.pas",
// "-= Top Bulletins =-". A missing menu ends the run with exit code 1. It
// takes no merge ahead and makes no table of the night.
extern const ItemPhase kBulletinsReadPhase;

// A bulletin and its reads: its number (1 to 99) and its entry of "DAT5.pas".
struct RankedBulletin {
  int number;
  ItemRecord entry;
};

// The bulletins of "DAT5.pas" whose count is above 0, ranked from the file's
// order by number as the section ranks them.
std::vector<RankedBulletin> bulletinsReadRanking(Stage& stage);

// Appends the trailer "End of Bulletin" to both files of the main bulletin.
void runCleanUp(PhaseContext& context);

// The message of a missing bulletin menu, naming it and configuration line
// 5 (`tribbsDirectory`).
std::string missingMenuMessage(const std::string& menuPath, const std::string& tribbsDirectory);

// Ends the run for a missing bulletin menu: the console line "BULLETIN.MNU
// not found!!!!", then exit code 1 with `message`.
[[noreturn]] void endRunForMissingMenu(PhaseContext& context, const std::string& message);

}  // namespace quorvale
