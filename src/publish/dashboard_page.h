// The front page of the web site (index.html): the board at a glance from
// its history. The headline figures of the last night, the last 7 and 30
// nights and all time; bar charts of the calls, new users and downloads of
// each of the last 90 nights; the remote logons by hour and as a heat map
// by day of the week and hour; the logons by connection speed (the speed
// words that the bulletins' table leaves out among them); the top users,
// files, doors and conferences of the last 7 and 30 nights and of all time;
// and a link to every bulletin page. The charts are SVG inside the page, in
// the colours of the PC's palette, each with a title, a <title> on every bar
// and its numbers in a table, for screen readers. A board without a history,
// or with one night, gets a page that says so instead of empty charts.
// Everything is made from records (history/history_dashboard.h), bytes out.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "history/history_dashboard.h"
#include "publish/site_pages.h"

namespace quorvale {

// The nights a per-night chart shows at most.
constexpr std::size_t kChartNights = 90;

// The sums of the headline's figures over the last `count` nights counted
// (the totals before the history left out); all rows when `count` is 0.
std::array<std::int64_t, kDashboardFigures> figuresOver(const std::vector<DashboardNight>& nights,
                                                        std::size_t count);

// Minutes as hours with one decimal, rounded: 90 -> "1.5".
std::string hoursText(std::int64_t minutes);

// One bar of a chart.
struct ChartBar {
  std::string label;   // under the bar or beside it: "2027-01-02", "07", "KAREN RAY BELL"
  std::string detail;  // what the bar's <title> and the table say besides: "night 3", ""
  std::int64_t value = 0;
  int colour = 11;  // of the PC's palette
};

// A bar chart: upright bars side by side (nights, hours), or, across, one
// row per bar with its label beside it (speeds, top lists).
struct BarChart {
  std::string id;            // the figure's element id: "calls-per-night"
  std::string title;         // "Calls per night"
  std::string column;        // the numbers table's heading of the labels: "night"
  std::string unit;          // of the values: "calls"
  std::string detailColumn;  // the table's heading of the bars' details, when they have some
  bool across = false;
  std::vector<ChartBar> bars;
};

// The chart as a <figure>: its title, the SVG and the table of its numbers.
std::string barChartMarkup(const BarChart& chart);

// The logons by day of the week (0 Sunday) and hour as a <figure> holding a
// heat map of 7 rows of 24 cells and the table of its numbers.
std::string heatMapMarkup(const std::string& id, const std::string& title,
                          const std::array<std::array<std::int64_t, 24>, 7>& logons);

// The whole front page: the board, the links to `pages` in the order given
// and the figures and charts of `records`.
std::string dashboardPage(const BoardFacts& board, const std::vector<SitePage>& pages,
                          const DashboardRecords& records);

}  // namespace quorvale
