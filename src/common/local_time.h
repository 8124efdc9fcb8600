// The machine's local time, for the dates that the program prints.
//
// The C library's own conversions with the time zone it is set to; the
// POSIX and the Windows build each use their system's thread-safe calls
// (local_time_posix.cpp, local_time_win32.cpp).
#pragma once

#include <ctime>

namespace quorvale {

// The broken-down local time of `when`.
std::tm localParts(std::time_t when);

// How many minutes the local time at `when` is ahead of UTC (negative west
// of Greenwich, daylight saving included).
long utcOffsetMinutes(std::time_t when);

}  // namespace quorvale
