// Whole-program tests of the JSON export: --json after a run and with
// --no-run, the document checked against the bulletins of the same run and
// against the JSON Schema in doc/, and an export that fails after the run.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "program_fixture.h"

namespace quorvale::testing {
namespace {

using Json = nlohmann::ordered_json;

const std::string kSchema = std::string(QUORVALE_SOURCE_DIR) + "/doc/quorvale.schema.json";

// A scratch copy of examples/demo-board.
void copyDemoBoard(const TempDir& dir) {
  std::filesystem::copy(std::string(QUORVALE_SOURCE_DIR) + "/examples/demo-board", dir.path(),
                        std::filesystem::copy_options::recursive);
}

// The Python interpreter of the system, where Debian's python3-jsonschema
// lives; else the first python3 on the PATH; empty when there is none.
std::string findPython() {
  if (::access("/usr/bin/python3", X_OK) == 0) return "/usr/bin/python3";
  if (std::system("command -v python3 >/dev/null 2>&1") == 0) return "python3";
  return "";
}

struct Validation {
  bool valid = false;
  std::string report;  // the validator's messages
};

// Validates a JSON file against doc/quorvale.schema.json with python3-jsonschema.
Validation validate(const std::string& python, const std::string& documentPath) {
  const std::string script =
      "import json, sys\n"
      "try:\n"
      "    import jsonschema\n"
      "except ImportError:\n"
      "    print('python3-jsonschema is not installed (scripts/ensure-deps.sh --tests)')\n"
      "    sys.exit(3)\n"
      "schema = json.load(open(sys.argv[1]))\n"
      "checker = jsonschema.validators.validator_for(schema)\n"
      "checker.check_schema(schema)\n"
      "errors = list(checker(schema).iter_errors(json.load(open(sys.argv[2]))))\n"
      "for e in errors: print(list(e.absolute_path), e.message)\n"
      "sys.exit(1 if errors else 0)\n";
  TempDir scratch;
  scratch.write("validate.py", script);
  std::string command =
      python + " " + scratch.file("validate.py") + " " + kSchema + " " + documentPath + " 2>&1";
  Validation result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) result.report += buffer;
  result.valid = ::pclose(pipe) == 0;
  return result;
}

// Every member KEY_iso of the document, beside its KEY: each reads back
// as an ISO 8601 date and time that is the text as written ("MM-DD-YY
// HH:MM", a two-digit year of 80 to 99 in the 1900s), or both are null.
// Returns how many were read back.
int checkIsoDates(const Json& value) {
  int checked = 0;
  if (value.is_array()) {
    for (const Json& element : value) checked += checkIsoDates(element);
  }
  if (!value.is_object()) return checked;
  for (const auto& [key, member] : value.items()) {
    checked += checkIsoDates(member);
    if (key.size() < 4 || key.substr(key.size() - 4) != "_iso") continue;
    const Json& written = value.at(key.substr(0, key.size() - 4));
    SCOPED_TRACE(key + " " + member.dump() + " beside " + written.dump());
    if (member.is_null()) {
      EXPECT_TRUE(written.is_null());
      continue;
    }
    std::tm parsed{};
    std::istringstream in(member.get<std::string>());
    in >> std::get_time(&parsed, "%Y-%m-%dT%H:%M");
    EXPECT_FALSE(in.fail());
    if (in.fail()) continue;
    EXPECT_TRUE(in.peek() == EOF || in.peek() == ':');
    char text[32];
    std::snprintf(text, sizeof text, "%02d-%02d-%02d %02d:%02d", parsed.tm_mon + 1, parsed.tm_mday,
                  parsed.tm_year % 100, parsed.tm_hour, parsed.tm_min);
    EXPECT_EQ(written.get<std::string>().substr(0, 14), text);
    int year = parsed.tm_year + 1900;
    EXPECT_EQ(year >= 1980 && year <= 2079, true) << year;
    ++checked;
  }
  return checked;
}

TEST(JsonProgram, DemoBoardValidatesAgainstTheSchema) {
  std::string python = findPython();
  if (python.empty()) GTEST_SKIP() << "python3 is not installed: the schema cannot be checked";
  TempDir dir;
  copyDemoBoard(dir);
  TempDir out;
  ProgramResult result = runProgram(
      dir.path(), {"-q", "--json", out.file("demo.json"), "--unrecognised", out.file("lines.txt")});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(Json::parse(out.read("demo.json")).contains("log_lines"));
  Validation check = validate(python, out.file("demo.json"));
  EXPECT_TRUE(check.valid) << check.report;
  // The board's two dates and the first and last logon of the night.
  EXPECT_EQ(checkIsoDates(Json::parse(out.read("demo.json"))), 4);

  // So does the example of doc/json.md.
  std::ifstream file(std::string(QUORVALE_SOURCE_DIR) + "/doc/json.md");
  std::string guide((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::size_t start = guide.find("```json\n");
  ASSERT_NE(start, std::string::npos);
  start += 8;
  out.write("example.json", guide.substr(start, guide.find("```", start) - start));
  Validation example = validate(python, out.file("example.json"));
  EXPECT_TRUE(example.valid) << example.report;
  EXPECT_EQ(Json::parse(out.read("example.json"))["schema"], 4);

  // The schema is no formality: a document with a counter renamed, a count
  // as text or a member too many is refused.
  Json document = Json::parse(out.read("demo.json"));
  ASSERT_GT(document["top_users"]["calls"].size(), 30u);
  Json renamed = document;
  renamed["counters"].erase("logons");
  renamed["counters"]["log_ons"] = 1;
  Json asText = document;
  asText["downloads"][0]["count"] = "23";
  Json extra = document;
  extra["board"]["phone"] = "555-0100";
  Json notIso = document;
  notIso["board"]["last_date_iso"] = notIso["board"]["last_date"];
  for (const Json& wrong : {renamed, asText, extra, notIso}) {
    out.write("wrong.json", wrong.dump());
    EXPECT_FALSE(validate(python, out.file("wrong.json")).valid) << wrong.dump().substr(0, 200);
  }
}

// One entry of a bulletin list: its name and its number ("31:54" as minutes).
struct Shown {
  std::string name;
  long value;
};

// The entries of the section titled `title` in a main bulletin (ASCII), in
// the order shown: the lines after the title and its empty line, up to the
// next empty line, each holding one to three cells of a name, a number and
// perhaps a share.
std::vector<Shown> sectionEntries(const std::string& bulletin, const std::string& title) {
  std::vector<std::string> lines = splitDosLines(bulletin);
  std::vector<Shown> shown;
  std::size_t i = 0;
  while (i < lines.size() && lines[i].find(title) == std::string::npos) ++i;
  EXPECT_LT(i, lines.size()) << title;
  const std::regex cell(R"((\S.*?)\s+(\d+)(?::(\d\d))?(?:\s+\([0-9.]+%\))?(?=\s|$))");
  for (i += 2; i < lines.size() && !lines[i].empty(); ++i) {
    for (std::sregex_iterator m(lines[i].begin(), lines[i].end(), cell), end; m != end; ++m) {
      long value = std::stol((*m)[2]);
      if ((*m)[3].matched) value = value * 60 + std::stol((*m)[3]);
      shown.push_back({(*m)[1].str(), value});
    }
  }
  return shown;
}

struct SectionCase {
  const char* title;
  const char* list;      // JSON pointer of the ranking
  const char* valueKey;  // the member the section shows
  bool tiesInAnyOrder;   // the ranking is made again from a file in another order
};

TEST(JsonProgram, RankingsFollowTheBulletinsOfTheRun) {
  const SectionCase cases[] = {
      {"-= Top Uploader(s) =-", "/top_users/uploads", "value", false},
      {"-= Top Downloader(s) =-", "/top_users/downloads", "value", false},
      {"-= Top Door User(s) =-", "/top_users/doors", "value", false},
      {"-= Top Message User(s) =-", "/top_users/messages", "value", false},
      {"-= Top Pager(s) =-", "/top_users/pages", "value", false},
      {"-= Top Bulletin User(s) =-", "/top_users/bulletins", "value", false},
      {"-= Top Questionnaire User(s) =-", "/top_users/questionnaires", "value", false},
      {"-= Top Callers by Times On =-", "/top_users/calls", "value", false},
      {"-= Top Callers by Online Duration =-", "/top_users/online_minutes", "value", false},
      {"-= Top Callers by Hangups =-", "/top_users/hangups", "value", false},
      {"-= Top Downloads! =-", "/downloads", "count", false},
      {"-= Top Doors Opened =-", "/doors/by_count", "count", true},
      {"-= Top Doors by Usage Time =-", "/doors/by_minutes", "minutes", false},
      {"-= Top Conferences =-", "/conferences", "count", false},
      {"-= Top Bulletins =-", "/bulletins_read", "count", false},
  };
  TempDir dir;
  copyDemoBoard(dir);
  TempDir out;
  ProgramResult result = runProgram(dir.path(), {"-q", "--json", out.file("demo.json")});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  Json document = Json::parse(out.read("demo.json"));
  std::string bulletin = dir.read("BULLETIN.BBS");
  for (const SectionCase& c : cases) {
    SCOPED_TRACE(c.title);
    std::vector<Shown> shown = sectionEntries(bulletin, c.title);
    const Json& ranking = document.at(Json::json_pointer(c.list));
    ASSERT_FALSE(shown.empty());
    ASSERT_GE(ranking.size(), shown.size());
    std::map<long, std::multiset<std::string>> shownTies, rankedTies;
    for (std::size_t k = 0; k < shown.size(); ++k) {
      const Json& entry = ranking[k];
      EXPECT_EQ(entry[c.valueKey], shown[k].value) << "entry " << k + 1;
      if (c.tiesInAnyOrder) {
        shownTies[shown[k].value].insert(shown[k].name);
        rankedTies[shown[k].value].insert(entry["name"].get<std::string>());
      } else {
        EXPECT_EQ(entry["name"], shown[k].name) << "entry " << k + 1;
      }
    }
    EXPECT_EQ(rankedTies, shownTies);
  }
  // The sections that show every entry show as many as the document holds.
  EXPECT_EQ(document["bulletins_read"].size(),
            sectionEntries(bulletin, "-= Top Bulletins =-").size());
  EXPECT_EQ(document["doors"]["by_minutes"].size(),
            sectionEntries(bulletin, "-= Top Doors by Usage Time =-").size());
}

TEST(JsonProgram, SmallBoardThroughARun) {
  // Two calls: a new user whose name has code page 437 letters, and one
  // whose name holds a quote and a backslash.
  const std::string juergen = "J\x81RGEN M\x94LLER";
  const std::string bob = "BOB \"Q\" \\ SMITH";
  std::string log = "TriBBS caller log\r\n";
  const std::string separator(40, '*');
  log += separator + "\r\n";
  log += juergen + " logged on at 01-15-95 13:45 at 14400E baud on Node 1.\r\n";
  log += "NEW USER added: " + juergen + "\r\n";
  log += "Downloaded file: GAME1.ZIP.\r\n";
  log += juergen + " logged off at 01-15-95 14:05.\r\n";
  log += separator + "\r\n";
  log += bob + " logged on at 01-15-95 22:10 at 2400 baud on Node 2.\r\n";
  log += "Downloaded file: GAME1.ZIP.\r\n";
  log += "Downloaded file: TOOL.ARJ.\r\n";
  log += bob + " logged off at 01-15-95 22:30.\r\n";
  log += separator + "\r\n";
  TempDir dir;
  writeBoard(dir, log);
  TempDir out;
  ProgramResult result = runProgram(dir.path(), {"-q", "--json", out.file("t.json")});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  Json document = Json::parse(out.read("t.json"));
  const std::string juergenUtf8 = "J\xc3\xbcRGEN M\xc3\xb6LLER";
  EXPECT_EQ(document["schema"], 4);
  EXPECT_EQ(document["board"], (Json{{"name", "Test Board"},
                                     {"sysop", "Sys Op"},
                                     {"first_date", "01-15-95 13:45"},
                                     {"first_date_iso", "1995-01-15T13:45"},
                                     {"last_date", "01-15-95 22:30."},
                                     {"last_date_iso", "1995-01-15T22:30"}}));
  EXPECT_EQ(document["counters"]["logons"], 2);
  EXPECT_EQ(document["counters"]["downloads_completed"], 3);
  EXPECT_EQ(document["counters"]["new_users_added"], 1);
  EXPECT_EQ(document["counters"]["online_minutes_total"], 40);
  EXPECT_EQ(document["connection_speeds"]["14400E"], 1);
  EXPECT_EQ(document["connection_speeds"]["2400"], 1);
  EXPECT_EQ(document["logon_hours"][13], 1);
  EXPECT_EQ(document["logon_hours"][22], 1);
  EXPECT_EQ(document["new_users"], Json{juergenUtf8});
  EXPECT_EQ(document["top_users"]["downloads"],
            (Json{{{"name", bob}, {"value", 2}}, {{"name", juergenUtf8}, {"value", 1}}}));
  // No one uploaded: the list, like its bulletin section, shows no one.
  EXPECT_EQ(document["top_users"]["uploads"], Json::array());
  EXPECT_EQ(document["top_users"]["online_minutes"],
            (Json{{{"name", bob}, {"value", 20}}, {{"name", juergenUtf8}, {"value", 20}}}));
  EXPECT_EQ(document["downloads"],
            (Json{{{"name", "GAME1.ZIP"}, {"count", 2}}, {{"name", "TOOL.ARJ"}, {"count", 1}}}));
  EXPECT_EQ(document["bulletins_read"], Json::array());
  // The text itself: UTF-8, and the quote and backslash escaped.
  std::string text = out.read("t.json");
  EXPECT_NE(text.find("\"name\": \"BOB \\\"Q\\\" \\\\ SMITH\""), std::string::npos);
  EXPECT_NE(text.find(juergenUtf8), std::string::npos);
}

// Everything of a file that a reader could tell changed: its bytes, mode,
// time of change and DOS attributes.
struct FileState {
  std::string bytes;
  mode_t mode = 0;
  long long modified = 0;
  std::string attributes;
  bool operator==(const FileState&) const = default;
};

std::map<std::string, FileState> fileStates(const TempDir& dir) {
  std::map<std::string, FileState> state;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    std::string path = entry.path().string();
    FileState file;
    struct stat info;
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    file.mode = info.st_mode;
    file.modified = static_cast<long long>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    if (entry.is_regular_file()) file.bytes = dir.read(std::filesystem::relative(path, dir.path()));
    char value[64];
    ssize_t n = ::getxattr(path.c_str(), "user.DOSATTRIB", value, sizeof value);
    if (n > 0) file.attributes.assign(value, static_cast<std::size_t>(n));
    state[path] = file;
  }
  return state;
}

TEST(JsonProgram, NoRunTouchesNoFileOfTheBoard) {
  // A board before its first run (no data files at all) and the same board
  // after a run (every data file there, hidden).
  for (bool afterRun : {false, true}) {
    SCOPED_TRACE(afterRun ? "after a run" : "before any run");
    TempDir dir;
    copyDemoBoard(dir);
    TempDir out;
    if (afterRun) {
      ProgramResult run = runProgram(dir.path(), {"-q", "--json", out.file("run.json")});
      ASSERT_EQ(run.exitCode, 0) << run.err;
    }
    std::map<std::string, FileState> before = fileStates(dir);
    ProgramResult result = runProgram(dir.path(), {"--no-run", "--json", out.file("now.json")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(fileStates(dir) == before) << "a file of the board changed";
    Json now = Json::parse(out.read("now.json"));
    if (afterRun) {
      // The export of the run, made again byte for byte.
      EXPECT_EQ(out.read("now.json"), out.read("run.json"));
    } else {
      EXPECT_EQ(now["counters"]["logons"], 0);
      EXPECT_EQ(now["board"]["name"], "Quorvale Demo Board");
      EXPECT_EQ(now["top_users"]["calls"], Json::array());
    }
  }
}

// -C runs as if started in DIR: a relative FILE is taken there, as every
// other file name of the command line is.
TEST(JsonProgram, RelativeFileIsTakenInTheDirectoryOfMinusC) {
  TempDir start;
  TempDir board;
  writeBoard(board, "");
  ProgramResult result = runProgram(start.path(), {"-q", "-C", board.path(), "--json", "t.json"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(board.exists("t.json"));
  EXPECT_FALSE(start.exists("t.json"));
}

TEST(JsonProgram, NoRunWithoutConfigurationExitsOneAndCreatesNothing) {
  TempDir dir;
  TempDir out;
  ProgramResult result = runProgram(dir.path(), {"--no-run", "--json", out.file("t.json")});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "quorvale: QUORVALE.CFG not found in " +
                            std::filesystem::canonical(dir.path()).string() + "\n");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  EXPECT_FALSE(out.exists("t.json"));
}

TEST(JsonProgram, ExportFailingAfterTheRunExitsTwoAndTheBoardKeepsTheNight) {
  struct Case {
    const char* target;  // relative to the output directory
    const char* reason;
  };
  // (A directory as the target is refused by the board check before the
  // run: tests/checked_paths_test.cpp.)
  const Case cases[] = {
      {"missing/t.json", "cannot create"},
  };
  const std::string log = "TriBBS caller log\r\n" + std::string(40, '*') +
                          "\r\nANNE logged on at 01-15-95 13:45 at 2400 baud on Node 1.\r\n"
                          "ANNE logged off at 01-15-95 14:05.\r\n" +
                          std::string(40, '*') + "\r\n";
  // The export of a twin board whose run wrote it.
  TempDir twin;
  writeBoard(twin, log);
  TempDir twinOut;
  ASSERT_EQ(runProgram(twin.path(), {"-q", "--json", twinOut.file("t.json")}).exitCode, 0);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    TempDir dir;
    writeBoard(dir, log);
    TempDir out;
    std::string target = out.file(c.target);
    ProgramResult result = runProgram(dir.path(), {"-q", "--json", target});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err.substr(0, ("quorvale: " + target + ": " + c.reason).size()),
              "quorvale: " + target + ": " + c.reason);
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    // The night is counted and handed over, the bulletin written.
    EXPECT_EQ(splitDosLines(dir.read("Quorvale.Dat"))[0], "1");
    EXPECT_EQ(dir.read("TRIBBS/Callers.log"), log);
    EXPECT_NE(dir.read("BULLETIN.BBS").find("End of Bulletin"), std::string::npos);
    EXPECT_FALSE(out.exists(std::string(c.target) + ".qvtmp")) << "temporary file left";
    // --no-run makes the export again, as the run would have made it (but
    // for the time the history says the night was counted).
    ProgramResult again = runProgram(dir.path(), {"--no-run", "--json", out.file("again.json")});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    auto withoutCountedAt = [](const std::string& text) {
      Json document = Json::parse(text);
      for (Json& night : document["history"]["nights"]) night["counted_at"] = "(counted_at)";
      return document;
    };
    EXPECT_EQ(withoutCountedAt(out.read("again.json")), withoutCountedAt(twinOut.read("t.json")));
  }
}

TEST(JsonProgram, FailedRunWritesNoExport) {
  TempDir dir;
  writeBoard(dir, "");
  std::filesystem::remove(dir.file("TRIBBS/NWORK/BULLETIN.MNU"));
  TempDir out;
  ProgramResult result = runProgram(dir.path(), {"-q", "--json", out.file("t.json")});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_FALSE(out.exists("t.json"));
}

}  // namespace
}  // namespace quorvale::testing
