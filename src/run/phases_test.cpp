// The phase records as the driver, the board check and the housekeeping
// read them: each switch leaves out its own phase, the data files and the
// list bulletins are each named once, in their order.
#include "run/phases.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "board/run_files.h"

namespace quorvale {
namespace {

TEST(Phases, EachSwitchLeavesOutItsOwnPhase) {
  const std::pair<const char*, const char*> cases[] = {
      {"/E1", "user statistics"}, {"/E2", "downloads"},      {"/E3", "doors"},
      {"/E4", "conferences"},     {"/E5", "bulletins read"},
  };
  for (const auto& [argument, leftOutName] : cases) {
    RunSwitches switches = parseSwitches({argument});
    std::vector<std::string> left;
    for (const PhaseSpec& phase : runPhases()) {
      if (leftOutBy(phase, switches)) left.push_back(phase.name);
    }
    EXPECT_EQ(left, std::vector<std::string>{leftOutName}) << argument;
  }
  for (const PhaseSpec& phase : runPhases())
    EXPECT_FALSE(leftOutBy(phase, RunSwitches{})) << phase.name;
}

TEST(Phases, TheDataFilesAreThoseOfTheDataSetsInTheirOrder) {
  std::vector<std::string> names(std::begin(kDataFiles), std::end(kDataFiles));
  std::vector<std::string> ofPhases;
  for (const char* name : phaseDataFiles()) ofPhases.push_back(name);
  EXPECT_EQ(ofPhases, names);
}

// Lines 6 to 15 name the list bulletins of the user sections, 16 to 20
// those of the item sections, each once; each is left out with its phase.
TEST(Phases, TheListBulletinsAreLines6To20InOrder) {
  std::vector<int> lines;
  std::vector<std::string> titles;
  for (const PhaseSpec& phase : runPhases()) {
    if (phase.lists == nullptr) continue;
    EXPECT_NE(phase.excludedBy, nullptr) << phase.name;
    for (const ListLine& list : phase.lists(phase)) {
      lines.push_back(list.line);
      titles.push_back(list.title);
    }
  }
  std::vector<int> expected;
  for (int line = 6; line <= 20; ++line) expected.push_back(line);
  EXPECT_EQ(lines, expected);
  ASSERT_EQ(titles.size(), 15u);
  EXPECT_EQ(titles[0], "-= Top Uploader(s) =-");
  EXPECT_EQ(titles[10], "-= Top Downloads! =-");
  EXPECT_EQ(titles[12], "-= Top Doors by Usage Time =-");
  EXPECT_EQ(titles[14], "-= Top Bulletins =-");  // without the blanks that pad the section's
}

}  // namespace
}  // namespace quorvale
