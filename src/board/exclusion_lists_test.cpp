// The exclusion lists: how each list's lines are matched, and the lists
// created when missing.
#include "board/exclusion_lists.h"

#include <gtest/gtest.h>

#include <string>

#include "fs/phase_context.h"
#include "program_fixture.h"

namespace quorvale {
namespace {

// These tests change files in place, as a tool outside a run would.
Stage stage = Stage::inPlace();

// Fills only the list that `which` points to and leaves the other four empty, so a true answer can
// come from no other list. Nothing here ties the matching rule to the list: each caller has to
// pass the rule the header gives for that list.
ExclusionLists listsFrom(ExclusionList ExclusionLists::*which, const std::string& bytes,
                         ListMatch match) {
  ExclusionLists lists;
  TextReader reader = TextReader::fromBytes(bytes);
  lists.*which = readExclusionList(reader, match);
  return lists;
}

TEST(ExclusionLists, MatchWholeLinesWithoutTrimmingOrFolding) {
  struct Case {
    const char* list;
    const char* item;
    bool hidden;
  };
  // An empty list holds no line and so does not match even the empty name, while a lone line end
  // makes one empty line that does. A line may end in "\n" alone, and the last one needs no line
  // end.
  const Case cases[] = {
      {"JOHN DOE\r\n", "JOHN DOE", true},
      {"John Doe\r\n", "JOHN DOE", false},
      {" JOHN DOE\r\n", "JOHN DOE", false},
      {"JOHN DOE \r\n", "JOHN DOE", false},
      {"JOHN DOE\r\n", "JOHN", false},
      {"ALICE\r\nJOHN DOE\r\nBOB\r\n", "JOHN DOE", true},
      {"ALICE\nJOHN DOE", "JOHN DOE", true},
      {"ALICE\r\n\x1aJOHN DOE\r\n", "JOHN DOE", false},
      {"", "", false},
      {"\r\n", "", true},
      {"JOHN\tDOE\r\n", "JOHN\tDOE", true},
  };
  for (const Case& c : cases) {
    ExclusionLists lists = listsFrom(&ExclusionLists::hiddenUsers, c.list, ListMatch::kWholeLine);
    EXPECT_EQ(isHiddenUser(lists, c.item), c.hidden) << c.list << " / " << c.item;
  }
  // A line of more than 255 characters is taken as its first 255, and items
  // of 255 characters and more are still compared with it.
  const std::string longLine(300, 'A');
  // The short line "B" comes first, to show that a cut line does not disturb its neighbours.
  ExclusionLists lists =
      listsFrom(&ExclusionLists::hiddenUsers, "B\r\n" + longLine + "\r\n", ListMatch::kWholeLine);
  EXPECT_TRUE(isHiddenUser(lists, longLine.substr(0, 255)));
  EXPECT_FALSE(isHiddenUser(lists, longLine.substr(0, 254)));
  // The item is never cut. Lengths 255 and 300 share the last slot of `lengths`, so only the
  // comparison with the line itself can tell this item from the stored 255 characters.
  EXPECT_FALSE(isHiddenUser(lists, longLine));
  EXPECT_TRUE(isHiddenUser(lists, "B"));
}

TEST(ExclusionLists, DownloadLinesAreUpperCasedButTheLoggedNameIsNot) {
  struct Case {
    const char* list;
    const char* fileName;
    bool excluded;
  };
  // Folding goes one way: the line "file.zip" is held as "FILE.ZIP", so a logged "file.zip" finds
  // nothing even when the list spells it the same. Byte \xe4 lies outside a to z and stays as it
  // is. The escape ends there only because the next letter, l or L, is no hex digit; a letter from
  // a to f would be taken into it.
  const Case cases[] = {
      {"file.zip\r\n", "FILE.ZIP", true},       {"FILE.ZIP\r\n", "FILE.ZIP", true},
      {"FILE.ZIP\r\n", "file.zip", false},      {"file.zip\r\n", "file.zip", false},
      {"f\xe4le.zip\r\n", "F\xe4LE.ZIP", true}, {" file.zip\r\n", "FILE.ZIP", false},
  };
  for (const Case& c : cases) {
    ExclusionLists lists =
        listsFrom(&ExclusionLists::downloads, c.list, ListMatch::kUpperCasedLine);
    EXPECT_EQ(isExcludedDownload(lists, c.fileName), c.excluded) << c.list << " / " << c.fileName;
  }
}

TEST(ExclusionLists, DoorAndConferenceListsCompareWholeLines) {
  ExclusionLists lists =
      listsFrom(&ExclusionLists::doors, "LORD\r\nTrade Wars\r\n", ListMatch::kWholeLine);
  TextReader conferences = TextReader::fromBytes("Main Board\r\n");
  // Added to the same object as the doors, so that the checks below can show the two lists are
  // kept apart: "Main Board" is a conference here and not a door.
  lists.conferences = readExclusionList(conferences, ListMatch::kWholeLine);
  EXPECT_TRUE(isExcludedDoor(lists, "Trade Wars"));
  EXPECT_FALSE(isExcludedDoor(lists, "lord"));
  EXPECT_FALSE(isExcludedDoor(lists, "Main Board"));
  EXPECT_TRUE(isExcludedConference(lists, "Main Board"));
  EXPECT_FALSE(isExcludedConference(lists, "Main Board."));
}

TEST(ExclusionLists, BulletinLinesAreReadAsNumbers) {
  // Only the first word of a line counts, after any blanks or tabs: "20 21" gives 20 and never 21,
  // and "+15" gives 15. In "12x" the word as a whole is no integer, so the line is skipped and
  // does not give 12.
  const std::string list = "3\r\n  7\r\n\r\n   \r\n12x\r\nabc\r\n+15\r\n20 21\r\n-4\r\n\t9\r\n";
  ExclusionLists lists = listsFrom(&ExclusionLists::bulletins, list, ListMatch::kNumber);
  struct Case {
    Count number;
    bool excluded;
  };
  // The 0 case shows that blank lines and unreadable words are left out and not held as zero.
  const Case cases[] = {{3, true},   {7, true},  {12, false}, {15, true}, {20, true},
                        {21, false}, {-4, true}, {9, true},   {0, false}, {1, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(isExcludedBulletin(lists, c.number), c.excluded) << c.number;
  }
}

TEST(ExclusionLists, MissingListsAreCreatedEmptyAndExistingOnesKept) {
  testing::TempDir dir;
  // The lists are looked up by bare name, so the current directory has to be the temporary one
  // before they are loaded. Locals are destroyed in reverse order, so `here` ends before `dir`
  // does.
  testing::ScopedCurrentDirectory here(dir.path());
  // Spelled in capitals on purpose: the list must be found under another case, keep its bytes, and
  // not gain a second file spelled "Quorvale.D1".
  dir.write("QUORVALE.D1", "SYSOP\r\n");
  ExclusionLists lists = loadExclusionLists(stage);
  EXPECT_TRUE(isHiddenUser(lists, "SYSOP"));
  EXPECT_EQ(dir.read("QUORVALE.D1"), "SYSOP\r\n");
  EXPECT_FALSE(dir.exists("Quorvale.D1"));
  for (const char* name : {"Quorvale.D2", "Quorvale.D3", "Quorvale.D4", "Quorvale.D5"}) {
    EXPECT_TRUE(dir.exists(name)) << name;
    EXPECT_EQ(dir.read(name), "") << name;
  }
}

}  // namespace
}  // namespace quorvale
