// The summary page of the general usage section: the framed box of all
// general counters, the date range of the statistics and two averages.
#pragma once

#include "board/general_stats.h"
#include "bulletin/bulletin_writer.h"
#include "common/count.h"

namespace quorvale {

// The values the summary page works out from the store.
struct UsageFigures {
  Count remoteCalls = 0;              // all logons minus system-operator sessions
  double averageOnlineMinutes = 0.0;  // online minutes per remote call
  double averageDoorMinutes = 0.0;    // door minutes per door used
};

// An average is 0 when its divisor is 0, and an average at or below 0 is
// shown as 0. A difference outside the range of a count stops the run.
UsageFigures usageFigures(const GeneralStats& stats);

// Writes the 22 lines of the summary page.
void writeSummaryPage(BulletinText& out, const GeneralStats& stats);

}  // namespace quorvale
