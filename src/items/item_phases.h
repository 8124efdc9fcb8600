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

// The download, door and conference phases load and merge on their own,
// or take the table loaded and merged beside the analysis
// (startDownloadMerge() and the like) when given. With `night`, the table
// of this run's extract alone goes there (touchedDifference()).

// Download totals per file: "DAT2.pas", "-= Top Downloads! =-".
void runDownloadsPhase(PhaseContext& context);
void runDownloadsPhase(PhaseContext& context, std::optional<ItemTableAhead> ahead,
                       std::optional<ItemTable>* night = nullptr);
void startDownloadMerge(Stage& stage, BlockStream& blocks, WorkPool& pool, ItemTableAhead& ahead);

// Door totals, times opened and minutes of use: "DAT3.pas", "-= Top Doors
// Opened =-" and "-= Top Doors by Usage Time =-".
void runDoorsPhase(PhaseContext& context);
void runDoorsPhase(PhaseContext& context, std::optional<ItemTableAhead> ahead,
                   std::optional<ItemTable>* night = nullptr);
void startDoorMerge(Stage& stage, BlockStream& blocks, WorkPool& pool, ItemTableAhead& ahead);

// Messages entered per conference: "DAT4.pas", "-= Top Conferences =-".
void runConferencesPhase(PhaseContext& context);
void runConferencesPhase(PhaseContext& context, std::optional<ItemTableAhead> ahead,
                         std::optional<ItemTable>* night = nullptr);
void startConferenceMerge(Stage& stage, BlockStream& blocks, WorkPool& pool, ItemTableAhead& ahead);

// Reads per bulletin number, named from TriBBS's bulletin menu: "DAT5.pas",
// "-= Top Bulletins =-". A missing menu ends the run with exit code 1.
void runBulletinsReadPhase(PhaseContext& context);

// The rankings of the item data files as they stand, for the exports: each
// file is read without creating or changing anything (a missing file gives
// no entries) and each ranking runs from the largest first, by rankingOf().

// "DAT2.pas" by count.
std::vector<ItemRecord> downloadsRanking(Stage& stage);

// "DAT3.pas" by count and by minutes. The minutes ranking is the order the
// run saved; the count ranking is made from it (doors of equal counts may
// stand in another order than the run's section showed them).
struct DoorRankings {
  std::vector<ItemRecord> byCount;
  std::vector<ItemRecord> byMinutes;
};
DoorRankings doorRankings(Stage& stage);

// "DAT4.pas" by count.
std::vector<ItemRecord> conferencesRanking(Stage& stage);

// A bulletin and its reads: its number (1 to 99) and its entry of "DAT5.pas".
struct RankedBulletin {
  int number;
  ItemRecord entry;
};

// The bulletins of "DAT5.pas" whose count is above 0, ranked from the file's
// order by number as the section ranks them.
std::vector<RankedBulletin> bulletinsReadRanking(Stage& stage);

// Each reads its phase's data file ("DAT2.pas" to "DAT5.pas") as the phase
// will, changing nothing: a missing file passes, a damaged one stops the
// run naming the file and line.
void checkDownloadsData(Stage& stage);
void checkDoorsData(Stage& stage);
void checkConferencesData(Stage& stage);
void checkBulletinsReadData(Stage& stage);

// Appends the trailer "End of Bulletin" to both files of the main bulletin.
void runCleanUp(PhaseContext& context);

// The message of a missing bulletin menu, naming it and configuration line
// 5 (`tribbsDirectory`).
std::string missingMenuMessage(const std::string& menuPath, const std::string& tribbsDirectory);

// Ends the run for a missing bulletin menu: the console line "BULLETIN.MNU
// not found!!!!", then exit code 1 with `message`.
[[noreturn]] void endRunForMissingMenu(PhaseContext& context, const std::string& message);

}  // namespace quorvale
