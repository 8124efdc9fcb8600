// Whole-program tests of the run driver: banner, switches, configuration.

#include <gtest/gtest.h>

#include "program_fixture.h"

namespace quorvale::testing {
namespace {

TEST(RunProgram, MissingConfigurationShowsExampleAndExitsOne) {
  TempDir dir;
  ProgramResult result = runProgram(dir.path(), {});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.out.find("Quorvale.CFG NOT FOUND!\nExample CFG file... \n\nLine 1  -->  BBS Name\n"),
            std::string::npos);
  EXPECT_NE(result.out.find("Line 26 -->  Time Bank\n"), std::string::npos);
}

}  // namespace
}  // namespace quorvale::testing
