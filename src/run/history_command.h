// --history: the history of the nights printed, touching nothing.
#pragma once

#include <string>

namespace quorvale {

// Prints the history of the board in the current directory by `unit`
// ("night", "week", "month"), from `since` on when it is not empty, on
// standard output: aligned when that is a terminal, separated by tabs
// otherwise. Holds the board's shared lock while it reads, so that it never
// reads during a run; one in progress stops it. A board without a history
// prints the heading alone. Returns the exit code; failures are thrown.
int printHistory(const std::string& unit, const std::string& since);

}  // namespace quorvale
