#include "callerlog/event_state.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <set>
#include <string>

namespace quorvale {
namespace {

// Every field of the state has one row, named once (the count of rows
// against the fields of the struct is a static_assert in the header).
TEST(StateFields, EveryFieldHasOneRow) {
  std::set<std::string> names;
  for (const StateField& field : kStateFields) names.insert(field.name);
  EXPECT_EQ(names.size(), fieldCount<AnalysisState>());
}

PieceStart startOf(bool logonSet, bool logonReadFirst, bool doorSet, bool doorReadFirst) {
  PieceStart start;
  start.set = {logonSet, doorSet};
  start.readFirst = {logonReadFirst, doorReadFirst};
  return start;
}

// Whether a piece follows on from the state before it, field by field.
TEST(StateFields, APieceFollowsOnUnlessItReadWhatTheStateBeforeItSet) {
  struct Case {
    const char* what;
    std::function<void(CallTally&, AnalysisState&)> before;
    PieceStart start;
    bool follows;
  };
  const Count most = std::numeric_limits<Count>::max();
  const Case cases[] = {
      {"between calls, all read first", [](CallTally&, AnalysisState&) {},
       startOf(false, true, false, true), true},
      {"a logon time, read first", [](CallTally&, AnalysisState& s) { s.logonMinute = 5; },
       startOf(false, true, false, false), false},
      {"a logon time, set before read", [](CallTally&, AnalysisState& s) { s.logonHour = 5; },
       startOf(true, false, false, true), true},
      {"a door, read first", [](CallTally&, AnalysisState& s) { s.currentDoorName = "LORD"; },
       startOf(false, false, false, true), false},
      {"a door start, read first", [](CallTally&, AnalysisState& s) { s.doorStartHour = 1; },
       startOf(true, true, false, true), false},
      {"a door, never read", [](CallTally&, AnalysisState& s) { s.doorStartMinute = 9; },
       startOf(false, true, true, false), true},
      {"a new user's call open", [](CallTally&, AnalysisState& s) { s.newUserMark = true; },
       startOf(false, false, false, false), false},
      {"a call open", [](CallTally& t, AnalysisState&) { t.downloads = 1; },
       startOf(false, false, false, false), false},
      {"a call closed", [](CallTally& t, AnalysisState&) { t.calls = 1; },
       startOf(false, false, false, false), true},
      {"bulletin reads that would leave 32 bits",
       [most](CallTally&, AnalysisState& s) { s.bulletinReads[3] = most; },
       startOf(false, false, false, false), false},
  };
  AnalysisState piece;
  piece.bulletinReads[3] = 1;
  for (const Case& c : cases) {
    CallTally tally;
    AnalysisState before;
    c.before(tally, before);
    EXPECT_EQ(canFollow(tally, before, piece, c.start), c.follows) << c.what;
  }
}

// A piece joined: what it set, its mark and its tally are taken, what it
// did not set stays, the bulletin reads add up and the count of calls stays
// when it closed none.
TEST(StateFields, AJoinedPieceGivesWhatItSetAndAddsItsReads) {
  AnalysisState whole;
  whole.logonHour = 1;
  whole.doorStartHour = 2;
  whole.currentDoorName = "LORD";
  whole.bulletinReads[0] = 4;
  AnalysisState piece;
  piece.logonHour = 7;
  piece.logonMinute = 8;
  piece.doorStartHour = 9;
  piece.newUserMark = true;
  piece.bulletinReads[0] = 3;
  CallTally tally;
  tally.calls = 6;
  CallTally pieceTally;
  pieceTally.uploads = 2;
  pieceTally.calls = 1;
  joinState(tally, whole, pieceTally, piece, startOf(true, false, false, true), false);
  EXPECT_EQ(whole.logonHour, 7);
  EXPECT_EQ(whole.logonMinute, 8);
  EXPECT_EQ(whole.doorStartHour, 2);
  EXPECT_EQ(whole.currentDoorName, "LORD");
  EXPECT_TRUE(whole.newUserMark);
  EXPECT_EQ(whole.bulletinReads[0], 7);
  EXPECT_EQ(tally.uploads, 2);
  EXPECT_EQ(tally.calls, 6);
  joinState(tally, whole, pieceTally, piece, startOf(false, false, true, false), true);
  EXPECT_EQ(whole.doorStartHour, 9);
  EXPECT_EQ(whole.currentDoorName, "");
  EXPECT_EQ(tally.calls, 1);
}

}  // namespace
}  // namespace quorvale
