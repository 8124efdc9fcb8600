// Doors: one entry per door with times opened and minutes of use, ranked
// twice. The minutes ranking starts from the order the count ranking left,
// so doors with equal minutes follow the count ranking. "DAT3.pas" is
// written after each ranking for its section to read back, and last in its
// resting form, by minutes.
#include <utility>

#include "board/general_stats.h"
#include "board/item_lines.h"
#include "common/console.h"
#include "common/text.h"
#include "fs/phase_context.h"
#include "items/item_phase.h"
#include "items/item_phases.h"

namespace quorvale {

namespace {

// CYAN, the name field in 43, 4 blanks, YELLOW, the time of use, the
// percentage cell of the minutes.
void putUsageTimeLine(BulletinText& out, const ItemRecord& entry, Count base) {
  putColour(out, Colour::Cyan);
  putName(out, rightAligned(entry.nameField, 43));
  putBlanks(out, 4);
  putColour(out, Colour::Yellow);
  put(out, hoursAndMinutes(entry.minutes));
  putPercentCell(out, entry.minutes, base);
}

// Opened times, then duration of use.
const RankedSection kDoorSections[] = {
    {
        .searchMessage = "Searching Top Door(s) used by Opened Times",
        .stemLine = 17,
        .titleBlanks = 31,
        .title = "-= Top Doors Opened =-",
        .key = RankKey::kCount,
        .percentCounter = kDoorsUsed,
        .limit = 30,
        .cellsPerLine = 1,
        .putEntry = putCountShareLine,
        .form = &kDoorsRankingData,
    },
    {
        .searchMessage = "Searching Top Door(s) used by Duration of Useage",
        .stemLine = 18,
        .titleBlanks = 28,
        .title = "-= Top Doors by Usage Time =-",
        .key = RankKey::kMinutes,
        .percentCounter = kDoorMinutesTotal,
        .limit = 30,
        .cellsPerLine = 1,
        .putEntry = putUsageTimeLine,
        .form = &kDoorsRankingData,
    }};

const RankedSection& kTopDoorsOpened = kDoorSections[0];
const RankedSection& kTopDoorsByUsage = kDoorSections[1];

void runDoorsPhase(PhaseContext& context, const ItemPhase& doors,
                   std::optional<ItemTableAhead> ahead, std::optional<ItemTable>* night) {
  Stage& stage = context.stage;
  announcePhase(context, doors.heading);
  GeneralStats stats = readStats(context, DataRead::kOrFail);
  Count doorsUsed = counter(stats, kTopDoorsOpened.percentCounter);
  Count doorMinutes = counter(stats, kTopDoorsByUsage.percentCounter);
  SectionFiles files = readSectionFiles(stage, kTopDoorsOpened.stemLine);
  ItemTable table = loadAndMerge(context, doors, std::move(ahead), night);

  rankItems(table, RankKey::kCount);
  publishRanking(context, doors, kTopDoorsOpened, table, doorsUsed, files);

  files = readSectionFiles(stage, kTopDoorsByUsage.stemLine);
  console::writeLine(kTopDoorsByUsage.searchMessage, context.console);
  rankItems(table, RankKey::kMinutes);
  saveRanking(stage, doors, kDoorsRankingData, table);
  writeItemSection(context, kTopDoorsByUsage,
                   *readItemTable(context, doors, DataRead::kOrFail, kTopDoorsByUsage.limit),
                   doorMinutes, files);

  saveRanking(stage, doors, kDoorsRestingData, table);
}

}  // namespace

constinit const ItemPhase kDoorsPhase = {
    .heading = "Doors Related Statistics",
    .missingMessage = "Door Data file not found...  Creating new data",
    .lines = &kDoorLines,
    .sections = kDoorSections,
    .run = runDoorsPhase,
    .check = checkItemDataFile,
};

}  // namespace quorvale
