/*
 * Builds made-up records in memory, renders them and compares the resulting text with expected
 * fragments, so the wording, attribute order and line breaks of the page are part of what is
 * checked. The figures of a night follow from its number, which lets the tests work out sums,
 * labels and the first night shown by arithmetic. The tests cover the headline sums, the charts
 * and their limit of nights, and the pages of boards with little or no history.
 */
#include "publish/dashboard_page.h"

#include <gtest/gtest.h>

#include <regex>

namespace quorvale {
namespace {

// The apostrophe, angle brackets and ampersand must come out as entities; the heading check in the
// last test relies on them.
const BoardFacts kBoard{"Dragon's <Lair>", "Sam & Sue", "2026-12-24T06:44:13",
                        "2026-12-24T07:00:05"};

// Night n counted on day n of January, n calls, n + 100 downloads, n door minutes.
DashboardNight night(std::int64_t n) {
  // The day stays between 1 and 28, so dates repeat after 28 nights: night 41 gives 41 % 28 + 1 =
  // 14, the date the headline test looks for.
  char when[40];
  std::snprintf(when, sizeof when, "2027-01-%02dT04:00:00+01:00", static_cast<int>(n % 28 + 1));
  return {n, false, when, {n, 1, 0, n + 100, 0, n}};
}

// With totalsBefore, a row of earlier totals takes number 1 and the counted nights move up by one,
// so 40 nights are numbered 2 to 41.
DashboardRecords withNights(std::int64_t count, bool totalsBefore = false) {
  DashboardRecords records;
  records.history = true;
  if (totalsBefore)
    records.nights.push_back({1, true, "2027-01-01T00:00:00+01:00", {1000, 50, 0, 0, 0, 600}});
  for (std::int64_t n = 1; n <= count; ++n)
    records.nights.push_back(night(n + (totalsBefore ? 1 : 0)));
  // The same three logons appear by hour, by weekday and hour, and by speed (2 + 1); the three
  // have to be kept in step when changed.
  records.hours[20] = 3;
  records.weekdayHours[5][20] = 3;
  records.speeds = {{"2400", true, 2}, {"28800", false, 1}};
  return records;
}

// The number of elements "<rect class=\"bar" in the figure of id `id`.
int barsOf(const std::string& page, const std::string& id) {
  std::size_t start = page.find("<figure id=\"" + id + "\">");
  if (start == std::string::npos) return -1;
  std::size_t end = page.find("</figure>", start);
  std::string figure = page.substr(start, end - start);
  int bars = 0;
  // The class is left unclosed in the search, so class names that merely begin with "bar" count
  // too. Stepping on by one character keeps the same match from being found again.
  for (std::size_t at = 0; (at = figure.find("<rect class=\"bar", at)) != std::string::npos; ++at) {
    ++bars;
  }
  return bars;
}

TEST(DashboardPage, HeadlineSumsOverTheLastNightsAndAllRows) {
  // Nights 2 to 41 after the totals before the history.
  DashboardRecords records = withNights(40, true);
  struct Case {
    std::size_t count;
    std::int64_t calls;
    std::int64_t newUsers;
  };
  // Calls equal the night's number, so the last 30 nights are 12 to 41 and sum to 795. Asking for
  // 100 takes the 40 there are, 860, while 0 also adds the earlier row's 1000, giving 1860.
  const Case cases[] = {
      {1, 41, 1},
      {7, 41 + 40 + 39 + 38 + 37 + 36 + 35, 7},
      {30, (41 + 12) * 30 / 2, 30},
      {0, 1000 + (2 + 41) * 40 / 2, 50 + 40},  // the totals before the history count
      {100, (2 + 41) * 40 / 2, 40},            // the totals before the history do not
  };
  for (const Case& c : cases) {
    auto sums = figuresOver(records.nights, c.count);
    EXPECT_EQ(sums[0], c.calls) << c.count;
    EXPECT_EQ(sums[1], c.newUsers) << c.count;
  }
  // Halves round up: 3 minutes are 0.05 hours and give 0.1, while 2 stay at 0.0. 599 minutes are
  // 9.98 hours and must carry into 10.0.
  for (auto [minutes, text] : std::vector<std::pair<std::int64_t, std::string>>{
           {0, "0.0"}, {2, "0.0"}, {3, "0.1"}, {90, "1.5"}, {599, "10.0"}, {61, "1.0"}}) {
    EXPECT_EQ(hoursText(minutes), text) << minutes;
  }

  std::string page = dashboardPage(kBoard, {}, records);
  EXPECT_NE(page.find("<td data-figure=\"logons\" data-span=\"last_night\">41</td>"),
            std::string::npos);
  EXPECT_NE(page.find("<td data-figure=\"door_minutes_total\" data-span=\"all_time\">" +
                      hoursText(600 + (2 + 41) * 40 / 2) + "</td>"),
            std::string::npos);
  // The records hold 41 rows, but the row of earlier totals is not counted as a night.
  EXPECT_NE(page.find("40 nights are in the history, the last counted <time "
                      "datetime=\"2027-01-14T04:00:00+01:00\">"),
            std::string::npos);
}

TEST(DashboardPage, ChartsHaveABarPerNightOrHourAndTheirNumbers) {
  struct Case {
    std::int64_t nights;
    int shown;  // bars of a per-night chart
  };
  // Below, at and above kChartNights: of 95 nights the bars are 6 to 95, so "night 5: " must be
  // absent.
  for (const Case& c : {Case{2, 2}, Case{90, 90}, Case{95, 90}}) {
    std::string page = dashboardPage(kBoard, {}, withNights(c.nights));
    for (const char* id : {"calls-per-night", "new-users-per-night", "downloads-per-night"}) {
      EXPECT_EQ(barsOf(page, id), c.shown) << id << " " << c.nights;
    }
    // Hours without logons still get a bar, as the records fill just hour 20.
    EXPECT_EQ(barsOf(page, "logons-by-hour"), 24);
    EXPECT_EQ(barsOf(page, "logons-by-weekday-and-hour"), 7 * 24);
    EXPECT_EQ(barsOf(page, "logons-by-speed"), 2);
    // The last night shown is the last counted, the first 89 nights before it.
    std::string last =
        "night " + std::to_string(c.nights) + ": " + std::to_string(c.nights + 100) + " downloads";
    EXPECT_NE(page.find(last), std::string::npos) << last;
    std::string first = "night " + std::to_string(c.nights - c.shown + 1) + ": ";
    EXPECT_NE(page.find(first), std::string::npos) << first;
    // The colon ends the number, so "night 5: " cannot match night 50, nor can night 95 match it.
    std::string before = "night " + std::to_string(c.nights - c.shown) + ": ";
    EXPECT_EQ(page.find(before), std::string::npos) << before;
  }

  // A chart: its title for screen readers, a <title> on each bar, the table.
  BarChart chart{"top-x",
                 "Top <x>",
                 "name",
                 "calls",
                 "",
                 true,
                 {{"A&B", "", 4, 11}, {"<script>", "", 2, 11}, {"C", "", 0, 11}}};
  std::string markup = barChartMarkup(chart);
  EXPECT_NE(markup.find("<figcaption id=\"top-x-title\">Top &lt;x&gt;</figcaption>"),
            std::string::npos);
  EXPECT_NE(markup.find("role=\"img\" aria-labelledby=\"top-x-title\""), std::string::npos);
  EXPECT_NE(markup.find("<title>A&amp;B: 4 calls</title>"), std::string::npos);
  // With no detail column the number's cell follows the label directly.
  EXPECT_NE(markup.find("<th scope=\"row\">&lt;script&gt;</th><td>2</td>"), std::string::npos);
  EXPECT_EQ(markup.find("<script"), std::string::npos);
  // The largest bar is 230 long, the others in proportion.
  EXPECT_NE(markup.find("width=\"230\" height=\"14\"><title>A&amp;B"), std::string::npos);
  // Half the largest value gives half the length: 2 / 4 * 230 = 115.
  EXPECT_NE(markup.find("width=\"115\" height=\"14\"><title>&lt;script&gt;"), std::string::npos);
}

TEST(DashboardPage, FewNightsSaySoInsteadOfEmptyCharts) {
  SitePage main{"Main bulletin", "bulletin", "BULLETIN.ANS", {}};
  main.screens.resize(3);
  struct Case {
    const char* name;
    DashboardRecords records;
    const char* says;
    bool charts;  // any chart at all
  };
  // One counted night whose hours and speeds are emptied, so that no chart has anything to draw.
  DashboardRecords silent = withNights(1);
  silent.hours = {};
  silent.weekdayHours = {};
  silent.speeds.clear();
  const Case cases[] = {
      {"no history", DashboardRecords{}, "No night is in the history yet", false},
      {"one night", withNights(1), "Only one night has been counted so far", true},
      {"one night without remote logons", silent, "No remote logon is in the history yet", false},
  };
  for (const Case& c : cases) {
    std::string page = dashboardPage(kBoard, {main}, c.records);
    EXPECT_NE(page.find(c.says), std::string::npos) << c.name;
    // The three per-night charts share this id ending, so one search covers them.
    EXPECT_EQ(page.find("-per-night"), std::string::npos) << c.name;
    EXPECT_EQ(page.find("<svg") != std::string::npos, c.charts) << c.name;
    EXPECT_NE(page.find("<li><a href=\"bulletin.html\">Main bulletin</a> (BULLETIN.ANS, 3 "
                        "screens)</li>"),
              std::string::npos)
        << c.name;
    EXPECT_NE(page.find("<h1>Dragon&#39;s &lt;Lair&gt;</h1>\n<p>System operator: Sam &amp; "
                        "Sue</p>"),
              std::string::npos)
        << c.name;
  }
  // With one night: the hours and the speeds are drawn, the top lists say
  // when they are empty.
  std::string page = dashboardPage(kBoard, {main}, withNights(1));
  EXPECT_EQ(barsOf(page, "logons-by-hour"), 24);
  EXPECT_NE(page.find("<figure id=\"top-users-all-time\">\n<figcaption id=\"top-users-all-time-"
                      "title\">Top callers, All time</figcaption>\n<p>None yet.</p>"),
            std::string::npos);
  // Self-contained: nothing fetched, no script.
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("url("), std::string::npos);
  // Matches http, https and scheme-less "//" addresses; relative links such as bulletin.html are
  // allowed.
  EXPECT_EQ(std::regex_search(page, std::regex("(src|href)=\"(https?:)?//")), false);
}

}  // namespace
}  // namespace quorvale
