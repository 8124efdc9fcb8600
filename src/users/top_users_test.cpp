/*
 * Checks the ranking text against lines built by hand, first for tables made in memory, then for
 * the files built from a saved "DAT1.pas" in a temporary directory. The small helpers lay out
 * names and counts column by column, so the expected text does not depend on the formatter under
 * test. The order of users in a table matters throughout, since it decides how equal counts are
 * listed.
 */
#include "users/top_users.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/console.h"
#include "fs/phase_context.h"
#include "program_fixture.h"

namespace quorvale {
namespace {

// These tests change files in place, as a tool outside a run would.
Stage stage = Stage::inPlace();
WorkPool onCaller(1);  // one job: everything on the calling thread
PhaseContext context{stage, onCaller};

using testing::dosLines;
using testing::ScopedCurrentDirectory;
using testing::TempDir;

// Right-aligns a name in 31 columns. The name must not be longer: the unsigned subtraction would
// wrap and the string constructor would throw.
std::string field(const std::string& name) {
  return std::string(31 - name.size(), ' ') + name;
}

// A work-file entry line built by hand: name field, a blank, count in 15.
std::string entry(const std::string& name, int count) {
  std::string n = std::to_string(count);
  return field(name) + " " + std::string(15 - n.size(), ' ') + n;
}

// Keeps the given order, which stands for the data-file order. A list that took the calls instead
// of the uploads would show 7 for everyone.
UserTable usersWithUploads(const std::vector<std::pair<std::string, Count>>& users) {
  UserTable table;
  for (const auto& [name, uploads] : users) {
    UserRecord record{field(name), {}};
    record.counts[countIndex(UserCount::kUploads)] = uploads;
    record.counts[countIndex(UserCount::kCalls)] = 7;
    table.push_back(record);
  }
  return table;
}

const std::string kUploadsHeader = std::string(22, ' ') + "User Name         Uploads\r\n" +
                                   std::string(22, ' ') + std::string(25, '-') + "\r\n";

// In the second case the exchange sort swaps B with D, leaving A D C B, which read from the back
// gives B C D A. A stable sort would leave A D B C and list C before B, so this case tells the two
// apart.
TEST(TopUsers, TiesFollowTheExchangeSort) {
  struct Case {
    std::vector<std::pair<std::string, Count>> users;  // in data-file order
    std::vector<std::string> listed;
  };
  const std::vector<Case> cases = {
      {{{"A", 5}, {"B", 9}, {"C", 5}}, {entry("B", 9), entry("C", 5), entry("A", 5)}},
      {{{"A", 0}, {"B", 1}, {"C", 1}, {"D", 0}},
       {entry("B", 1), entry("C", 1), entry("D", 0), entry("A", 0)}},
      // Equal keys are never exchanged: the reverse of the data-file order.
      {{{"A", 3}, {"B", 3}, {"C", 3}}, {entry("C", 3), entry("B", 3), entry("A", 3)}},
      {{{"ONLY", 0}}, {entry("ONLY", 0)}},
  };
  for (const Case& c : cases) {
    std::string text = formatTopUserList(usersWithUploads(c.users), UserCount::kUploads);
    EXPECT_EQ(text, kUploadsHeader + dosLines(c.listed));
  }
  EXPECT_EQ(entry("B", 9).size(), 47u);
}

// An empty table still yields both header lines. The rule length is a value of its own, not the
// width of the text above it: the "Times Called" line has 29 columns after the indent and 37
// hyphens below.
TEST(TopUsers, HeaderAndRuleOfEveryList) {
  const std::string indent(22, ' ');
  const std::vector<std::pair<std::string, std::size_t>> expected = {
      {"User Name         Uploads", 25},
      {"User Name       Downloads", 25},
      {"User Name       Used Door", 25},
      {"User Name        Messages", 25},
      {"User Name        Pages", 22},
      {"User Name        Bulletin User(s)", 33},
      {"User Name        Quesetionnaire Users", 37},
      {"User Name        Times Called", 37},
      {"User Name        Online Minutes", 31},
      {"User Name               Hangups", 31},
  };
  for (std::size_t k = 0; k < kUserCounts; ++k) {
    EXPECT_EQ(formatTopUserList({}, static_cast<UserCount>(k)),
              indent + expected[k].first + "\r\n" + indent + std::string(expected[k].second, '-') +
                  "\r\n");
  }
}

// Every ranking starts from the saved order of "DAT1.pas": the downloads,
// all equal, come out in the reverse of the file order even though the
// uploads ranking before them reordered the users.
TEST(TopUsers, EveryRankingReloadsTheSavedOrder) {
  TempDir dir;
  ScopedCurrentDirectory cd(dir.path());
  UserTable table = usersWithUploads({{"A", 5}, {"B", 9}, {"C", 5}});
  // With equal downloads the result shows the starting order. Going on from the uploads order A C
  // B would list B C A; starting again from A B C lists C B A.
  for (UserRecord& r : table) r.counts[countIndex(UserCount::kDownloads)] = 2;
  saveUserData(context, table);

  std::string console;
  console::captureInto(&console);
  buildTopUserLists(context);
  console::captureInto(nullptr);

  EXPECT_EQ(dir.read("Up30.pas"),
            kUploadsHeader + dosLines({entry("B", 9), entry("C", 5), entry("A", 5)}));
  EXPECT_EQ(dir.read("Down30.pas"), std::string(22, ' ') + "User Name       Downloads\r\n" +
                                        std::string(22, ' ') + std::string(25, '-') + "\r\n" +
                                        dosLines({entry("C", 2), entry("B", 2), entry("A", 2)}));
  EXPECT_EQ(console,
            "Searching Top Users - Uploaders\nSearching Top Users - Downloaders\n"
            "Searching Top Users - Doors\nSearching Top Users - Messages\n"
            "Searching Top Users - Pages\nSearching Top Users - Bulletins\n"
            "Searching Top Users - Questionnaires \nSearching Top Users - Calls\n"
            "Searching Top Users - Online Times\nSearching Top Users - Hangups\n");
  for (const TopUserList& list : topUserLists())
    EXPECT_TRUE(dir.exists(list.workFile)) << list.workFile;
}

}  // namespace
}  // namespace quorvale
