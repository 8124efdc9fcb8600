#include "run/merges_ahead.h"

#include <gtest/gtest.h>

#include "program_fixture.h"

namespace quorvale {
namespace {

using testing::ScopedCurrentDirectory;
using testing::TempDir;

// Whatever the switches leave out, a merge is started (its stream tapped
// by the analysis) for each of the user, download, door and conference
// phases that runs, and for none that is left out.
TEST(MergesAhead, StartedForThePhasesThatRunOnly) {
  for (int excluded = 0; excluded < 16; ++excluded) {
    RunSwitches switches;
    switches.excludeUsers = (excluded & 1) != 0;
    switches.excludeDownloads = (excluded & 2) != 0;
    switches.excludeDoors = (excluded & 4) != 0;
    switches.excludeConferences = (excluded & 8) != 0;
    TempDir dir;
    ScopedCurrentDirectory here(dir.path());
    WorkPool pool(3);
    Stage stage = Stage::inPlace();
    MergesAhead ahead;
    startMergesAhead(stage, ahead, pool, switches);
    const std::string what = "excluded " + std::to_string(excluded);
    EXPECT_EQ(ahead.taps.users == &ahead.userTable.stream, !switches.excludeUsers) << what;
    EXPECT_EQ(ahead.taps.downloads == &ahead.downloadTable.stream, !switches.excludeDownloads)
        << what;
    EXPECT_EQ(ahead.taps.doors == &ahead.doorTable.stream, !switches.excludeDoors) << what;
    EXPECT_EQ(ahead.taps.conferences == &ahead.conferenceTable.stream, !switches.excludeConferences)
        << what;
    EXPECT_EQ(ahead.taps.users == nullptr, switches.excludeUsers) << what;
    EXPECT_EQ(ahead.taps.downloads == nullptr, switches.excludeDownloads) << what;
    EXPECT_EQ(ahead.taps.doors == nullptr, switches.excludeDoors) << what;
    EXPECT_EQ(ahead.taps.conferences == nullptr, switches.excludeConferences) << what;
  }
}

}  // namespace
}  // namespace quorvale
