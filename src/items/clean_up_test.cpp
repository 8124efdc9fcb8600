#include <gtest/gtest.h>

#include "fs/phase_context.h"
#include "items/item_phases.h"
#include "items/item_test_board.h"

namespace quorvale::testing {
namespace {

// These tests change files in place, as a tool outside a run would.
Stage stage = Stage::inPlace();
WorkPool onCaller(1);  // one job: everything on the calling thread
PhaseContext context{stage, onCaller};

TEST(CleanUp, AppendsTheTrailerToTheMainBulletinOnly) {
  ItemBoard board({{16, "DL"}, {20, "BULL"}});
  board.write("DL.BBS", "LIST\r\n");
  runCleanUp(context);
  EXPECT_EQ(board.appended("MAIN.BBS"), "\r\n" + spaces(32) + "End of Bulletin\r\n");
  EXPECT_EQ(board.appended("MAIN.ANS"), "\r\n" + kWhite + spaces(32) + "End of Bulletin\r\n");
  EXPECT_EQ(board.read("DL.BBS"), "LIST\r\n");
  EXPECT_FALSE(board.exists("BULL.BBS"));
  EXPECT_EQ(board.console(), "Cleaning Up...................\n");
}

}  // namespace
}  // namespace quorvale::testing
