/*
 * Checks that the texts come back whole and in order, and that the pointers made from them end in
 * a null.
 */
#include "run/program_arguments.h"

#include <gtest/gtest.h>

namespace quorvale {
namespace {

TEST(ProgramArguments, TextsAndThePointersAParserTakes) {
  char name[] = "quorvale";
  char directory[] = "-C";
  char where[] = "board dir";
  char* argv[] = {name, directory, where, nullptr};
  std::vector<std::string> arguments = programArguments(3, argv);
#ifdef _WIN32
  // The process's own command line: this test program's, name first.
  ASSERT_FALSE(arguments.empty());
  EXPECT_NE(arguments[0].find("quorvale_tests"), std::string::npos);
  // From here on both platforms hold the same three texts, so the pointer checks below serve both.
  arguments = {"quorvale", "-C", "board dir"};
#else
  EXPECT_EQ(arguments, (std::vector<std::string>{"quorvale", "-C", "board dir"}));
#endif
  std::vector<char*> pointers = argumentPointers(arguments);
  // Three texts and the closing null.
  ASSERT_EQ(pointers.size(), 4u);
  EXPECT_STREQ(pointers[0], "quorvale");
  EXPECT_STREQ(pointers[2], "board dir");
  EXPECT_EQ(pointers[3], nullptr);
}

}  // namespace
}  // namespace quorvale
