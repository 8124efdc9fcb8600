// The connection-speed and logon-hour bar charts of the general usage
// section: one bar for every counter that is not 0, as long as its share of
// the chart total, standing on an axis marked at 50 % and 100 %.
#pragma once

#include <array>
#include <string>

#include "board/general_stats.h"
#include "bulletin/bulletin_writer.h"

namespace quorvale {

// The number of cells of a bar for a share in percent: the whole percent
// halved, then raised to the next even number. A bar never runs past the
// axis (50 cells), which only shares above 100 % of a store holding
// negative counters would ask for.
int barLength(double share);

// The 9-column caption of speed row `row`, 0 to 23 ("     300 ", "    300E ").
std::string speedCaption(std::size_t row);

// The 13-column caption of hour h (" 12AM -  1AM ").
std::string hourCaption(int hour);

void writeSpeedChartPage(BulletinText& out, const std::array<Count, kSpeedRows>& speedCounts);
void writeHourChartPage(BulletinText& out, const std::array<Count, kHours>& hourCounts);

}  // namespace quorvale
