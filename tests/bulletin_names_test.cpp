// Whole-program tests of names in the bulletins: a user, file, door or
// conference name that holds bytes a terminal acts on (ESC sequences, BEL,
// BS, VT, FF) is written with "?" for each of them in every bulletin file,
// main and list, ANSI and ASCII, and every other byte of each line is what
// a name with "?" typed in their place gives; the data files keep the names
// as the caller log wrote them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_fixture.h"

namespace quorvale::testing {
namespace {

const std::string kSeparator(40, '*');

// The bytes of `text` that a terminal acts on, as "?".
std::string tamed(std::string text) {
  for (char& c : text) {
    if (std::string_view("\x07\x08\x0b\x0c\x1b").find(c) != std::string_view::npos) c = '?';
  }
  return text;
}

// A night of three callers whose names, files, doors and conferences are
// given; each caller calls a different number of times, so that no two
// rank alike.
std::string nightOf(const std::vector<std::string>& users, const std::vector<std::string>& files,
                    const std::vector<std::string>& doors,
                    const std::vector<std::string>& conferences) {
  std::vector<std::string> lines = {"preamble", kSeparator};
  int hour = 0;
  for (std::size_t u = 0; u < users.size(); ++u) {
    lines.push_back("NEW USER added: " + users[u]);
    for (std::size_t call = 0; call <= u; ++call, ++hour) {
      std::string hh = std::string(hour < 10 ? "0" : "") + std::to_string(hour);
      lines.push_back(users[u] + " logged on at 01-15-95 " + hh + ":05 at 2400 baud on Node 1.");
      lines.push_back("Downloaded file: " + files[u] + ".");
      lines.push_back("Executed door: " + doors[u] + " at " + hh + ":10.");
      lines.push_back("Returned from door at " + hh + ":" + std::to_string(20 + 5 * u) + ".");
      lines.push_back("Entered message 1 in " + conferences[u] + ".");
      lines.push_back(users[u] + " logged off at 01-15-95 " + hh + ":50.");
      lines.push_back(kSeparator);
    }
  }
  return dosLines(lines);
}

void writeBoardWithLists(const TempDir& dir, const std::string& log) {
  writeBoard(dir, log);
  std::vector<std::string> config = {"Test Board", "Sys Op", "BULLETIN.ANS", "BULLETIN.BBS",
                                     "TRIBBS"};
  for (int line = 6; line <= 20; ++line) config.push_back("LIST" + std::to_string(line));
  dir.write("QUORVALE.CFG", dosLines(config));
}

TEST(BulletinNames, BytesATerminalActsOnAreQuestionMarksInEveryBulletin) {
  const std::vector<std::string> users = {"ESC\x1b[2JCLEAR", "BELL\x07RINGER",
                                          "BS\x08VT\x0b"
                                          "FF\x0c"};
  const std::vector<std::string> files = {"A\x1b[2J\x07.ZIP", "PLAIN.ZIP", "B\x08.ZIP"};
  const std::vector<std::string> doors = {"DOOR\x1b[5m", "LORD", "BEEP\x07"};
  const std::vector<std::string> conferences = {"CONF\x1b[31m", "Main Board", "FF\x0cCONF"};
  auto tamedAll = [](std::vector<std::string> names) {
    for (std::string& name : names) name = tamed(name);
    return names;
  };
  TempDir hostile;
  TempDir typed;
  writeBoardWithLists(hostile, nightOf(users, files, doors, conferences));
  writeBoardWithLists(
      typed, nightOf(tamedAll(users), tamedAll(files), tamedAll(doors), tamedAll(conferences)));
  ProgramResult hostileRun = runProgram(hostile.path(), {});
  ProgramResult typedRun = runProgram(typed.path(), {});
  ASSERT_EQ(hostileRun.exitCode, 0) << hostileRun.err;
  ASSERT_EQ(typedRun.exitCode, 0) << typedRun.err;

  const FileSnapshot shown = boardState(hostile);
  const FileSnapshot expected = boardState(typed);
  int bulletins = 0;
  for (const auto& [name, bytes] : expected) {
    if (!name.ends_with(".ANS") && !name.ends_with(".BBS")) continue;
    ++bulletins;
    ASSERT_TRUE(shown.count(name)) << name;
    EXPECT_EQ(shown.at(name), bytes) << name;
  }
  EXPECT_EQ(bulletins, 2 + 2 * 15);  // the main bulletin and fifteen list bulletins
  // The typed names stand in the bulletins, so each was compared.
  EXPECT_NE(expected.at("BULLETIN.ANS").find(tamed(users[0])), std::string::npos);
  EXPECT_NE(expected.at("LIST16.BBS").find(tamed(files[0])), std::string::npos);
  EXPECT_NE(expected.at("LIST17.ANS").find(tamed(doors[0])), std::string::npos);
  EXPECT_NE(expected.at("LIST19.BBS").find(tamed(conferences[2])), std::string::npos);

  // The data files keep the names as read.
  EXPECT_NE(shown.at("DAT1.pas").find(users[0]), std::string::npos);
  EXPECT_NE(shown.at("NewUsers.dat").find(users[2]), std::string::npos);
  EXPECT_NE(shown.at("DAT2.pas").find(files[0]), std::string::npos);
  EXPECT_NE(shown.at("DAT3.pas").find(doors[0]), std::string::npos);
  EXPECT_NE(shown.at("DAT4.pas").find(conferences[0]), std::string::npos);
}

}  // namespace
}  // namespace quorvale::testing
