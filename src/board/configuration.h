// The configuration file "QUORVALE.CFG": the board's settings by line number.
//
// Lines 1 to 10 are fixed settings, 11 to 20 the stems of the list
// bulletins, and from line 21 on come door pairs: the door as TriBBS names
// it when it runs it, then the name under which it is counted.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fs/text_reader.h"

namespace quorvale {

constexpr const char* kConfigurationFile = "QUORVALE.CFG";

struct DoorPair {
  std::string doorName;   // first line of the pair, upper-cased
  std::string doorTitle;  // second line, as read
};

struct Configuration {
  std::vector<std::string> headLines;  // lines 1 to 10; headLines[0] is line 1
  std::vector<DoorPair> doorPairs;     // in file order, no fixed limit
};

// Line n (1 to 10) of the configuration as read.
const std::string& headLine(const Configuration& config, int n);

// Parses the configuration as `reader` reads it from its start (lines
// missing at the end read as empty; a lone last line of the door table
// gives an empty title).
Configuration parseConfiguration(TextReader reader);

// Reads "QUORVALE.CFG" from the current directory. When it cannot be opened
// the example text is written to the console and the run ends, exit code 1.
Configuration readConfiguration(Stage& stage);

// Reads "QUORVALE.CFG" from the current directory, writing nothing; nothing
// when it cannot be opened.
std::optional<Configuration> findConfiguration(Stage& stage);

// Lines 1 to `count` of "QUORVALE.CFG" read afresh (lines missing at the end
// read as empty). A file that has gone stops the run.
std::vector<std::string> configurationLines(Stage& stage, int count);

// Reads "QUORVALE.CFG" like readConfiguration() but writes nothing on the
// console: a missing file ends the run with exit code 1 and the same message.
Configuration readConfigurationQuietly(Stage& stage);

// Line n of "QUORVALE.CFG" read afresh (empty when the file is shorter), as
// each phase reads the lines it needs. A file that has gone stops the run.
std::string configurationLine(Stage& stage, int n);

// The door pairs keyed by door name, each name mapped to the title of its
// first pair, for translating many names against a long door table. It
// refers to the configuration's pairs, which must outlive it.
struct DoorTitleIndex {
  std::unordered_map<std::string_view, const std::string*> titles;
};

DoorTitleIndex indexDoorTitles(const Configuration& config);

// The title a logged door name is counted under: the title of the first
// pair whose door name equals it exactly, else the name itself.
const std::string& translateDoorName(const DoorTitleIndex& index, const std::string& loggedName);

// The text shown when the configuration file is missing, one entry a line.
const std::vector<std::string>& missingConfigurationText();

}  // namespace quorvale
