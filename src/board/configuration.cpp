/*
 * Parses the board's settings file and translates logged door names through its door table.
 * findConfiguration() opens and parses, and the two read functions wrap it, differing only in
 * whether the example text is printed before the run ends. configurationLines() opens the file
 * again on each call, so it also reaches the lines that parsing drops. For door names,
 * parseConfiguration() comes first, then indexDoorTitles(), then translateDoorName(), and the
 * index only points into the Configuration.
 */
#include "board/configuration.h"

#include "common/console.h"
#include "common/failure.h"
#include "common/text.h"
#include "fs/files.h"
#include "fs/paths.h"
#include "fs/text_reader.h"

namespace quorvale {

namespace {

constexpr int kHeadLines = 10;
constexpr int kListLines = 10;

// Ends the run with exit code 1 for a configuration that is not there.
[[noreturn]] void endRunWithoutConfiguration() {
  endRunForMissingFile(std::string(kConfigurationFile) + " not found in " + currentDirectory());
}

}  // namespace

const std::string& headLine(const Configuration& config, int n) {
  return config.headLines.at(static_cast<std::size_t>(n - 1));
}

Configuration parseConfiguration(TextReader reader) {
  Configuration config;
  for (int i = 0; i < kHeadLines; ++i) config.headLines.push_back(reader.readLine());
  for (int i = 0; i < kListLines; ++i) reader.skipLine();
  while (!reader.atEnd()) {
    DoorPair pair;
    pair.doorName = upperCase(reader.readLine());
    pair.doorTitle = reader.readLine();
    config.doorPairs.push_back(std::move(pair));
  }
  return config;
}

std::optional<Configuration> findConfiguration(Stage& stage) {
  std::optional<TextReader> reader =
      TextReader::open(stage, hostPath(stage, kConfigurationFile), kConfigurationFile);
  if (!reader) return std::nullopt;
  return parseConfiguration(std::move(*reader));
}

Configuration readConfiguration(Stage& stage) {
  std::optional<Configuration> config = findConfiguration(stage);
  if (!config) {
    for (const std::string& line : missingConfigurationText()) console::writeLine(line);
    console::flush();
    endRunWithoutConfiguration();
  }
  return std::move(*config);
}

Configuration readConfigurationQuietly(Stage& stage) {
  std::optional<Configuration> config = findConfiguration(stage);
  if (!config) endRunWithoutConfiguration();
  return std::move(*config);
}

std::vector<std::string> configurationLines(Stage& stage, int count) {
  std::string path = hostPath(stage, kConfigurationFile);
  TextReader reader = TextReader::openOrFail(stage, path, path);
  std::vector<std::string> lines(static_cast<std::size_t>(count));
  for (std::string& line : lines) reader.readLine(line);
  return lines;
}

std::string configurationLine(Stage& stage, int n) {
  return configurationLines(stage, n).back();
}

// The keys are views of the doorName strings and the values point at the titles, so adding or
// removing pairs afterwards can leave the index dangling.
DoorTitleIndex indexDoorTitles(const Configuration& config) {
  DoorTitleIndex index;
  index.titles.reserve(config.doorPairs.size());
  // emplace() keeps the first pair of a name that appears more than once.
  for (const DoorPair& pair : config.doorPairs)
    index.titles.emplace(pair.doorName, &pair.doorTitle);
  return index;
}

const std::string& translateDoorName(const DoorTitleIndex& index, const std::string& loggedName) {
  auto found = index.titles.find(loggedName);
  // The result refers into the configuration or to loggedName itself, so it must not outlive a
  // temporary passed in. An empty title is returned as it is, not replaced by the logged name.
  return found != index.titles.end() ? *found->second : loggedName;
}

const std::vector<std::string>& missingConfigurationText() {
  static const std::vector<std::string> text = {
      "Quorvale.CFG NOT FOUND!",
      "Example CFG file... ",
      "",
      "Line 1  -->  BBS Name",
      "Line 2  -->  SysOp Name",
      "Line 3  -->  FULL Bulletin Path and Name {ANSI}     (C:\\tribbs\\display\\bullet1.ans)",
      "Line 4  -->  FULL Bulletin Path and Name {ASCII}    (C:\\tribbs\\display\\bullet1.bbs)",
      "Line 5  -->  Full PATH to TriBBS system files       (C:\\tribbs  ) ",
      "Line 6  -->-= Top Uploader(s) =-",
      "Line 7  -->-= Top Downloader(s) =-",
      "Line 8  -->-= Top Door User(s) =-",
      "Line 9  -->-= Top Message User(s) =-",
      "Line 10 -->-= Top Pager(s) =-",
      "Line 11 -->-= Top Bulletin User(s) =-",
      "Line 12 -->-= Top Questionnaire User(s) =-",
      "Line 13 -->-= Top Callers by Times On =-",
      "Line 14 -->-= Top Callers by Online Duration =-",
      "Line 15 -->-= Top Callers by Hangups =-",
      "Line 16 -->-= Top Downloads! =-",
      "Line 17 -->-= Time Spent in Top Doors =-",
      "Line 18 -->-= Top Doors Opened =-",
      "Line 19 -->-= Top Conferences =-",
      "Line 20 -->-= Top Bulletins =-",
      "Line 21 -->  Path & Name to Extended Menu     (as shown in line 5 and 7)",
      "Line 22 -->  Entended Menu Name               (as shown in line 6 and 8)",
      "Line 23 -->  C:\\TRIBBS\\MESST.BAT",
      "Line 24 -->  TriBBS Mail Door",
      "Line 25 -->  C:\\TRIBBS\\MAINT.BAT",
      "Line 26 -->  Time Bank",
  };
  return text;
}

}  // namespace quorvale
