// The command-line switches of a run, in their DOS form.
//
// An argument matches a switch only when it equals the switch exactly in
// upper case or exactly in lower case ("/E3" or "/e3"); anything else is
// ignored without a message.
#pragma once

#include <string>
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

// The switch legend, one entry a line (written before the echo).
const std::vector<std::string>& switchLegend();

// The echo lines for the arguments, in the order given: 14 blanks, the
// argument as typed and the switch's description.
std::vector<std::string> switchEcho(const std::vector<std::string>& args);

}  // namespace quorvale
