/*
 * Lays out two tables of twelve rows from flat arrays of 24 counters, where row i sets entry i
 * beside entry i + 12. Rows and totals share putValueAfterColon, so the values have one format,
 * and the blanks passed to putTotalsRow bring its colons under those of the rows. The totals are
 * summed after the rows have been put into `out`; if one is out of range, the exception leaves the
 * page unfinished.
 */
#include "bulletin/speed_hour_tables.h"

#include "bulletin/page_layout.h"
#include "common/text.h"

namespace quorvale {

namespace {

constexpr std::size_t kValueWidth = 7;
// Also the distance in the arrays from a left-hand counter to its twin on the right.
constexpr std::size_t kPairs = 12;  // rows of each table

// The caption of a right-hand column: where it starts and how it ends.
struct RightCaption {
  std::size_t blanksBefore;  // after the left value
  std::string_view colon;    // between the caption and the value
};

// The hour table's right-hand caption stands one column further left in
// the ANSI file, with two blanks before its colon instead of one.
constexpr RightCaption kHourRightAnsi = {6, "  :"};
// Blanks, 13-character label and colon part add up to 22 columns either way, 6 + 13 + 3 or 7 + 13
// + 2, so the values on the right start in the same column in both files.
constexpr RightCaption kHourRightAscii = {7, " :"};

// The colour changes after the colon, which therefore keeps the caption's colour.
void putValueAfterColon(BulletinText& out, std::string_view colon, Count value) {
  put(out, colon);
  putColour(out, Colour::Red);
  putBlanks(out, 1);
  putNumber(out, value, kValueWidth);
}

void putTableRule(BulletinText& out, std::size_t length) {
  putBlanks(out, 15);
  putColour(out, Colour::Cyan);
  put(out, repeated(kRule, length));
  endLine(out);
}

void putTotalsRow(BulletinText& out, std::size_t blanksBefore, Count left,
                  std::size_t blanksBetween, Count right) {
  putBlanks(out, blanksBefore);
  putColour(out, Colour::Cyan);
  put(out, "Total");
  putValueAfterColon(out, " :", left);
  putBlanks(out, blanksBetween);
  putColour(out, Colour::Cyan);
  put(out, "Total");
  putValueAfterColon(out, " :", right);
  endLine(out);
}

}  // namespace

std::string clockHour(int hour, std::string_view gap) {
  // Hours 0, 12 and 24 leave a remainder of 0 and must read 12; 17 gives 5.
  int onClock = hour % 12 == 0 ? 12 : hour % 12;
  std::string text = decimalField(onClock, 2);
  text += gap;
  text += (hour % 24) < 12 ? "AM" : "PM";
  return text;
}

std::string hourLabel(int hour) {
  // For hour 23 the second half is clockHour(24): 24 % 24 is 0, so it reads "12 AM" and not "12
  // PM".
  return clockHour(hour, " ") + " - " + clockHour(hour + 1, " ");
}

void writeSpeedTablePage(BulletinText& out, const std::array<Count, kSpeedRows>& speedCounts) {
  const std::array<std::string, kSpeedRows>& words = speedWords();
  put(out, kNextPage);
  endLine(out);
  putTitle(out, 30, "-= Logon Baud Rates =-");
  endLine(out);

  putBlanks(out, 15);
  putColour(out, Colour::Cyan);
  put(out, "Normal Connection");
  putBlanks(out, 18);
  putColour(out, Colour::Cyan);
  put(out, "Error Connection ");
  endLine(out);
  // 51 is the visible width of a row: 6 + 2 + 8 on the left, 18 blanks, 7 + 2 + 8 on the right.
  putTableRule(out, 51);

  for (std::size_t i = 0; i < kPairs; ++i) {
    putBlanks(out, 15);
    putColour(out, Colour::Cyan);
    put(out, rightAligned(words[i], 6));
    putValueAfterColon(out, " :", speedCounts[i]);
    putBlanks(out, 18);
    putColour(out, Colour::Cyan);
    // One column wider than on the left, to make room for the E in "115200E".
    put(out, rightAligned(words[i + kPairs], 7));
    putValueAfterColon(out, " :", speedCounts[i + kPairs]);
    endLine(out);
  }

  putTableRule(out, 51);
  // 16 blanks and "Total" end in column 21, as do 15 blanks and a 6-column speed. On the right, 20
  // + 5 matches 18 + 7.
  putTotalsRow(out, 16, countsTotal(speedCounts, 0, kPairs - 1, "normal connection total"), 20,
               countsTotal(speedCounts, kPairs, 2 * kPairs - 1, "error connection total"));
  endLine(out);
}

void writeHourTablePage(BulletinText& out, const std::array<Count, kHours>& hourCounts) {
  const RightCaption& right = out.variant == Variant::Ansi ? kHourRightAnsi : kHourRightAscii;
  put(out, kNextPage);
  endLine(out);
  putTitle(out, 31, "-= Users Logon Hours =-");
  endLine(out);
  // Again the width of a row: 13 + 2 + 8 for the left half, then 22 columns up to the right-hand
  // value and 8 for the value.
  putTableRule(out, 53);

  for (std::size_t h = 0; h < kPairs; ++h) {
    putBlanks(out, 15);
    putColour(out, Colour::Cyan);
    put(out, hourLabel(static_cast<int>(h)));
    putValueAfterColon(out, " :", hourCounts[h]);
    putBlanks(out, right.blanksBefore);
    putColour(out, Colour::Cyan);
    put(out, hourLabel(static_cast<int>(h + kPairs)));
    putValueAfterColon(out, right.colon, hourCounts[h + kPairs]);
    endLine(out);
  }

  putTableRule(out, 53);
  putTotalsRow(out, 23, countsTotal(hourCounts, 0, kPairs - 1, "morning logon total"), 15,
               countsTotal(hourCounts, kPairs, 2 * kPairs - 1, "afternoon logon total"));
  endLine(out);
}

}  // namespace quorvale
