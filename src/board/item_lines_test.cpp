// The item lines: what the analysis writes to an extract reads back as the
// same use, and a data-file line that does not hold its numbers is named.
#include "board/item_lines.h"

#include <gtest/gtest.h>

#include <string>

#include "common/failure.h"

namespace quorvale {
namespace {

// The name written and the name read back are kept apart because reading returns the field with
// its padding: "LORD" comes back as 37 blanks and "LORD".
struct UseCase {
  const ItemLines* lines;
  const char* name;
  Count minutes;
  const char* line;    // as written, without line end
  const char* readAs;  // the name the phase reads back
};

const UseCase kUses[] = {
    {&kDownloadLines, "FILE.ZIP", 0, "    FILE.ZIP", "    FILE.ZIP"},
    // A file name wider than its field is written and read whole.
    {&kDownloadLines, "AVERYLONGNAME.ZIP", 0, "AVERYLONGNAME.ZIP", "AVERYLONGNAME.ZIP"},
    {&kConferenceLines, "Main Board", 0, "                               Main Board",
     "                               Main Board"},
    {&kDoorLines, "LORD", 20, "                                     LORD       20",
     "                                     LORD"},
    // Minutes wider than their 9 columns follow the fixed name field whole.
    {&kDoorLines, "LORD", 2147483647, "                                     LORD2147483647",
     "                                     LORD"},
    {&kDoorLines, "", -5, "                                                -5",
     "                                         "},
};

TEST(ItemLines, ExtractLinesReadBackAsWritten) {
  for (const UseCase& c : kUses) {
    char buffer[128];
    // putItemUseLine() gets no buffer size, so the bound must be checked before it writes; a
    // failed ASSERT leaves the test in time.
    ASSERT_LE(itemUseLineMost(*c.lines, c.name), sizeof buffer);
    char* end = putItemUseLine(buffer, *c.lines, c.name, c.minutes);
    std::string line(buffer, end);
    EXPECT_EQ(line, c.line);
    // Proves the bound on real output: the 17-character file name reaches its bound of max(17, 12)
    // exactly.
    EXPECT_LE(line.size(), itemUseLineMost(*c.lines, c.name));
    TextReader extract = TextReader::fromBytes(line + "\r\n", extractFileOf(*c.lines));
    ItemUse use = readItemUse(extract, *c.lines);
    EXPECT_EQ(use.name, c.readAs) << c.line;
    // Sets without minutes must report 0, whatever the case holds.
    EXPECT_EQ(use.minutes, c.lines->withMinutes ? c.minutes : 0) << c.line;
    EXPECT_TRUE(extract.atEnd());
  }
}

TEST(ItemLines, DataFileLinesRoundTripInEveryForm) {
  // Takes both ends of the 32-bit range, at 10 and 11 characters, so each still has a blank before
  // it in its 12 columns, even in the form without a gap. The lowest value is written as a
  // subtraction because 2147483648 alone does not fit a 32-bit int.
  ItemRecord door{std::string(41, 'D'), 2147483647, -2147483647 - 1};
  struct Form {
    const ItemLines* lines;
    const DataFileForm* form;
  };
  const Form forms[] = {{&kDoorLines, &kDoorsRankingData}, {&kDoorLines, &kDoorsRestingData}};
  for (const Form& f : forms) {
    TextReader reader = TextReader::fromBytes(formatItemDataFile(*f.form, {&door}), "DAT3.pas");
    ItemTable table = readItemEntries(reader, *f.lines);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].nameField, door.nameField);
    EXPECT_EQ(table[0].count, door.count);
    EXPECT_EQ(table[0].minutes, door.minutes);
  }
  // Six digits overflow the 5-column count and stand directly after the name. The line still
  // parses, because the name field is split off by its fixed 41 characters and not by a blank.
  ItemRecord bulletin{std::string(41, 'B'), 123456, 0};
  std::string line = formatItemDataFile(kBulletinsReadData, {&bulletin});
  EXPECT_EQ(line, std::string(41, 'B') + "123456\r\n");
  // Parsed directly, without its CR LF, since this form has no header lines for readItemEntries()
  // to skip.
  ItemRecord read =
      parseItemEntry(line.substr(0, line.size() - 2), kBulletinReadLines, "DAT5.pas", 1);
  EXPECT_EQ(read.count, 123456);
}

TEST(ItemLines, EntryWithoutItsNumbersNamesTheFileAndLine) {
  struct Case {
    const char* line;
    const char* message;
  };
  // Both lines hold a valid count of 12 and fail on the minutes: the first has none, the second
  // has a word that is no number. The 7 passed below serves only to appear in the message.
  const Case cases[] = {
      {"                                     LORD          12",
       "DAT3.pas: line 7: a number is missing after the 41-character name field"},
      {"                                     LORD   12  x3",
       "DAT3.pas: line 7: \"x3\" is not a number in the range of a count"},
  };
  for (const Case& c : cases) {
    try {
      parseItemEntry(c.line, kDoorLines, "DAT3.pas", 7);
      ADD_FAILURE() << c.line;
    } catch (const Failure& failure) {
      EXPECT_STREQ(failure.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace quorvale
