#include "publish/json_export.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "common/count.h"
#include "common/failure.h"
#include "common/text.h"
#include "fs/phase_context.h"
#include "program_fixture.h"

namespace quorvale::testing {
namespace {

// These tests change files in place, as a tool outside a run would.
Stage stage = Stage::inPlace();
WorkPool pool(2);

using Json = nlohmann::ordered_json;

// A "DAT1.pas" record: the name in 31 columns, ten counts in 7.
std::string userRecord(const std::string& name, const std::vector<Count>& counts) {
  // The record is 101 columns wide: 31 for the name and 10 times 7 for the counts, given in the
  // order of the top lists.
  std::string line = rightAligned(name, 31);
  for (Count c : counts) line += decimalField(c, 7);
  return line;
}

// The store lines: counter n is 1000 + n (counter 13 negative, as an old
// file that wrapped round holds it), speed row k is 10 k, hour h is h + 50.
std::vector<std::string> storeLines() {
  // Makes 78 lines: indexes 0 to 27 are the counters, 28 and 29 the dates, 30 to 53 the speeds and
  // 54 to 77 the hours. CountersFollowTheStoreLines depends on these indexes.
  std::vector<std::string> lines;
  for (int n = 1; n <= 28; ++n) lines.push_back(n == 13 ? "-7" : std::to_string(1000 + n));
  lines.push_back("01-15-95 13:45");
  lines.push_back("01-16-95 14:05.");
  for (int k = 1; k <= 24; ++k) lines.push_back(std::to_string(10 * k));
  for (int h = 0; h < 24; ++h) lines.push_back(std::to_string(h + 50));
  return lines;
}

// A hex escape runs on while hex digits follow; R and L are none, so these literals need no split.
const std::string kJuergen = "J\x81RGEN M\x94LLER";  // code page 437 u and o umlaut
const std::string kBob = "BOB \"Q\" \\ SMITH";       // a quote and a backslash
const std::string kJuergenUtf8 = "J\xc3\xbcRGEN M\xc3\xb6LLER";

// A board as a run leaves it: every data file written, the item files in
// their ranked order.
void writeSmallBoard(const TempDir& dir) {
  std::vector<std::string> config = {"Caf\x82 Board", "Sam \"The \\ Op\"", "B.ANS", "B.BBS",
                                     "TRIBBS"};
  config.resize(20);
  dir.write("QUORVALE.CFG", dosLines(config));
  dir.write("Quorvale.Dat", dosLines(storeLines()));
  dir.write("NewUsers.dat", dosLines({rightAligned(kJuergen, 31), rightAligned(kBob, 31)}));
  // uploads 5 9 5 0, downloads 0 1 1 0, calls 3 2 1 4, the other counts 0.
  dir.write("DAT1.pas", dosLines({"header one", "header two",
                                  userRecord(kJuergen, {5, 0, 0, 0, 0, 0, 0, 3, 0, 0}),
                                  userRecord(kBob, {9, 1, 0, 0, 0, 0, 0, 2, 0, 0}),
                                  userRecord("CAROL", {5, 1, 0, 0, 0, 0, 0, 1, 0, 0}),
                                  userRecord("DAVE", {0, 0, 0, 0, 0, 0, 0, 4, 0, 0})}));
  // Two files tie at 5 in an already ranked file, so a ranking that reordered ties would show.
  dir.write("DAT2.pas", dosLines({"   File Name|Count", "   ---------------", "   FILE1.ZIP 7",
                                  "   GAME\x81.ZIP 5", "    TOOL.ARJ 5", "       A.TXT 1"}));
  // Minutes fall 300, 200, 100 while counts run 10, 12, 3, so the two door rankings differ in
  // their first two places.
  dir.write(
      "DAT3.pas",
      dosLines({"                Door Name        Count    Min Used", "  ---",
                rightAligned("LORD", 41) + " " + decimalField(10, 12) + decimalField(300, 12),
                rightAligned("CHESS", 41) + " " + decimalField(12, 12) + decimalField(200, 12),
                rightAligned("POKER", 41) + " " + decimalField(3, 12) + decimalField(100, 12)}));
  dir.write("DAT4.pas",
            dosLines({"   Conf Name|Count", "   ---", rightAligned("Main Board", 41) + " 20",
                      rightAligned("Sysop \"Only\"", 41) + " 4"}));
  // Line n belongs to bulletin n, so index 4 is number 5: it has a name but a count of 0 and must
  // not appear in the ranking.
  std::vector<std::string> bulletins(99, rightAligned("", 41) + decimalField(0, 5));
  bulletins[0] = rightAligned("Rules", 41) + decimalField(3, 5);
  bulletins[1] = rightAligned("News", 41) + decimalField(7, 5);
  bulletins[2] = rightAligned("Files", 41) + decimalField(5, 5);
  bulletins[4] = rightAligned("Never Read", 41) + decimalField(0, 5);
  dir.write("DAT5.pas", dosLines(bulletins));
}

// Every file under a directory with its bytes.
std::map<std::string, std::string> filesUnder(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    std::string relative = std::filesystem::relative(entry.path(), dir.path()).string();
    files[relative] = entry.is_regular_file() ? dir.read(relative) : "(directory)";
  }
  return files;
}

Json totalsOf(const TempDir& dir) {
  ScopedCurrentDirectory here(dir.path());
  return Json::parse(boardTotalsText(stage, pool));
}

// Members are listed in the export's order, because ordered_json compares objects as sequences:
// the same members in another order are not equal.
Json user(const std::string& name, Count value) {
  return {{"name", name}, {"value", value}};
}

Json item(const std::string& name, Count count) {
  return {{"name", name}, {"count", count}};
}

Json door(const std::string& name, Count count, Count minutes) {
  return {{"name", name}, {"count", count}, {"minutes", minutes}};
}

TEST(JsonExport, SmallBoardGivesEveryTotal) {
  TempDir dir;
  writeSmallBoard(dir);
  const std::map<std::string, std::string> before = filesUnder(dir);
  Json totals = totalsOf(dir);
  EXPECT_EQ(filesUnder(dir), before) << "reading changed the board";

  EXPECT_EQ(totals["schema"], 4);
  EXPECT_EQ(totals["board"], (Json{{"name", "Caf\xc3\xa9 Board"},
                                   {"sysop", "Sam \"The \\ Op\""},
                                   {"first_date", "01-15-95 13:45"},
                                   {"first_date_iso", "1995-01-15T13:45"},
                                   {"last_date", "01-16-95 14:05."},
                                   {"last_date_iso", "1995-01-16T14:05"}}));
  EXPECT_EQ(totals["counters"]["logons"], 1001);
  EXPECT_EQ(totals["counters"]["drop_carriers"], -7);
  EXPECT_EQ(totals["counters"]["local_logons"], 1014);
  EXPECT_EQ(totals["counters"]["door_minutes_total"], 1025);
  EXPECT_EQ(totals["counters"]["duplicated_messages"], 1028);
  EXPECT_EQ(totals["connection_speeds"]["300"], 10);
  EXPECT_EQ(totals["connection_speeds"]["115200"], 120);
  EXPECT_EQ(totals["connection_speeds"]["300E"], 130);
  EXPECT_EQ(totals["connection_speeds"]["115200E"], 240);
  EXPECT_EQ(totals["logon_hours"].size(), 24u);
  EXPECT_EQ(totals["logon_hours"][0], 50);
  EXPECT_EQ(totals["logon_hours"][23], 73);
  EXPECT_EQ(totals["new_users"], (Json{kJuergenUtf8, kBob}));

  // The exchange sort: 5 9 5 0 ranks B C A D; 0 1 1 0 ranks B C D A (the
  // gap-2 pass exchanges B and D); equal counts list the file backwards.
  // Users whose count is 0 are left out, as the bulletins leave them out.
  const Json& top = totals["top_users"];
  EXPECT_EQ(top["uploads"], (Json{user(kBob, 9), user("CAROL", 5), user(kJuergenUtf8, 5)}));
  EXPECT_EQ(top["downloads"], (Json{user(kBob, 1), user("CAROL", 1)}));
  EXPECT_EQ(top["calls"],
            (Json{user("DAVE", 4), user(kJuergenUtf8, 3), user(kBob, 2), user("CAROL", 1)}));
  EXPECT_EQ(top["hangups"], Json::array());
  EXPECT_EQ(top.size(), 10u);

  // A saved ranking stays as it stands, ties included.
  EXPECT_EQ(totals["downloads"], (Json{item("FILE1.ZIP", 7), item("GAME\xc3\xbc.ZIP", 5),
                                       item("TOOL.ARJ", 5), item("A.TXT", 1)}));
  // The doors file rests by minutes; the count ranking is made from it.
  EXPECT_EQ(totals["doors"]["by_minutes"],
            (Json{door("LORD", 10, 300), door("CHESS", 12, 200), door("POKER", 3, 100)}));
  EXPECT_EQ(totals["doors"]["by_count"],
            (Json{door("CHESS", 12, 200), door("LORD", 10, 300), door("POKER", 3, 100)}));
  EXPECT_EQ(totals["conferences"], (Json{item("Main Board", 20), item("Sysop \"Only\"", 4)}));
  EXPECT_EQ(totals["bulletins_read"], (Json{{{"number", 2}, {"name", "News"}, {"count", 7}},
                                            {{"number", 3}, {"name", "Files"}, {"count", 5}},
                                            {{"number", 1}, {"name", "Rules"}, {"count", 3}}}));
}

TEST(JsonExport, CountersFollowTheStoreLines) {
  TempDir dir;
  writeSmallBoard(dir);
  Json totals = totalsOf(dir);
  std::vector<std::string> lines = storeLines();
  ASSERT_EQ(totals["counters"].size(), 28u);
  std::size_t line = 0;
  // items() walks the members in document order, which ties each name to its store line; a name
  // inserted in the wrong place shifts every later comparison.
  for (const auto& [name, value] : totals["counters"].items()) {
    EXPECT_EQ(value.dump(), lines[line]) << name << " is not line " << line + 1;
    ++line;
  }
  std::size_t row = 30;
  for (const auto& [word, value] : totals["connection_speeds"].items()) {
    EXPECT_EQ(value.dump(), lines[row]) << word;
    ++row;
  }
  for (int h = 0; h < 24; ++h) EXPECT_EQ(totals["logon_hours"][h].dump(), lines[54 + h]);
}

// The two header lines are passed over whatever they say, so "h" serves for both.
TEST(JsonExport, DataFilesOutOfRankingOrderAreRanked) {
  TempDir dir;
  writeSmallBoard(dir);
  // As edited by hand: counts 1 5 7 5 (A T F G). The gap-1 pass exchanges F
  // and G, so G comes before T, where a stable sort would keep T first.
  dir.write("DAT2.pas", dosLines({"h", "h", "       A.TXT 1", "    TOOL.ARJ 5", "   FILE1.ZIP 7",
                                  "    GAME.ZIP 5"}));
  EXPECT_EQ(totalsOf(dir)["downloads"], (Json{item("FILE1.ZIP", 7), item("GAME.ZIP", 5),
                                              item("TOOL.ARJ", 5), item("A.TXT", 1)}));
}

TEST(JsonExport, BoardWithoutDataGivesEmptyTotalsAndCreatesNothing) {
  TempDir dir;
  std::vector<std::string> config = {"Board", "Sysop"};
  dir.write("QUORVALE.CFG", dosLines(config));
  Json totals = totalsOf(dir);
  EXPECT_EQ(filesUnder(dir).size(), 1u) << "a data file was created";
  for (const char* date : {"first_date", "first_date_iso", "last_date", "last_date_iso"}) {
    EXPECT_EQ(totals["board"][date], nullptr) << date;
  }
  for (const auto& [name, value] : totals["counters"].items()) EXPECT_EQ(value, 0) << name;
  EXPECT_EQ(totals["logon_hours"], Json(std::vector<int>(24, 0)));
  EXPECT_EQ(totals["new_users"], Json::array());
  for (const auto& [name, list] : totals["top_users"].items()) EXPECT_EQ(list, Json::array());
  EXPECT_EQ(totals["downloads"], Json::array());
  EXPECT_EQ(totals["doors"], (Json{{"by_count", Json::array()}, {"by_minutes", Json::array()}}));
  EXPECT_EQ(totals["bulletins_read"], Json::array());
}

TEST(JsonExport, FailuresNameTheFileAndChangeNothing) {
  // Each of the program's own files is read by the damage rule of a run.
  const std::string afterCtrlZ = std::string(1, '\x1a') + dosLines({rightAligned("LOST", 31)});
  struct Case {
    bool withBoard;
    const char* damaged;  // the file replaced by `bytes` on the board
    std::string bytes;
    int exitCode;
    // Compared as a prefix, since a message may go on with text that varies, such as the temporary
    // directory's path.
    std::string messageStart;
  };
  // The first case runs in an empty directory, so its file fields are unused. The others damage
  // one file each: a word where a count belongs, or a record after a Ctrl-Z, which stops the run
  // instead of being dropped.
  const Case cases[] = {
      {false, "", "", kMissingFileExitCode, "QUORVALE.CFG not found in "},
      {true, "DAT4.pas", dosLines({"h", "h", rightAligned("Main Board", 41) + " many"}),
       kFailureExitCode, "DAT4.pas: line 3: \"many\" is not a number"},
      {true, "Quorvale.Dat", dosLines({"0"}) + afterCtrlZ, kFailureExitCode, "Quorvale.Dat: line "},
      {true, "DAT1.pas", dosLines({"h", "h"}) + afterCtrlZ, kFailureExitCode, "DAT1.pas: line "},
      {true, "NewUsers.dat", dosLines({rightAligned("ANN", 31)}) + afterCtrlZ, kFailureExitCode,
       "NewUsers.dat: line "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.messageStart);
    TempDir dir;
    if (c.withBoard) {
      writeSmallBoard(dir);
      dir.write(c.damaged, c.bytes);
    }
    const std::map<std::string, std::string> before = filesUnder(dir);
    try {
      totalsOf(dir);
      // Reached only if the export returns; ADD_FAILURE() records this and lets the remaining
      // cases run.
      ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.exitCode, c.exitCode);
      EXPECT_EQ(std::string(failure.what()).substr(0, c.messageStart.size()), c.messageStart);
    }
    EXPECT_EQ(filesUnder(dir), before);
  }
}

// Written as a stream, the file is what the JSON library itself would write
// of the document: its layout, its escapes, its UTF-8.
TEST(JsonExport, FileIsTheLibrarysLayoutOfTheDocumentAndReplacedWhole) {
  TempDir dir;
  writeSmallBoard(dir);
  dir.write("out.json", "an older export that is longer than nothing");
  {
    ScopedCurrentDirectory here(dir.path());
    exportJson(stage, pool, dir.file("out.json"));
  }
  std::string text = dir.read("out.json");
  EXPECT_NE(text.find("\n  \"schema\": 4,\n"), std::string::npos) << text.substr(0, 40);
  EXPECT_NE(text.find("\"sysop\": \"Sam \\\"The \\\\ Op\\\"\""), std::string::npos);
  EXPECT_NE(text.find("\"name\": \"" + kJuergenUtf8 + "\""), std::string::npos);
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(Json::parse(text), totalsOf(dir));
  EXPECT_EQ(text, Json::parse(text).dump(2) + "\n");
  EXPECT_FALSE(dir.exists("out.json.qvtmp"));
}

}  // namespace
}  // namespace quorvale::testing
