// The command-line switches of a run, in their DOS form.
//
// An argument matches a switch only when it equals the switch exactly in
// upper case or exactly in lower case ("/E3" or "/e3"). The command line
// refuses any other argument (isRunSwitch), so that a typo never runs
// without "/A" and resets every total; parseSwitches passes over what it
// does not know.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvale {

struct RunSwitches {
  bool appendData = false;          // "/A": no reset, totals accumulate
  bool includeLocal = false;        // "/L": echoed only; no phase reads it
  bool excludeUsers = false;        // "/E1"
  bool excludeDownloads = false;    // "/E2"
  bool excludeDoors = false;        // "/E3"
  bool excludeConferences = false;  // "/E4"
  bool excludeBulletins = false;    // "/E5"
};

RunSwitches parseSwitches(const std::vector<std::string>& args);

// Whether the argument is one of the switches, in either of its forms.
bool isRunSwitch(std::string_view arg);

// The line that follows the refusal of an argument that is no switch: the
// switches and where the options are told.
extern const char* const kSwitchesHint;

// The switch legend, one entry a line (written before the echo).
const std::vector<std::string>& switchLegend();

// The echo lines for the arguments, in the order given: 14 blanks, the
// argument as typed and the switch's description.
std::vector<std::string> switchEcho(const std::vector<std::string>& args);

}  // namespace quorvale
