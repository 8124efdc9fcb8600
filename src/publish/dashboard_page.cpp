/*
 * Builds the HTML of the board's front page as one string, from the board's facts, its bulletin
 * pages and the records of its history. dashboardPage() joins the sections; the chart sections
 * turn their records into BarChart values, and barChartMarkup() writes each as an SVG drawing
 * followed by a table of the same numbers. The heat map takes a similar path of its own. Nothing
 * is kept between calls: the sections share constant tables, and several of these are read by
 * position, so their order matters. Without a counted night the page ends after the headline and
 * the bulletins.
 */
#include "publish/dashboard_page.h"

#include <algorithm>
#include <cstdio>

#include "common/html.h"

namespace quorvale {

namespace {

// The headline's rows: the figure's name and how its value is written.
struct HeadlineFigure {
  const char* name;
  bool hours;  // minutes written as hours
};
// The position is the figure's number everywhere: it also indexes `figures` of a night,
// kDashboardCounters and the `figure` numbers of the night charts. Moving a row here alone would
// put a name beside another figure's value.
static const HeadlineFigure kHeadlineFigures[kDashboardFigures] = {
    {"Calls", false},     {"New users", false}, {"Uploads", false},
    {"Downloads", false}, {"Messages", false},  {"Door hours", true},
};

// The headline's columns: the key of the span (as in the JSON export's top
// lists), its heading and its nights (0: all rows).
struct HeadlineSpan {
  const char* key;
  const char* heading;
  std::size_t nights;
};
static const HeadlineSpan kHeadlineSpans[] = {
    {"last_night", "Last night", 1},
    {"last_7_nights", "Last 7 nights", 7},
    {"last_30_nights", "Last 30 nights", 30},
    {"all_time", "All time", 0},
};

// The top lists' headings, in the order of kDashboardSpans.
static const char* const kTopSpanHeadings[kDashboardSpans.size()] = {"Last 7 nights",
                                                                     "Last 30 nights", "All time"};
// These keys end the ids of the top charts, as in "top-users-last-7-nights", and must stay in step
// with the headings above and with `records.top`.
static const char* const kTopSpanKeys[kDashboardSpans.size()] = {"last-7-nights", "last-30-nights",
                                                                 "all-time"};

// Row 0 of the heat map's counts is named Sunday, so the counts must be given with Sunday first.
static const char* const kWeekdays[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                         "Thursday", "Friday", "Saturday"};

// The heat map's colours from few logons to many, of the PC's palette.
static const int kHeatColours[] = {1, 3, 11, 14, 15};
// Taken from the array, so a colour added there changes the scale of the heat map with it. The
// 64-bit type keeps the level calculation in 64 bits.
constexpr std::int64_t kHeatLevels = sizeof kHeatColours / sizeof kHeatColours[0];

// The style of the front page, after that of every page.
std::string dashboardStyle() {
  std::string css =
      "h3{font-size:1.1em;color:#ffff55}\n"
      "main>section{margin:0 0 2em}\n"
      ".charts{display:flex;flex-wrap:wrap;gap:1em 2em}\n"
      "figure{margin:0 0 1em;flex:1 1 300px;min-width:0;max-width:640px}\n"
      "figcaption{color:#55ffff;margin:0 0 0.3em}\n"
      "svg{display:block;width:100%;height:auto}\n"
      "svg text{fill:#aaaaaa;font-family:monospace;font-size:12px}\n"
      ".axis{stroke:#555555;stroke-width:1}\n"
      ".cell{stroke:#333333;stroke-width:1}\n"
      ".scroll{overflow-x:auto;max-width:100%}\n"
      "table{border-collapse:collapse}\n"
      "th,td{padding:0.1em 0.6em;text-align:right}\n"
      "th[scope=row]{text-align:left}\n"
      "@media (max-width:600px){.figures{font-size:0.85em}}\n";
  return css + paletteClasses("k", "fill", 16);
}

// A coordinate with one decimal at most: 12, 12.5.
std::string coordinate(double value) {
  // Rounds before it drops the ".0", so 11.96 becomes "12.0" and then "12". The test expects a
  // point as the decimal sign, which the default C locale gives.
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  std::string out = text;
  if (out.ends_with(".0")) out.resize(out.size() - 2);
  return out;
}

// What a bar's <title> and its table row say: "2027-01-02, night 3: 45 calls".
std::string barText(const ChartBar& bar, const std::string& unit) {
  std::string label = bar.detail.empty() ? bar.label : bar.label + ", " + bar.detail;
  return label + ": " + std::to_string(bar.value) + " " + unit;
}

// Leaves the svg element open for the caller to close. The label refers to the caption that
// figureStart() writes under the same `id`, so both need the same one, and it must be unique on
// the page. The `id` is written unescaped. Drawings are 480 units wide, which the style scales to
// the space there is.
std::string svgStart(const std::string& id, const std::string& title, int height) {
  return "<svg viewBox=\"0 0 480 " + std::to_string(height) + "\" role=\"img\" aria-labelledby=\"" +
         id + "-title\">\n<title>" + htmlEscaped(title) + "</title>\n";
}

std::string text(double x, double y, const std::string& anchor, const std::string& content) {
  return "<text x=\"" + coordinate(x) + "\" y=\"" + coordinate(y) + "\" text-anchor=\"" + anchor +
         "\">" + htmlEscaped(content) + "</text>\n";
}

std::string rect(const std::string& classes, double x, double y, double width, double height,
                 const std::string& title) {
  return "<rect class=\"" + classes + "\" x=\"" + coordinate(x) + "\" y=\"" + coordinate(y) +
         "\" width=\"" + coordinate(width) + "\" height=\"" + coordinate(height) + "\"><title>" +
         htmlEscaped(title) + "</title></rect>\n";
}

std::string line(double x1, double y1, double x2, double y2) {
  return "<line class=\"axis\" x1=\"" + coordinate(x1) + "\" y1=\"" + coordinate(y1) + "\" x2=\"" +
         coordinate(x2) + "\" y2=\"" + coordinate(y2) + "\"/>\n";
}

// The table of a chart's numbers, behind a toggle.
std::string numbersTable(const std::vector<std::string>& headings,
                         const std::vector<std::vector<std::string>>& rows) {
  std::string out =
      "<details>\n<summary>The numbers</summary>\n<div class=\"scroll\">\n<table>\n"
      "<thead>\n<tr>";
  for (const std::string& heading : headings) {
    out += "<th scope=\"col\">" + htmlEscaped(heading) + "</th>";
  }
  out += "</tr>\n</thead>\n<tbody>\n";
  for (const std::vector<std::string>& row : rows) {
    out += "<tr>";
    for (std::size_t c = 0; c < row.size(); ++c) {
      // The first cell names its row and becomes a row header, which the style aligns left. Each
      // row must have as many cells as there are headings, since nothing here fills a gap.
      out += c == 0 ? "<th scope=\"row\">" + htmlEscaped(row[c]) + "</th>"
                    : "<td>" + htmlEscaped(row[c]) + "</td>";
    }
    out += "</tr>\n";
  }
  return out + "</tbody>\n</table>\n</div>\n</details>\n";
}

// Starts from 0, so a chart without bars or with zeros alone gives 0; the callers test for that
// before they divide by it.
std::int64_t largest(const std::vector<ChartBar>& bars) {
  std::int64_t most = 0;
  for (const ChartBar& bar : bars) most = std::max(most, bar.value);
  return most;
}

// Upright bars over the plot from x 44 to 472 and y 12 to 150, the largest
// value at the top, labels under the bars as many as fit.
std::string uprightBars(const BarChart& chart) {
  constexpr double kLeft = 44, kRight = 472, kTop = 12, kBottom = 150;
  std::string out = svgStart(chart.id, chart.title, 172);
  std::int64_t most = largest(chart.bars);
  // The chart needs at least one bar, as the plot's width is divided by their number. A bar takes
  // four fifths of its slot, but at least one unit, so that very many bars still show.
  double slot = (kRight - kLeft) / static_cast<double>(chart.bars.size());
  double width = std::max(1.0, slot * 0.8);
  std::size_t longest = 1;
  for (const ChartBar& bar : chart.bars) longest = std::max(longest, bar.label.size());
  // Labels every step-th bar, allowing 7.2 units a character and a gap of 8. For the 24 hours a
  // slot is about 17.8 and a label needs 22.4, a ratio of 1.26, so the step is 2. Ten-character
  // dates over 30 bars need 80 in slots of about 14.3, which gives 6.
  std::size_t step = std::max<std::size_t>(
      1, static_cast<std::size_t>((static_cast<double>(longest) * 7.2 + 8) / slot) + 1);
  out += line(kLeft, kBottom, kRight, kBottom) + line(kLeft, kTop, kLeft, kBottom);
  out += text(kLeft - 6, kTop + 4, "end", std::to_string(most));
  out += text(kLeft - 6, kBottom + 4, "end", "0");
  for (std::size_t i = 0; i < chart.bars.size(); ++i) {
    const ChartBar& bar = chart.bars[i];
    // SVG's y grows downwards, so a bar starts at the bottom less its height. A value of 45 with a
    // largest of 90 is 69 of the 138 units high and starts at y 81.
    double height =
        most == 0 ? 0
                  : (kBottom - kTop) * static_cast<double>(bar.value) / static_cast<double>(most);
    double x = kLeft + slot * static_cast<double>(i) + (slot - width) / 2;
    out += rect("bar k" + std::to_string(bar.colour), x, kBottom - height, width, height,
                barText(bar, chart.unit));
    if (i % step == 0) out += text(x + width / 2, kBottom + 16, "middle", bar.label);
  }
  return out + "</svg>\n";
}

// One row of 20 a bar: its label from x 4 (cut at 24 characters), the bar
// from x 184, as long as 230 for the largest value, its value after it.
std::string barsAcross(const BarChart& chart) {
  constexpr double kRow = 20, kStart = 184, kLongest = 230;
  int height = static_cast<int>(kRow * static_cast<double>(chart.bars.size())) + 8;
  std::string out = svgStart(chart.id, chart.title, height);
  std::int64_t most = largest(chart.bars);
  for (std::size_t i = 0; i < chart.bars.size(); ++i) {
    const ChartBar& bar = chart.bars[i];
    double y = 4 + kRow * static_cast<double>(i);
    double length =
        most == 0 ? 0 : kLongest * static_cast<double>(bar.value) / static_cast<double>(most);
    std::string label = bar.label;
    // Keeps 23 characters and a "~", 24 in all. The full name remains in the bar's title and in
    // the table of numbers.
    if (label.size() > 24) label = label.substr(0, 23) + "~";
    out += text(4, y + 14, "start", label);
    // A value of 0 is drawn as a sliver one unit long, unlike an upright bar, which then has no
    // height.
    out += rect("bar k" + std::to_string(bar.colour), kStart, y + 3, std::max(length, 1.0), 14,
                barText(bar, chart.unit));
    // The longest bar ends at x 414 and its number starts at 420, which leaves 60 units for the
    // digits before the edge at 480.
    out += text(kStart + length + 6, y + 14, "start", std::to_string(bar.value));
  }
  return out + "</svg>\n";
}

std::string figureStart(const std::string& id, const std::string& title) {
  return "<figure id=\"" + id + "\">\n<figcaption id=\"" + id + "-title\">" + htmlEscaped(title) +
         "</figcaption>\n";
}

// Takes plain text, as it escapes what it is given. Where a sentence contains markup, such as the
// result of timeMarkup(), the sections write the paragraph themselves.
std::string paragraph(const std::string& content) {
  return "<p>" + htmlEscaped(content) + "</p>\n";
}

// Keeps the order of the rows and points into `nights`, so the result must not outlive that vector
// or be used after it changes. The callers take the last pointer as the latest night.
std::vector<const DashboardNight*> countedNights(const std::vector<DashboardNight>& nights) {
  std::vector<const DashboardNight*> counted;
  for (const DashboardNight& night : nights) {
    if (!night.beforeHistory) counted.push_back(&night);
  }
  return counted;
}

std::string figureText(std::size_t figure, std::int64_t value) {
  return kHeadlineFigures[figure].hours ? hoursText(value) : std::to_string(value);
}

std::string headlineSection(const DashboardRecords& records) {
  std::string out = "<section id=\"figures\">\n<h2>The board in figures</h2>\n";
  std::vector<const DashboardNight*> counted = countedNights(records.nights);
  if (!records.history || counted.empty()) {
    return out +
           paragraph(
               "No night is in the history yet: the figures and charts of this page begin "
               "with the first night that a run counts.") +
           "</section>\n";
  }
  const DashboardNight& last = *counted.back();
  std::string nights =
      counted.size() == 1 ? "One night is" : std::to_string(counted.size()) + " nights are";
  out +=
      "<p>" + nights + " in the history, the last counted " + timeMarkup(last.countedAt) +
      ".</p>\n<div class=\"scroll figures\">\n<table>\n<thead>\n<tr><th scope=\"col\">Figure</th>";
  for (const HeadlineSpan& span : kHeadlineSpans) {
    out += std::string("<th scope=\"col\">") + span.heading + "</th>";
  }
  out += "</tr>\n</thead>\n<tbody>\n";
  // The table runs by figure and then by span, so the sums of each span are made first. They get
  // all the rows, not just the counted ones: "All time" includes those from before the history.
  std::vector<std::array<std::int64_t, kDashboardFigures>> sums;
  for (const HeadlineSpan& span : kHeadlineSpans) {
    sums.push_back(figuresOver(records.nights, span.nights));
  }
  for (std::size_t f = 0; f < kDashboardFigures; ++f) {
    out += std::string("<tr><th scope=\"row\">") + kHeadlineFigures[f].name + "</th>";
    for (std::size_t s = 0; s < sums.size(); ++s) {
      out += std::string("<td data-figure=\"") + kDashboardCounters[f] + "\" data-span=\"" +
             kHeadlineSpans[s].key + "\">" + figureText(f, sums[s][f]) + "</td>";
    }
    out += "</tr>\n";
  }
  return out + "</tbody>\n</table>\n</div>\n</section>\n";
}

std::string bulletinsSection(const std::vector<SitePage>& pages) {
  std::string out = "<section id=\"bulletins\">\n<h2>Bulletins</h2>\n<ul>\n";
  for (const SitePage& page : pages) {
    std::size_t count = page.screens.size();
    out += "<li><a href=\"" + htmlEscaped(page.name) + ".html\">" + htmlEscaped(page.title) +
           "</a> (" + htmlEscaped(page.fileName) + ", " + std::to_string(count) +
           (count == 1 ? " screen" : " screens") + ")</li>\n";
  }
  return out + "</ul>\n</section>\n";
}

std::string nightsSection(const DashboardRecords& records) {
  struct NightChart {
    const char* id;
    const char* title;
    const char* unit;
    std::size_t figure;
    int colour;
  };
  // The fourth value is a position in kHeadlineFigures: 0 for calls, 1 for new users and 3 for
  // downloads.
  static const NightChart kNightCharts[] = {
      {"calls-per-night", "Calls per night", "calls", 0, 11},
      {"new-users-per-night", "New users per night", "new users", 1, 10},
      {"downloads-per-night", "Downloads per night", "downloads", 3, 14},
  };
  std::string out = "<section id=\"nights\">\n<h2>Night by night</h2>\n";
  std::vector<const DashboardNight*> counted = countedNights(records.nights);
  // dashboardPage() calls this with at least one counted night, which is why fewer than two can be
  // put as "only one".
  if (counted.size() < 2) {
    return out +
           paragraph(
               "Only one night has been counted so far: the charts night by night begin "
               "with the second.") +
           "</section>\n";
  }
  // The comparison comes before the unsigned subtraction, which would wrap with few nights. With
  // five nights more than kChartNights, the first five are left out.
  std::size_t first = counted.size() > kChartNights ? counted.size() - kChartNights : 0;
  out += paragraph("The last " + std::to_string(counted.size() - first) +
                   " nights, by the date they were counted.") +
         "<div class=\"charts\">\n";
  for (const NightChart& kind : kNightCharts) {
    BarChart chart{kind.id, kind.title, "date counted", kind.unit, "night", false, {}};
    for (std::size_t n = first; n < counted.size(); ++n) {
      const DashboardNight& night = *counted[n];
      // The first ten characters of the time are its date. Two nights counted on one date get the
      // same label, and the night number in the detail tells them apart.
      chart.bars.push_back({night.countedAt.substr(0, 10), "night " + std::to_string(night.night),
                            night.figures[kind.figure], kind.colour});
    }
    out += barChartMarkup(chart);
  }
  return out + "</div>\n</section>\n";
}

std::string hoursSection(const DashboardRecords& records) {
  std::string out = "<section id=\"hours\">\n<h2>When callers log on</h2>\n";
  std::int64_t all = 0;
  for (std::int64_t logons : records.hours) all += logons;
  if (all == 0) {
    return out + paragraph("No remote logon is in the history yet.") + "</section>\n";
  }
  BarChart chart{
      "logons-by-hour", "Remote logons by hour of the day", "hour", "logons", "", false, {}};
  for (std::size_t h = 0; h < 24; ++h) {
    char label[8];
    std::snprintf(label, sizeof label, "%02zu", h);
    chart.bars.push_back({label, "", records.hours[h], 11});
  }
  out += "<div class=\"charts\">\n" + barChartMarkup(chart);
  // The counts by weekday are added up separately from those by hour, so the map is left out when
  // they hold nothing, even if the hour chart has logons.
  std::int64_t dated = 0;
  for (const auto& day : records.weekdayHours) {
    for (std::int64_t logons : day) dated += logons;
  }
  if (dated > 0) {
    out += heatMapMarkup("logons-by-weekday-and-hour",
                         "Remote logons by day of the week and hour (brighter: more)",
                         records.weekdayHours);
  }
  return out + "</div>\n</section>\n";
}

std::string speedsSection(const DashboardRecords& records) {
  std::string out = "<section id=\"speeds\">\n<h2>Connection speeds</h2>\n";
  if (records.speeds.empty()) {
    return out + paragraph("No logon is in the history yet.") + "</section>\n";
  }
  out += paragraph(
      "Every speed word of the logon lines, all time; in yellow those that the "
      "bulletins' speed table leaves out.");
  BarChart chart{
      "logons-by-speed", "Logons by connection speed", "speed", "logons", "note", true, {}};
  for (const DashboardSpeed& speed : records.speeds) {
    // A word outside the bulletins' table gets a note and colour 14, the yellow that the paragraph
    // above promises. When no speed has a note, barChartMarkup() leaves the note column out.
    chart.bars.push_back({speed.word == "0" ? "0 (local)" : speed.word,
                          speed.inTable ? "" : "not in the bulletins' table", speed.logons,
                          speed.inTable ? 11 : 14});
  }
  return out + barChartMarkup(chart) + "</section>\n";
}

// The chart of a top list, or a line saying that it is empty.
std::string topChart(const std::string& id, const std::string& title, const std::string& unit,
                     const std::vector<HistoryTopEntry>& entries, bool withMinutes, int colour) {
  // An empty list keeps its figure, id and caption, so the page has the same places whether or not
  // there are entries.
  if (entries.empty()) {
    return figureStart(id, title) + paragraph("None yet.") + "</figure>\n";
  }
  BarChart chart{id, title, "name", unit, withMinutes ? "minutes" : "", true, {}};
  for (const HistoryTopEntry& entry : entries) {
    chart.bars.push_back({entry.name, withMinutes ? std::to_string(entry.minutes) + " minutes" : "",
                          entry.value, colour});
  }
  return barChartMarkup(chart);
}

std::string topSection(const DashboardRecords& records) {
  std::string out = "<section id=\"top\">\n<h2>Top of the board</h2>\n";
  for (std::size_t s = 0; s < kDashboardSpans.size(); ++s) {
    const DashboardTopLists& lists = records.top[s];
    std::string key = kTopSpanKeys[s];
    std::string span = kTopSpanHeadings[s];
    out += "<h3>" + span + "</h3>\n<div class=\"charts\">\n";
    out += topChart("top-users-" + key, "Top callers, " + span, "calls", lists.callers, false, 11);
    out += topChart("top-files-" + key, "Top downloads, " + span, "downloads", lists.downloads,
                    false, 14);
    out +=
        topChart("top-doors-" + key, "Top doors, " + span, "times opened", lists.doors, true, 10);
    out += topChart("top-conferences-" + key, "Top conferences, " + span, "messages",
                    lists.conferences, false, 13);
    out += "</div>\n";
  }
  return out + "</section>\n";
}

}  // namespace

// Walks back from the newest row, so `nights` must be ordered oldest first. A `count` above 0
// passes over rows from before the history without counting them: asked for 7 with 10 counted
// nights it sums the last 7, and with 3 it sums those 3. A `count` of 0 sums every row, including
// the ones passed over otherwise.
std::array<std::int64_t, kDashboardFigures> figuresOver(const std::vector<DashboardNight>& nights,
                                                        std::size_t count) {
  std::array<std::int64_t, kDashboardFigures> sums{};
  std::size_t taken = 0;
  for (auto night = nights.rbegin(); night != nights.rend(); ++night) {
    if (count != 0 && night->beforeHistory) continue;
    if (count != 0 && taken == count) break;
    ++taken;
    for (std::size_t f = 0; f < kDashboardFigures; ++f) sums[f] += night->figures[f];
  }
  return sums;
}

std::string hoursText(std::int64_t minutes) {
  // Rounds to the nearest tenth of an hour with whole numbers: the 30 is half the divisor. 90
  // minutes give 930 / 60 = 15, "1.5"; 45 give 480 / 60 = 8, "0.8"; 44 give 470 / 60 = 7, "0.7".
  // The minutes must not be negative, or the remainder would bring a sign of its own.
  std::int64_t tenths = (minutes * 10 + 30) / 60;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

std::string barChartMarkup(const BarChart& chart) {
  std::string out = figureStart(chart.id, chart.title);
  out += chart.across ? barsAcross(chart) : uprightBars(chart);
  std::vector<std::vector<std::string>> rows;
  bool details = false;
  // One bar with a detail gives every row a detail cell, so this must be known before the first
  // row is built. Otherwise rows and headings could differ in length.
  for (const ChartBar& bar : chart.bars) details = details || !bar.detail.empty();
  for (const ChartBar& bar : chart.bars) {
    std::vector<std::string> row = {bar.label};
    if (details) row.push_back(bar.detail);
    row.push_back(std::to_string(bar.value));
    rows.push_back(std::move(row));
  }
  std::vector<std::string> headings = {chart.column};
  if (details) headings.push_back(chart.detailColumn);
  headings.push_back(chart.unit);
  return out + numbersTable(headings, rows) + "</figure>\n";
}

std::string heatMapMarkup(const std::string& id, const std::string& title,
                          const std::array<std::array<std::int64_t, 24>, 7>& logons) {
  constexpr double kLeft = 36, kTop = 4, kCell = 18;
  constexpr double kWidth = (472 - kLeft) / 24;
  // The height repeats kTop and kCell as whole numbers: 4 above, seven rows of 18 and 20 for the
  // hour labels, 150 in all. A change to either constant must be made here too.
  std::string out = figureStart(id, title) + svgStart(id, title, 4 + 7 * 18 + 20);
  std::int64_t most = 0;
  for (const auto& day : logons) {
    for (std::int64_t n : day) most = std::max(most, n);
  }
  std::vector<std::vector<std::string>> rows;
  for (std::size_t d = 0; d < 7; ++d) {
    double y = kTop + kCell * static_cast<double>(d);
    out += text(kLeft - 4, y + 13, "end", std::string(kWeekdays[d]).substr(0, 3));
    std::vector<std::string> row = {kWeekdays[d]};
    for (std::size_t h = 0; h < 24; ++h) {
      std::int64_t n = logons[d][h];
      // Maps 1 to `most` onto levels 0 to 4, and no logons onto -1, which is drawn in colour 0.
      // With a largest count of 10, 2 gives 9 / 10 = 0, 3 gives 14 / 10 = 1 and 10 gives 49 / 10 =
      // 4. Without the "- 1" the largest count would give 5, one past the last colour.
      std::int64_t level = n == 0 || most == 0 ? -1 : (n * kHeatLevels - 1) / most;
      char hours[32];
      std::snprintf(hours, sizeof hours, "%02zu:00-%02zu:59", h, h);
      out += rect(std::string("bar cell k") +
                      std::to_string(level < 0 ? 0 : kHeatColours[static_cast<std::size_t>(level)]),
                  kLeft + kWidth * static_cast<double>(h), y, kWidth, kCell,
                  std::string(kWeekdays[d]) + " " + hours + ": " + std::to_string(n) + " logons");
      row.push_back(std::to_string(n));
    }
    rows.push_back(std::move(row));
  }
  std::vector<std::string> headings = {"day"};
  for (std::size_t h = 0; h < 24; ++h) {
    char label[8];
    std::snprintf(label, sizeof label, "%02zu", h);
    headings.push_back(label);
    // Labels every third hour, centred under its column; the table's headings name all 24.
    if (h % 3 == 0)
      out += text(kLeft + kWidth * (static_cast<double>(h) + 0.5), kTop + 7 * kCell + 15, "middle",
                  label);
  }
  return out + "</svg>\n" + numbersTable(headings, rows) + "</figure>\n";
}

std::string dashboardPage(const BoardFacts& board, const std::vector<SitePage>& pages,
                          const DashboardRecords& records) {
  std::string out = pageStart(board.name, dashboardStyle());
  out += "<header>\n<h1>" + htmlEscaped(board.name) +
         "</h1>\n<p>System operator: " + htmlEscaped(board.sysop) + "</p>\n<p>Bulletins written " +
         timeMarkup(board.written) + ", pages made " + timeMarkup(board.made) +
         "</p>\n</header>\n<main>\n";
  out += headlineSection(records) + bulletinsSection(pages);
  // The same test as in headlineSection(), which has then already said that the history is empty.
  // The sections below it can count on at least one counted night.
  if (records.history && !countedNights(records.nights).empty()) {
    out += nightsSection(records) + hoursSection(records) + speedsSection(records) +
           topSection(records);
  }
  return out + "</main>\n" + kPageEnd;
}

}  // namespace quorvale
