// Downloads: one entry per downloaded file name, ranked by times
// downloaded; the section shows the first 60, three to a line.
#include "bulletin/bulletin_writer.h"
#include "items/item_phase.h"
#include "items/item_phases.h"

namespace quorvale {

namespace {

const ItemPhase kDownloads = {
    "Downloads Related Statistics",
    "DAT2.pas",
    "Download Data file not found...  Creating new data",
    "Tem2.pas",
    12,
    true,
    false,
};

const DataFileForm kDownloadsFile = {
    {"   File Name|Count", "   ---------------"}, 0, " ", 0, 0,
};

// One cell: 6 blanks, CYAN, the name field, RED, the count in 6.
void putDownloadCell(BulletinText& out, const ItemRecord& entry, Count) {
  putBlanks(out, 6);
  putColour(out, Colour::Cyan);
  put(out, entry.nameField);
  putColour(out, Colour::Red);
  putNumber(out, entry.count, 6);
}

const RankedSection kTopDownloads = {
    "Searching Top Download(s)",
    16,
    29,
    "-= Top Downloads! =-",
    RankKey::Count,
    0,
    60,
    3,
    putDownloadCell,
    &kDownloadsFile,
};

}  // namespace

void runDownloadsPhase() {
  runItemPhase(kDownloads, kTopDownloads);
}

}  // namespace quorvale
