// Downloads: one entry per downloaded file name, ranked by times
// downloaded; the section shows the first 60, three to a line.
#include <utility>

#include "board/item_lines.h"
#include "bulletin/bulletin_writer.h"
#include "fs/phase_context.h"
#include "items/item_phase.h"
#include "items/item_phases.h"

namespace quorvale {

namespace {

const ItemPhase kDownloads = {
    .heading = "Downloads Related Statistics",
    .missingMessage = "Download Data file not found...  Creating new data",
    .lines = &kDownloadLines,
};

// One cell: 6 blanks, CYAN, the name field, RED, the count in 6.
void putDownloadCell(BulletinText& out, const ItemRecord& entry, Count) {
  putBlanks(out, 6);
  putColour(out, Colour::Cyan);
  putName(out, entry.nameField);
  putColour(out, Colour::Red);
  putNumber(out, entry.count, 6);
}

const RankedSection kTopDownloads = {
    .searchMessage = "Searching Top Download(s)",
    .stemLine = 16,
    .titleBlanks = 29,
    .title = "-= Top Downloads! =-",
    .key = RankKey::kCount,
    .percentCounter = 0,
    .limit = 60,
    .cellsPerLine = 3,
    .putEntry = putDownloadCell,
    .form = &kDownloadsData,
};

}  // namespace

void runDownloadsPhase(PhaseContext& context) {
  runDownloadsPhase(context, std::nullopt);
}

void runDownloadsPhase(PhaseContext& context, std::optional<ItemTableAhead> ahead,
                       std::optional<ItemTable>* night) {
  runItemPhase(context, kDownloads, kTopDownloads, std::move(ahead), night);
}

void startDownloadMerge(Stage& stage, BlockStream& blocks, WorkPool& pool, ItemTableAhead& ahead) {
  startItemMerge(stage, kDownloads, blocks, pool, ahead);
}

std::vector<ItemRecord> downloadsRanking(Stage& stage) {
  return rankingOf(readItemTableIfAny(stage, kDownloads), RankKey::kCount);
}

void checkDownloadsData(Stage& stage) {
  checkItemDataFile(stage, kDownloads);
}

}  // namespace quorvale
