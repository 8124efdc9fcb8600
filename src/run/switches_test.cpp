/*
 * Checks the switch handling with two tables: one runs whole argument lists through parsing and
 * echo, the other asks of single arguments whether they are switches. Both hold near misses, since
 * exact matching is the rule they guard.
 */
#include "run/switches.h"

#include <gtest/gtest.h>

namespace quorvale {
namespace {

// The indent of an echo line, built here so that the expected text does not come from the code
// under test.
const std::string k14(14, ' ');

TEST(Switches, MatchOnlyWholeUpperOrLowerCaseForms) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> echo;
    // The six values that end each row, in this order. The "/L" row has them all false and differs
    // from an unknown argument by its echo line.
    bool append, users, downloads, doors, conferences, bulletins;
  };
  // The row with "/a" twice expects two echo lines but a single flag, and so does "/e1" with
  // "/E1". The row of near misses expects neither echo nor flag.
  const Case cases[] = {
      {{}, {}, false, false, false, false, false, false},
      {{"/A", "/E1", "/E5"},
       {k14 + "/A     Appending to Existing DATA", k14 + "/E1     Exclude Users Related Stats",
        k14 + "/E5     Exclude Bulletin Related Stats"},
       true,
       true,
       false,
       false,
       false,
       true},
      {{"/e3"},
       {k14 + "/e3     Exclude Door Related Stats"},
       false,
       false,
       false,
       true,
       false,
       false},
      {{"/E3x", "-E3", "/e3 ", "/X", "/a1", "/Ee3"}, {}, false, false, false, false, false, false},
      {{"/L"},
       {k14 + "/L     Include Sysop Local Sessions"},
       false,
       false,
       false,
       false,
       false,
       false},
      {{"/a", "/a", "/E4", "/e2"},
       {k14 + "/a     Appending to Existing DATA", k14 + "/a     Appending to Existing DATA",
        k14 + "/E4     Exclude Confernece Related Stats",
        k14 + "/e2     Exclude Download Related Stats"},
       true,
       false,
       true,
       false,
       true,
       false},
      {{"/e1", "/E1"},
       {k14 + "/e1     Exclude Users Related Stats", k14 + "/E1     Exclude Users Related Stats"},
       false,
       true,
       false,
       false,
       false,
       false},
  };
  for (const Case& c : cases) {
    RunSwitches s = parseSwitches(c.args);
    // Labels a failure with the row's first argument; the row without arguments has no element 0
    // to read.
    std::string what = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(switchEcho(c.args), c.echo) << what;
    EXPECT_EQ(s.appendData, c.append) << what;
    EXPECT_EQ(s.excludeUsers, c.users) << what;
    EXPECT_EQ(s.excludeDownloads, c.downloads) << what;
    EXPECT_EQ(s.excludeDoors, c.doors) << what;
    EXPECT_EQ(s.excludeConferences, c.conferences) << what;
    EXPECT_EQ(s.excludeBulletins, c.bulletins) << what;
  }
}

// What the command line takes as a switch: the whole upper or lower case
// form, nothing longer, shorter or mixed.
TEST(Switches, OnlyWholeFormsAreSwitches) {
  // The near misses cover two switches run together, a trailing blank or colon, another lead
  // character, and the numbers just outside the range, "/E0" and "/E6".
  const std::pair<const char*, bool> cases[] = {
      {"/A", true},   {"/a", true},     {"/L", true},    {"/l", true},   {"/E1", true},
      {"/e5", true},  {"/A/E1", false}, {"/AE1", false}, {"\\A", false}, {"A", false},
      {"/A:", false}, {"/A ", false},   {"/E3x", false}, {"-E3", false}, {"/e3 ", false},
      {"/X", false},  {"/a1", false},   {"/Ee3", false}, {"/E6", false}, {"/E0", false},
      {"", false},    {"/", false},
  };
  for (const auto& [arg, isSwitch] : cases) EXPECT_EQ(isRunSwitch(arg), isSwitch) << arg;
}

}  // namespace
}  // namespace quorvale
