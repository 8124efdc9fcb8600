// What the four item phases share: the section limits, the missing data
// file, and data lines that do not parse.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>

#include "common/failure.h"
#include "fs/phase_context.h"
#include "items/item_phases.h"
#include "items/item_test_board.h"

namespace quorvale::testing {
namespace {

// These tests change files in place, as a tool outside a run would.
Stage stage = Stage::inPlace();
// Globals in one source file are built in the order they are declared, so the stage and the pool
// exist before the context that is made from them.
WorkPool onCaller(1);  // one job: everything on the calling thread
PhaseContext context{stage, onCaller};

// Pads with zeros to three digits, so 7 gives "007". n must lie in 0 to 999: the padding is an
// unsigned subtraction, and the four digits of 1000 would wrap it to a huge length that
// std::string refuses with an exception.
std::string number(int n) {
  std::string text = std::to_string(n);
  return std::string(3 - text.size(), '0') + text;
}

// The name of item i ("I000", "I001", ...).
std::string label(int i) {
  std::string name = "I";
  name += number(i);
  return name;
}

std::string storedDownloads(int n) {
  std::string bytes = dosLines({"   File Name|Count", "   ---------------"});
  for (int i = 0; i < n; ++i)
    bytes += dosLines({aligned(label(i) + ".ZIP", 12) + " " + std::to_string(100 - i)});
  return bytes;
}

// Each door has one number as both its count and its minutes, so the ranking by times opened and
// the ranking by minutes agree with the stored order.
std::string storedDoors(int n) {
  std::string bytes =
      dosLines({spaces(16) + "Door Name" + spaces(8) + "Count" + spaces(4) + "Min Used",
                spaces(14) + std::string(36, '-')});
  for (int i = 0; i < n; ++i) {
    bytes += dosLines({aligned(label(i), 41) + " " + aligned(std::to_string(100 - i), 12) +
                       aligned(std::to_string(100 - i), 12)});
  }
  return bytes;
}

std::string storedConferences(int n) {
  std::string bytes = dosLines({spaces(20) + "Conf Name|Count", spaces(20) + std::string(15, '-')});
  for (int i = 0; i < n; ++i) {
    bytes += dosLines({aligned(label(i), 41) + " " + std::to_string(100 - i)});
  }
  return bytes;
}

std::size_t occurrences(const std::string& bytes, const std::string& text) {
  std::size_t n = 0;
  for (std::size_t at = bytes.find(text); at != std::string::npos; at = bytes.find(text, at + 1))
    ++n;
  return n;
}

struct LimitCase {
  const char* what;
  const ItemPhase* phase;
  const char* dataFile;
  std::string stored;
  std::size_t shown;  // names in the main bulletin, all sections of the phase
  const char* firstLeftOut;
};

// The board's extract files are empty, so the phases add no use to what is stored. With 65
// downloads, I000 to I059 appear and I060 to I064 do not. The doors fill two sections of 30, so 30
// names are counted 60 times.
TEST(ItemPhases, SectionsShowTheTopAndTheDataFileKeepsAll) {
  const LimitCase cases[] = {
      {"downloads", &kDownloadsPhase, "DAT2.pas", storedDownloads(65), 60, "I060.ZIP"},
      {"doors", &kDoorsPhase, "DAT3.pas", storedDoors(35), 2 * 30, "I030"},
      {"conferences", &kConferencesPhase, "DAT4.pas", storedConferences(35), 30, "I030"},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.what);
    ItemBoard board;
    board.write(c.dataFile, c.stored);
    runItemPhase(context, *c.phase);
    std::string section = board.appended("MAIN.BBS");
    // The labels made here are below 100 and so begin with "I0", which makes this a count of the
    // names shown.
    EXPECT_EQ(occurrences(section, "I0"), c.shown);
    EXPECT_EQ(occurrences(section, c.firstLeftOut), 0u);
    // Saved in ranking order, which is the stored order here.
    EXPECT_EQ(board.read(c.dataFile), c.stored);
  }
}

struct MissingCase {
  const ItemPhase* phase;
  const char* dataFile;
  std::string console;  // with the message for a missing data file
  std::string message;
  std::string created;  // the data file afterwards
};

// A missing and an empty data file must end as the same new file; they differ in the console
// message. For the bulletins that file has 99 lines with a blank name and a count of 0.
TEST(ItemPhases, MissingDataFileIsReportedAndCreated) {
  const MissingCase cases[] = {
      {&kDownloadsPhase, "DAT2.pas", "Downloads Related Statistics\n#Searching Top Download(s)\n",
       "Download Data file not found...  Creating new data\n",
       "   File Name|Count\r\n   ---------------\r\n"},
      {&kDoorsPhase, "DAT3.pas",
       "Doors Related Statistics\n#Searching Top Door(s) used by Opened Times\n"
       "Searching Top Door(s) used by Duration of Useage\n",
       "Door Data file not found...  Creating new data\n",
       spaces(16) + "Door Name" + spaces(8) + "Count" + spaces(4) + "Min Used\r\n" + spaces(14) +
           std::string(36, '-') + "\r\n"},
      {&kConferencesPhase, "DAT4.pas",
       "Conferences Related Statistics\n#Searching Top Confernece(s)\n",
       "Conference Data file not found...  Creating new data\n",
       spaces(20) + "Conf Name|Count\r\n" + spaces(20) + std::string(15, '-') + "\r\n"},
      {&kBulletinsReadPhase, "DAT5.pas",
       "Bulletins Related Statistics\n#Searching Top Bulletin(s) Read\n",
       "Bulletin Data file not found...  Creating new data\n",
       dosLines(std::vector<std::string>(99, spaces(41) + "    0"))},
  };
  for (const MissingCase& c : cases) {
    for (bool missing : {true, false}) {
      SCOPED_TRACE(std::string(c.dataFile) + (missing ? " missing" : " empty"));
      ItemBoard board;
      if (missing) board.remove(c.dataFile);
      runItemPhase(context, *c.phase);
      std::string expected = c.console;
      // Puts the message in place of the "#", or nothing for the empty file. Each console text
      // needs its "#": without one, find() gives npos and replace() throws.
      expected.replace(expected.find('#'), 1, missing ? c.message : "");
      EXPECT_EQ(board.console(), expected);
      EXPECT_EQ(board.read(c.dataFile), c.created);
    }
  }
}

struct DamagedCase {
  const ItemPhase* phase;
  const char* file;
  std::string bytes;
  std::string message;
};

TEST(ItemPhases, LineThatDoesNotParseStopsTheRunAndKeepsTheFile) {
  const std::string doorsHeader = storedDoors(0);
  const DamagedCase cases[] = {
      {&kDownloadsPhase, "DAT2.pas", storedDownloads(1) + "       A.ZIP 3x\r\n",
       "DAT2.pas: line 4: \"3x\" is not a number in the range of a count"},
      {&kDownloadsPhase, "DAT2.pas", storedDownloads(0) + "     A.ZIP\r\n" + "       B.ZIP 2\r\n",
       "DAT2.pas: line 3: a number is missing after the 12-character name field"},
      {&kDoorsPhase, "DAT3.pas",
       doorsHeader + aligned("Door", 41) + " " + aligned("4", 12) + "\r\n",
       "DAT3.pas: line 3: a number is missing after the 41-character name field"},
      {&kDoorsPhase, "Tem3.pas", aligned("Door", 41) + "      abc\r\n",
       "Tem3.pas: line 1: \"abc\" is not a number in the range of a count"},
      {&kConferencesPhase, "DAT4.pas",
       storedConferences(0) + aligned("Main", 41) + " 99999999999\r\n",
       "DAT4.pas: line 3: \"99999999999\" is not a number in the range of a count"},
      {&kBulletinsReadPhase, "DAT5.pas",
       dosLines({spaces(41) + "    1", aligned("News", 41) + "  two"}),
       "DAT5.pas: line 2: \"two\" is not a number in the range of a count"},
  };
  for (const DamagedCase& c : cases) {
    SCOPED_TRACE(c.message);
    ItemBoard board;
    board.write(c.file, c.bytes);
    // The case that damages "Tem3.pas" also needs a doors data file with entries to lose. When
    // "DAT3.pas" is itself the damaged file, its bytes are written again, since storedDoors(2)
    // would cover up the damage. The std::string makes the comparison one of text instead of
    // pointers.
    board.write("DAT3.pas", c.file == std::string("DAT3.pas") ? c.bytes : storedDoors(2));
    try {
      runItemPhase(context, *c.phase);
      ADD_FAILURE() << "the phase went on";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.exitCode, kFailureExitCode);
      EXPECT_EQ(std::string(failure.what()), c.message);
    }
    EXPECT_EQ(board.read(c.file), c.bytes);
    EXPECT_EQ(board.read("DAT3.pas"), c.file == std::string("DAT3.pas") ? c.bytes : storedDoors(2));
    // The failure must come before the phase appends its section, so the main bulletin still ends
    // with the earlier one.
    EXPECT_EQ(board.read("MAIN.BBS"), kEarlierSection);
  }
}

