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

const ItemPhase kDoors = {
    .heading = "Doors Related Statistics",
    .missingMessage = "Door Data file not found...  Creating new data",
    .lines = &kDoorLines,
};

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

const RankedSection kTopDoorsOpened = {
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
};

const RankedSection kTopDoorsByUsage = {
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
};

}  // namespace

void runDoorsPhase(PhaseContext& context) {
  runDoorsPhase(context, std::nullopt);
}

void runDoorsPhase(PhaseContext& context, std::optional<ItemTableAhead> ahead,
                   std::optional<ItemTable>* night) {
  Stage& stage = context.stage;
  announcePhase(context, kDoors.heading);
  GeneralStats stats = readSavedStats(stage);
  Count doorsUsed = counter(stats, kTopDoorsOpened.percentCounter);
  Count doorMinutes = counter(stats, kTopDoorsByUsage.percentCounter);
  SectionFiles files = readSectionFiles(stage, kTopDoorsOpened.stemLine);
  ItemTable table = loadAndMerge(context, kDoors, std::move(ahead), night);

  rankItems(table, RankKey::kCount);
  publishRanking(context, kDoors, kTopDoorsOpened, table, doorsUsed, files);

  files = readSectionFiles(stage, kTopDoorsByUsage.stemLine);
  console::writeLine(kTopDoorsByUsage.searchMessage, context.console);
  rankItems(table, RankKey::kMinutes);
  saveRanking(stage, kDoors, kDoorsRankingData, table);
  writeItemSection(context, kTopDoorsByUsage, readBackRanking(stage, kDoors, kTopDoorsByUsage),
                   doorMinutes, files);

  saveRanking(stage, kDoors, kDoorsRestingData, table);
}

void startDoorMerge(Stage& stage, BlockStream& blocks, WorkPool& pool, ItemTableAhead& ahead) {
  startItemMerge(stage, kDoors, blocks, pool, ahead);
}

DoorRankings doorRankings(Stage& stage) {
  ItemTable table = readItemTableIfAny(stage, kDoors);
  DoorRankings rankings;
  rankings.byCount = rankingOf(table, RankKey::kCount);
  rankings.byMinutes = rankingOf(std::move(table), RankKey::kMinutes);
  return rankings;
}

void checkDoorsData(Stage& stage) {
  checkItemDataFile(stage, kDoors);
}

}  // namespace quorvale
