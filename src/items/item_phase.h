// The item phases: running totals per downloaded file, door, message
// conference and bulletin, kept in the item data files "DAT2.pas" to
// "DAT5.pas", ranked and published as sections of the main bulletin and of
// the list bulletins.
//
// Every item phase follows one pattern: load the data file, merge this run's
// extract file, rank with the exchange sort, save the ranking, and write the
// section from the saved file. The lines of the files and their reading and
// writing are those of board/item_lines.h. The pattern lives here, parameterised by an
// ItemPhase and a RankedSection; each phase's own file holds its parameters
// and what it does differently.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "board/general_stats.h"
#include "board/item_lines.h"
#include "board/run_files.h"
#include "bulletin/bulletin_writer.h"
#include "common/count.h"
#include "common/first_touches.h"
#include "fs/block_stream.h"
#include "fs/phase_context.h"
#include "fs/text_reader.h"

namespace quorvale {

enum class RankKey { kCount, kMinutes };

// Writes one entry of a section body (without the line break).
using EntryWriter = void (*)(BulletinText& out, const ItemRecord& entry, Count base);

// One ranking and the section that publishes it.
struct RankedSection {
  const char* searchMessage;  // console line before the section
  int stemLine;               // configuration line naming the list bulletin
  std::size_t titleBlanks;
  const char* title;
  RankKey key;
  int percentCounter;        // general counter of the share base; 0: none
  std::size_t limit;         // most entries shown; 0: every entry
  std::size_t cellsPerLine;  // entries written on one line
  EntryWriter putEntry;
  const DataFileForm* form;  // form of the data file the section reads back
};

// The entries a merge of item lines touched, with their count and minutes
// before (common/first_touches.h).
using ItemTouches = FirstTouches<std::array<Count, 2>>;

// A phase's table loaded and merged beside the analysis.
struct ItemTableAhead {
  ItemTable table;
  bool dataFileMissing = false;  // the phase's data file was not there
  ItemTouches touches;           // what the merge touched
};

// One item phase: its parameters, its sections and what it does with them.
struct ItemPhase {
  const char* heading;         // console heading
  const char* missingMessage;  // console line when the data file is missing
  const ItemLines* lines;      // the layout of its extract and data file, and their names
  std::span<const RankedSection> sections = {};  // in the order written
  // Loads, merges this run's extract (or takes `ahead`), ranks, saves and
  // writes its sections; with `night`, the table of the extract alone goes
  // there (touchedDifference()).
  void (*run)(PhaseContext& context, const ItemPhase& phase, std::optional<ItemTableAhead> ahead,
              std::optional<ItemTable>* night) = nullptr;
  // Reads its data file as `run` will, changing nothing: a missing file
  // passes, a damaged one stops the run naming the file and line.
  void (*check)(PhaseContext& context, const ItemPhase& phase) = nullptr;
};

// Reads the phase's data file as `context`'s stage shows it, at most
// `limit` entries (0: all). A missing file gives nothing (kIfAny,
// kChecked), stops the run (kOrFail: the ranking a section reads back), or
// is reported by the phase's console line, created empty and gives an
// empty table (kOrCreate). One that is there but cannot be read, or is
// damaged, stops the run naming the file and line; kChecked keeps nothing.
std::optional<ItemTable> readItemTable(PhaseContext& context, const ItemPhase& phase, DataRead mode,
                                       std::size_t limit = 0);

// True when the entries run from the largest key down (equal keys in any
// order), as a data file holds the ranking that a run saved.
bool holdsRanking(const ItemTable& table, RankKey key);

// The entries ranked by `key`, largest first. A table that holds its
// ranking (a data file as a run saved it, in the order its section showed)
// is kept as it stands; one in any other order is ranked with rankItems()
// and read from its last entry back, as a phase does.
std::vector<ItemRecord> rankingOf(ItemTable table, RankKey key);

// The ranking by `key` of the phase's data file as it stands (a missing
// file gives none), for the exports: ranked by rankingOf().
std::vector<ItemRecord> itemRanking(PhaseContext& context, const ItemPhase& phase, RankKey key);

// readItemTable() with kChecked: the `check` of a phase whose data file
// holds a ranking.
void checkItemDataFile(PhaseContext& context, const ItemPhase& phase);

// Adds the lines of the phase's extract file to the table: 1 (and the
// line's minutes) to every entry whose name field equals the line's name,
// or a new entry at the end when none does. With `touches`, the entries the
// lines reach are noted there.
void mergeExtract(const ItemPhase& phase, TextReader& extract, ItemTable& table,
                  ItemTouches* touches = nullptr);

// The table of the merged lines alone, from the table after the merge and
// what the merge touched: each item the lines name, in the order of its
// first line, with its uses (and minutes); nothing when the merge met a
// name held twice (then merge the lines into an empty table).
std::optional<ItemTable> touchedDifference(const ItemTable& after, const ItemTouches& touches);

// Starts reading the phase's data file as `stage` shows it into `ahead`,
// creating nothing (a missing file gives an empty table), and merging into
// it the lines of its extract put into `blocks` as the analysis writes
// them, on the stream's line of `pool`. The table is complete when
// finishBlocks(blocks) is true; otherwise the phase must load and merge on
// its own, so that it meets a failure where it would: the file cannot be
// read, a sum leaves 32 bits, a block holds a Ctrl-Z. `stage` must outlive
// the merge.
void startItemMerge(Stage& stage, const ItemPhase& phase, BlockStream& blocks, WorkPool& pool,
                    ItemTableAhead& ahead);

// Loads the phase's table and merges its extract file into it; with
// `ahead`, its table, after the console line and the new file of a missing
// data file. With `night`, the table of the extract alone goes there
// (touchedDifference()).
ItemTable loadAndMerge(PhaseContext& context, const ItemPhase& phase,
                       std::optional<ItemTableAhead> ahead = std::nullopt,
                       std::optional<ItemTable>* night = nullptr);

// Ranks the table by its key with the exchange sort (ascending; the ranking
// is read from the last entry back).
void rankItems(ItemTable& table, RankKey key);

// Replaces the phase's data file by the table in `form`, entries n .. 1.
void saveRanking(Stage& stage, const ItemPhase& phase, const DataFileForm& form,
                 const ItemTable& table);

// The configuration lines a section is written by: the main bulletin's
// files (lines 3 and 4) and the stem of the list bulletin.
struct SectionFiles {
  std::string ansiLine;
  std::string asciiLine;
  std::string stem;
};

// Reads configuration lines 3, 4 and `stemLine`.
SectionFiles readSectionFiles(Stage& stage, int stemLine);

// The bytes of a section for one bulletin file: first line, title, an
// empty line, the entries (`cellsPerLine` to a line), two line breaks.
void putItemSection(BulletinText& out, const RankedSection& section,
                    const std::vector<ItemRecord>& shown, Count base);

// Writes the section to the main bulletin and, when the stem is not empty,
// to its list bulletin pair.
void writeItemSection(PhaseContext& context, const RankedSection& section,
                      const std::vector<ItemRecord>& shown, Count base, const SectionFiles& files);

// Saves the ranking just made in the section's form, announces the search
// and writes the section from the saved file.
void publishRanking(PhaseContext& context, const ItemPhase& phase, const RankedSection& section,
                    const ItemTable& table, Count base, const SectionFiles& files);

// The phase pattern for a phase with one ranking, its first section:
// heading, share base, load, merge (or what `ahead` holds), rank, save,
// section.
void runOneRanking(PhaseContext& context, const ItemPhase& phase,
                   std::optional<ItemTableAhead> ahead, std::optional<ItemTable>* night);

// Runs the item phase (its `run`).
void runItemPhase(PhaseContext& context, const ItemPhase& phase,
                  std::optional<ItemTableAhead> ahead = std::nullopt,
                  std::optional<ItemTable>* night = nullptr);

// The entry line of the ranked lists with shares: CYAN, the name field in 43
// columns, RED, the count in 12, the percentage cell of the count.
void putCountShareLine(BulletinText& out, const ItemRecord& entry, Count base);

}  // namespace quorvale