// A door that a hand-edited file holds twice: its entries receive a use
// latest entry first, so a sum that overflows is named from the latest
// entry (the user store's merge reaches the earliest first).
TEST(ItemPhases, ANameHeldTwiceReceivesAUseLatestEntryFirst) {
  // The limits sit in different fields so that the message shows which entry came first. A use
  // adds 1 to the count and its own minutes to the minutes. From the latest entry, 2147483647 and
  // 1 overflow the count; from the earliest, the count would become 2 and the minutes would fail
  // with 2147483647 and 5.
  ItemTable table = {{aligned("LORD", 41), 1, 2147483647}, {aligned("LORD", 41), 2147483647, 0}};
  ItemPhase doors{};
  doors.lines = &kDoorLines;
  TextReader extract = TextReader::fromBytes(aligned("LORD", 41) + "        5\r\n", "Tem3.pas");
  try {
    mergeExtract(doors, extract, table);
    ADD_FAILURE() << "the merge did not stop";
  } catch (const Failure& failure) {
    EXPECT_NE(std::string(failure.what()).find("the sum of 2147483647 and 1 "), std::string::npos)
        << failure.what();
  }
}

// The load and merge of an item phase beside the analysis, from its
// extract's lines in blocks, against the phase's own; and what either
// added, against the extract merged alone.
struct AheadCase {
  const char* what;
  const ItemLines* lines;
  std::optional<std::string> dataFile;  // nothing: missing
  std::string extract;
  bool mergedAhead;          // false: the merge beside the analysis gives nothing
  const char* failure = "";  // a part of the message of the phase's own failure
  bool heldTwice = false;    // a name the data file holds twice: no table of the night
};

