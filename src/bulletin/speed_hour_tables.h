// The connection-speed and logon-hour tables of the general usage section:
// each counter of the morning (or without error correction) beside its
// twin of the afternoon (or with error correction), with the totals.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "board/general_stats.h"
#include "bulletin/bulletin_writer.h"

namespace quorvale {

// Hour h of the day (0 to 24, 24 being midnight again) on the 12-hour clock:
// the hour right-aligned in 2 columns, `gap`, then "AM" or "PM".
std::string clockHour(int hour, std::string_view gap);

// The 13-character label of hour h in the logon-hour table ("12 AM -  1 AM").
std::string hourLabel(int hour);

// The sum of the counters; a sum outside the range of a count stops the run.
template <std::size_t N>
Count countsTotal(const std::array<Count, N>& counts, std::size_t first, std::size_t last,
                  std::string_view what) {
  Count total = 0;
  for (std::size_t i = first; i <= last; ++i) increase(total, counts[i], what);
  return total;
}

void writeSpeedTablePage(BulletinText& out, const std::array<Count, kSpeedRows>& speedCounts);
void writeHourTablePage(BulletinText& out, const std::array<Count, kHours>& hourCounts);

}  // namespace quorvale
