// Downloads: one entry per downloaded file name, ranked by times
// downloaded; the section shows the first 60, three to a line.
#include "board/item_lines.h"
#include "bulletin/bulletin_writer.h"
#include "fs/phase_context.h"
#include "items/item_phase.h"
#include "items/item_phases.h"

namespace quorvale {

namespace {

// One cell: 6 blanks, CYAN, the name field, RED, the count in 6.
void putDownloadCell(BulletinText& out, const ItemRecord& entry, Count) {
  putBlanks(out, 6);
  putColour(out, Colour::Cyan);
  putName(out, entry.nameField);
  putColour(out, Colour::Red);
  putNumber(out, entry.count, 6);
}

const RankedSection kTopDownloads[] = {{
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
}};

}  // namespace

constinit const ItemPhase kDownloadsPhase = {
    .heading = "Downloads Related Statistics",
    .missingMessage = "Download Data file not found...  Creating new data",
    .lines = &kDownloadLines,
    .sections = kTopDownloads,
    .run = runOneRanking,
    .check = checkItemDataFile,
};

}  // namespace quorvale
