/*
 * Draws a page with one horizontal bar for each nonzero counter, followed by an axis line and a
 * scale line. Both public page writers hand their layout, captions and counters to one template,
 * which totals the counters first and then draws each row from its share of that total. The
 * columns hold together only while the caption width, the axis indent, the bar lengths and the
 * axis pieces agree, so a change to one of them needs a change to the others.
 */
#include "bulletin/bar_charts.h"

#include <cmath>

#include "bulletin/page_layout.h"
#include "bulletin/speed_hour_tables.h"
#include "common/text.h"

namespace quorvale {

namespace {

constexpr int kAxisLength = 50;  // cells from the axis to the 100 % mark

// What tells the two chart pages apart.
struct ChartLayout {
  // Blanks that centre the title; they do not depend on the bar columns.
  std::size_t titleBlanks;
  const char* title;
  // Equals the caption width (9 or 13), so the └ stands under the axis character of the rows.
  std::size_t axisBlanks;   // before the └ of the axis line
  // axisBlanks + 25, which puts "50 %" around the tick: columns 35 to 38 for a tick in column 36
  // on the speed page.
  std::size_t scaleBlanks;  // before "50 %" on the scale line
  const char* totalName;    // for a failure message
};

const ChartLayout kSpeedChart = {28, "-= Logon Baud Rates Chart =-", 9, 34,
                                 "connection speed chart total"};
const ChartLayout kHourChart = {27, "-= User Logon Time Chart =-", 13, 38,
                                "logon hour chart total"};

void putBarRow(BulletinText& out, const std::string& caption, Count count, Count total) {
  // With counters of 0 or more a drawn row makes the total at least its own
  // counter; only a store holding negative counters can bring a total of 0.
  double share = total == 0 ? 0.0 : static_cast<double>(count) / static_cast<double>(total) * 100.0;
  int length = barLength(share);

  putColour(out, Colour::Cyan);
  put(out, caption);
  put(out, std::string(1, kBarAxis));
  // The tip is the last cell of the bar, so the body has length - 1 cells. At length 0 the tip is
  // still drawn, and this test keeps the unsigned length from wrapping.
  if (length >= 1) {
    putColour(out, Colour::White);
    put(out, repeated(kBarBody, static_cast<std::size_t>(length - 1)));
  }
  putColour(out, Colour::Yellow);
  put(out, std::string(1, kBarTip));
  putColour(out, Colour::White);
  putBlanks(out, 2);
  putFixed(out, share, 2, 2);
  put(out, "%");
  endLine(out);
}

template <std::size_t N>
void writeChartPage(BulletinText& out, const ChartLayout& layout,
                    const std::array<std::string, N>& captions,
                    const std::array<Count, N>& counts) {
  put(out, kNextPage);
  endLine(out);
  putTitle(out, layout.titleBlanks, layout.title);
  endLine(out);

  // N - 1 is the last index included, not an end past it.
  const Count total = countsTotal(counts, 0, N - 1, layout.totalName);
  for (std::size_t i = 0; i < N; ++i) {
    if (counts[i] != 0) putBarRow(out, captions[i], counts[i], total);
  }

  putColour(out, Colour::Cyan);
  putBlanks(out, layout.axisBlanks);
  put(out, std::string(1, kBottomLeft));
  // 25 rules, the tick, 23 rules and the corner make kAxisLength cells: the tick is cell 26, where
  // a 50 % bar ends, and the corner is cell 50.
  put(out, repeated(kRule, 25));
  put(out, std::string(1, kAxisTick));
  put(out, repeated(kRule, 23));
  put(out, std::string(1, kBottomRight));
  endLine(out);

  putColour(out, Colour::Cyan);
  putBlanks(out, layout.scaleBlanks);
  put(out, "50 %");
  putBlanks(out, 19);
  put(out, "100 %");
  endLine(out);
  endLine(out);
}

const std::array<std::string, kSpeedRows>& speedCaptions() {
  // Built on the first call and kept, so the returned reference stays valid.
  static const std::array<std::string, kSpeedRows> captions = [] {
    std::array<std::string, kSpeedRows> all;
    for (std::size_t k = 0; k < kSpeedRows; ++k) all[k] = speedCaption(k);
    return all;
  }();
  return captions;
}

const std::array<std::string, kHours>& hourCaptions() {
  static const std::array<std::string, kHours> captions = [] {
    std::array<std::string, kHours> all;
    for (int h = 0; h < kHours; ++h) all[static_cast<std::size_t>(h)] = hourCaption(h);
    return all;
  }();
  return captions;
}

}  // namespace

int barLength(double share) {
  // Written as a negation so that a NaN share also gives 0.
  if (!(share > 0.0)) return 0;
  // Returning here also keeps a huge share away from the cast to int, which is undefined when the
  // value does not fit.
  if (share >= 100.0) return kAxisLength;
  int half = static_cast<int>(std::trunc(share)) / 2;
  // 50 % gives 25, raised to 26; 33.33 % gives 16, which stays. Below 100 % the half is at most
  // 49, so the result never passes 50.
  return half % 2 == 1 ? half + 1 : half;
}

std::string speedCaption(std::size_t row) {
  return rightAligned(speedWords()[row], 8) + " ";
}

std::string hourCaption(int hour) {
  std::string caption(1, ' ');
  caption += clockHour(hour, "");
  caption += " - ";
  // Hour 23 asks for hour 24 here, which shows as 12AM.
  caption += clockHour(hour + 1, "");
  caption += ' ';
  return caption;
}

void writeSpeedChartPage(BulletinText& out, const std::array<Count, kSpeedRows>& speedCounts) {
  writeChartPage(out, kSpeedChart, speedCaptions(), speedCounts);
}

void writeHourChartPage(BulletinText& out, const std::array<Count, kHours>& hourCounts) {
  writeChartPage(out, kHourChart, hourCaptions(), hourCounts);
}

}  // namespace quorvale