// A phase's table with each entry on a line, or the failure that stopped
// it; the console lines and its data file afterwards.
struct Merged {
  std::string table;
  std::string night;  // what the merge added (touchedDifference()), or "(none)"
  std::string console;
  std::optional<std::string> dataFile;
  // Compares all four members, so a result with the right table but another console text or data
  // file still differs.
  bool operator==(const Merged&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Merged& merged) {
  return out << merged.table << "night: " << merged.night << "console: " << merged.console
             << "data file: " << merged.dataFile.value_or("(none)");
}

// The brackets keep the padding of the name field visible, so names that differ just in leading
// spaces give different texts.
std::string entriesText(const ItemTable& table) {
  std::string text;
  for (const ItemRecord& entry : table) {
    text += "[" + entry.nameField + "] " + std::to_string(entry.count) + " " +
            std::to_string(entry.minutes) + "\n";
  }
  return text;
}

// Loads and merges on its own when `linesPerBlock` is 0, else beside the
// analysis first (nullopt when that gave nothing).
std::optional<Merged> loadAndMergeCase(const AheadCase& c, std::size_t linesPerBlock) {
  const ItemPhase phase{"Heading", "Data file not found...  Creating new data", c.lines};
  const char* dataFile = dataFileOf(*c.lines);
  ItemBoard board;
  if (c.dataFile) {
    board.write(dataFile, *c.dataFile);
  } else {
    board.remove(dataFile);
  }
  board.write(extractFileOf(*c.lines), c.extract);
  std::optional<ItemTableAhead> ahead;
  if (linesPerBlock > 0) {
    ahead = mergedFromBlocks<ItemTableAhead>(
        c.extract, linesPerBlock,
        [&phase](Stage& files, BlockStream& blocks, WorkPool& pool, ItemTableAhead& table) {
          startItemMerge(files, phase, blocks, pool, table);
        });
    // The merge beside the analysis must leave no trace: no console line, no created data file and
    // no changed bytes. A missing file is reported and created later, by loadAndMerge().
    EXPECT_EQ(board.console(), "");
    EXPECT_EQ(board.exists(dataFile), c.dataFile.has_value());
    EXPECT_EQ(board.read(dataFile), c.dataFile.value_or(""));
    if (!ahead) return std::nullopt;
  }
  Merged merged;
  try {
    // Declared inside the try block: after a failure `merged.night` stays empty, which is
    // different from "(none)", the mark of a merge that gave no table of the night.
    std::optional<ItemTable> night;
    merged.table = entriesText(loadAndMerge(context, phase, std::move(ahead), &night));
    merged.night = night ? entriesText(*night) : "(none)";
  } catch (const Failure& failure) {
    merged.table = failure.what();
  }
  merged.console = board.console();
  if (board.exists(dataFile)) merged.dataFile = board.read(dataFile);
  return merged;
}

TEST(ItemPhases, MergingBesideTheAnalysisGivesThePhasesOwnTable) {
  std::string downloads;
  // The 40 uses go round five names, eight times each. Three of the names are in
  // storedDownloads(3) and two are new.
  for (int n = 0; n < 40; ++n) downloads += aligned(label(n % 5) + ".ZIP", 12) + "\r\n";
  const std::string longName = std::string(300, 'L') + ".ZIP\r\n";
  auto door = [](const std::string& name, int minutes) {
    return aligned(name, 41) + aligned(std::to_string(minutes), 9) + "\r\n";
  };
  auto conference = [](const std::string& name) { return aligned(name, 41) + "\r\n"; };
  const std::string doorsHeader = storedDoors(0);
  // Uses of 5 and 10 minutes must reach both entries: 1 and 2 become 3 and 17, and 30 and 40
  // become 32 and 55.
  const std::string lordTwice = doorsHeader + aligned("LORD", 41) + " " + aligned("1", 12) +
                                aligned("2", 12) + "\r\n" + aligned("LORD", 41) + " " +
                                aligned("30", 12) + aligned("40", 12) + "\r\n";
  // Adding 3 minutes gives 2147483643, which still fits; the next 5 would pass 2147483647, so the
  // failure names those two numbers.
  const std::string lordNearTheTop = doorsHeader + aligned("LORD", 41) + " " + aligned("1", 12) +
                                     aligned("2147483640", 12) + "\r\n";
  const AheadCase cases[] = {
      {"names met before and new ones, again and again", &kDownloadLines, storedDownloads(3),
       downloads, true},
      {"names of 255 characters and more, cut as a file's lines are", &kDownloadLines,
       storedDownloads(1), longName + aligned(label(0) + ".ZIP", 12) + "\r\n" + longName, true},
      {"a door held twice: both entries receive every use and its minutes", &kDoorLines, lordTwice,
       door("LORD", 5) + door("NEW DOOR", 7) + door("LORD", 10) + door("NEW DOOR", 1), true, "",
       true},
      {"a missing data file: reported and created after the merge", &kConferenceLines, std::nullopt,
       conference("Main") + conference("Local") + conference("Main") + aligned("Main", 41) +
           std::string(250, ' ') + "words\r\n",
       true},
      {"a count that would leave 32 bits", &kDownloadLines,
       dosLines({"x", "x", "    I000.ZIP 2147483647"}),
       dosLines({aligned(label(1) + ".ZIP", 12), aligned(label(0) + ".ZIP", 12),
                 aligned(label(1) + ".ZIP", 12), aligned(label(2) + ".ZIP", 12)}),
       false, "DAT2.pas: count out of range (the sum of 2147483647 and 1 "},
      {"minutes that would leave 32 bits", &kDoorLines, lordNearTheTop,
       door("LORD", 3) + door("LORD", 5) + door("LORD", 1) + door("LORD", 1), false,
       "DAT3.pas: count out of range (the sum of 2147483643 and 5 "},
      {"a damaged data file", &kConferenceLines,
       storedConferences(0) + aligned("Main", 41) + " 99999999999\r\n",
       conference("Main") + conference("Main") + conference("Main"), false,
       "DAT4.pas: line 3: \"99999999999\" is not a number"},
      {"a Ctrl-Z in the extract, which ends it", &kDownloadLines, storedDownloads(1),
       "A.ZIP\r\nB\x1a.ZIP\r\nC.ZIP\r\n", false},
  };
  for (const AheadCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<Merged> own = loadAndMergeCase(c, 0);
    ASSERT_TRUE(own.has_value());
    // An empty `failure` is found in any text, so this checks the cases that name a failure and
    // lets the others through.
    EXPECT_NE(own->table.find(c.failure), std::string::npos) << own->table;
    // What the merge added is the extract merged alone, the history's night.
    if (*c.failure == '\0') {
      ItemTable alone;
      TextReader extract = TextReader::fromBytes(c.extract, extractFileOf(*c.lines));
      mergeExtract(ItemPhase{"", "", c.lines}, extract, alone);
      EXPECT_EQ(own->night, c.heldTwice ? "(none)" : entriesText(alone));
    }
    // With 1, each line is a block of its own; with 25, the 40 downloads are split into 25 and 15,
    // while the other extracts fit in one block.
    for (std::size_t linesPerBlock : {1, 25}) {
      std::optional<Merged> ahead = loadAndMergeCase(c, linesPerBlock);
      EXPECT_EQ(ahead.has_value(), c.mergedAhead) << linesPerBlock << " lines per block";
      if (ahead) {
        EXPECT_EQ(*ahead, *own) << linesPerBlock << " lines per block";
      }
    }
  }
}

}  // namespace
}  // namespace quorvale::testing
