// Doors: one entry per door with times opened and minutes of use, ranked
// twice. The minutes ranking starts from the order the count ranking left,
// so doors with equal minutes follow the count ranking. "DAT3.pas" is
// written after each ranking for its section to read back, and last in its
// resting form, by minutes.
#include "callerlog/general_stats.h"
#include "common/console.h"
#include "common/text.h"
#include "items/item_phase.h"
#include "items/item_phases.h"

namespace quorvale {

namespace {

const ItemPhase kDoors = {
    "Doors Related Statistics",
    "DAT3.pas",
    "Door Data file not found...  Creating new data",
    "Tem3.pas",
    41,
    false,
    true,
};

// The form the sections read back.
const DataFileForm kDoorsRanking = {
    {"                Door Name       Count    Min Used",
     "                ---------------------------------"},
    41,
    "",
    12,
    12,
};

// The form kept between runs.
const DataFileForm kDoorsResting = {
    {"                Door Name        Count    Min Used",
     "              ------------------------------------"},
    41,
    " ",
    12,
    12,
};

// CYAN, the name field in 43, 4 blanks, YELLOW, the time of use, the
// percentage cell of the minutes.
void putUsageTimeLine(BulletinText& out, const ItemRecord& entry, Count base) {
  putColour(out, Colour::Cyan);
  put(out, rightAligned(entry.nameField, 43));
  putBlanks(out, 4);
  putColour(out, Colour::Yellow);
  put(out, timeOfUse(entry.minutes));
  putPercentCell(out, entry.minutes, base);
}

const RankedSection kTopDoorsOpened = {
    "Searching Top Door(s) used by Opened Times",
    17,
    31,
    "-= Top Doors Opened =-",
    RankKey::Count,
    kDoorsUsed,
    30,
    1,
    putCountShareLine,
    &kDoorsRanking,
};

const RankedSection kTopDoorsByUsage = {
    "Searching Top Door(s) used by Duration of Useage",
    18,
    28,
    "-= Top Doors by Usage Time =-",
    RankKey::Minutes,
    kDoorMinutesTotal,
    30,
    1,
    putUsageTimeLine,
    &kDoorsRanking,
};

}  // namespace

std::string timeOfUse(Count minutes) {
  Count hours = minutes / 60;
  Count rest = minutes % 60;
  std::string out = hours < 10 ? "0" : "";
  out += decimal(hours);
  out += ':';
  if (rest < 10) out += '0';
  out += decimal(rest);
  return out;
}

void runDoorsPhase() {
  announcePhase(kDoors.heading);
  GeneralStats stats = readSavedStats();
  Count doorsUsed = counter(stats, kTopDoorsOpened.percentCounter);
  Count doorMinutes = counter(stats, kTopDoorsByUsage.percentCounter);
  SectionFiles files = readSectionFiles(kTopDoorsOpened.stemLine);
  ItemTable table = loadAndMerge(kDoors);

  rankItems(table, RankKey::Count);
  publishRanking(kDoors, kTopDoorsOpened, table, doorsUsed, files);

  files = readSectionFiles(kTopDoorsByUsage.stemLine);
  console::writeLine(kTopDoorsByUsage.searchMessage);
  rankItems(table, RankKey::Minutes);
  saveRanking(kDoors, kDoorsRanking, table);
  writeItemSection(kTopDoorsByUsage, readBackRanking(kDoors, kTopDoorsByUsage), doorMinutes, files);

  saveRanking(kDoors, kDoorsResting, table);
}

}  // namespace quorvale
