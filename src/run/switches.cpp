/*
 * Matches command-line arguments against one table of switches and derives from it both the run's
 * flags and the lines echoed to the user. The test for a known switch, the parsing and the echo
 * share one lookup, so they agree on which arguments count.
 */
#include "run/switches.h"

#include <string_view>

#include "board/version.h"

namespace quorvale {

namespace {

// One row ties a switch's two accepted spellings to the flag it sets and to its echo text, whose
// leading blanks make the gap after the argument.
struct SwitchRule {
  const char* upper;
  const char* lower;
  bool RunSwitches::*field;
  const char* echo;
};

// In the order in which each argument is tested for the echo.
const SwitchRule kSwitches[] = {
    {"/L", "/l", &RunSwitches::includeLocal, "     Include Sysop Local Sessions"},
    {"/A", "/a", &RunSwitches::appendData, "     Appending to Existing DATA"},
    {"/E1", "/e1", &RunSwitches::excludeUsers, "     Exclude Users Related Stats"},
    {"/E2", "/e2", &RunSwitches::excludeDownloads, "     Exclude Download Related Stats"},
    {"/E3", "/e3", &RunSwitches::excludeDoors, "     Exclude Door Related Stats"},
    {"/E4", "/e4", &RunSwitches::excludeConferences, "     Exclude Confernece Related Stats"},
    {"/E5", "/e5", &RunSwitches::excludeBulletins, "     Exclude Bulletin Related Stats"},
};

// Compares whole strings, so "/Ee3" finds no row. The result points into the static table and
// stays valid; null means no switch.
const SwitchRule* matchSwitch(std::string_view arg) {
  for (const SwitchRule& rule : kSwitches) {
    if (arg == rule.upper || arg == rule.lower) return &rule;
  }
  return nullptr;
}

}  // namespace

bool isRunSwitch(std::string_view arg) {
  return matchSwitch(arg) != nullptr;
}

const char* const kSwitchesHint =
    "Switches: /A /L /E1 /E2 /E3 /E4 /E5 (upper or lower case). "
    "Try 'quorvale --help' for more information.";

RunSwitches parseSwitches(const std::vector<std::string>& args) {
  RunSwitches switches;
  for (const std::string& arg : args) {
    // Flags are only ever set, so order and repeats do not matter: "/e1 /E1" sets excludeUsers
    // just as "/E1" does.
    if (const SwitchRule* rule = matchSwitch(arg)) switches.*(rule->field) = true;
  }
  return switches;
}

const std::vector<std::string>& switchLegend() {
  static const std::vector<std::string> legend = {
      std::string("              Parameters Supported In ") + kScreenVersionText,
      "              /A      Appending Existing DATA",
      "              /E1     Exclude User Related Stats",
      "              /E2     Exclude Download Related Stats",
      "              /E3     Exclude Door Related Stats",
      "              /E4     Exclude Confernece Related Stats",
      "              /E5     Exclude Bulletin Related Stats",
      "",
      "              Parameter(s) Selected.",
  };
  return legend;
}

std::vector<std::string> switchEcho(const std::vector<std::string>& args) {
  std::vector<std::string> lines;
  for (const std::string& arg : args) {
    if (const SwitchRule* rule = matchSwitch(arg)) {
      // Takes the argument and not the table's spelling, so "/e3" stays in lower case; a repeated
      // switch gives a repeated line.
      lines.push_back(std::string(14, ' ') + arg + rule->echo);
    }
  }
  return lines;
}

}  // namespace quorvale
