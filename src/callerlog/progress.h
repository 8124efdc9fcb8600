// The progress display of the caller-log analysis on the console.
#pragma once

#include <string>
#include <string_view>

#include "common/count.h"

namespace quorvale {

// What the console shows of the run's callers; both start at 0 every run.
struct ProgressCounts {
  Count usersProcessed = 0;  // logoff lines handled
  Count newUsers = 0;        // new-user lines seen
};

// Clears the screen and writes the colour legend of the analysis, then two
// line breaks.
void showLegend();

// The colour a caller is shown in: white, yellow for a new user, light blue
// for a hidden one, light red for "Invalid Logon" (a later one wins).
int userColour(std::string_view name, bool newUser, bool hidden);

// One caller closed at a logoff: the name right-aligned in 31 columns in the
// colour of its kind, one space, the number of users so far in 7 columns;
// the line ends after every second user.
void reportUser(std::string_view name, bool newUser, bool hidden, Count usersProcessed);

// A door or conference name too long to keep whole: a line break, the label
// and the full name, a line break, in the current colour; the label and the
// name are also a warning on standard error (console::warn).
void warnLongName(std::string_view label, std::string_view name);

// The console lines of callers and long names in the order the analysis
// met them, held until they are shown: the lines of a caller depend on the
// number of callers shown before it, which a piece of the log analysed on
// its own does not know.
struct ProgressLog {
  std::string records;  // one record per caller or long name
  Count users = 0;      // callers held
};

// Holds a caller closed at a logoff, or a long name (see reportUser and
// warnLongName).
void holdUser(ProgressLog& log, std::string_view name, bool newUser, bool hidden);
void holdLongName(ProgressLog& log, std::string_view label, std::string_view name);

// Shows the held lines after `usersBefore` callers shown before them (the
// legend again before every 40th caller from the first on), then empties
// the log. Returns the callers shown in all.
Count showHeld(ProgressLog& log, Count usersBefore);

// The closing lines: a rule of 80 single lines, then the two counts.
void showSummary(const ProgressCounts& counts);

}  // namespace quorvale
