/*
 * Renders the title page and the new-users page in memory and compares their bytes for both twins.
 * The names come from a string through TextReader::fromBytes, so no file is needed, and dosLines
 * builds the expected text from its lines.
 */
#include "bulletin/general_usage.h"

#include <gtest/gtest.h>

#include <string>

#include "program_fixture.h"

namespace quorvale {
namespace {

using testing::dosLines;

const std::string kCyan = "\x1b[1;36m";
const std::string kWhite = "\x1b[1;37m";
const std::string kYellow = "\x1b[1;33m";

std::string titlePage(Target target, const std::string& sysop) {
  BulletinText out = bulletinText(target);
  writeTitlePage(out, sysop);
  return out.bytes;
}

// The second argument of fromBytes is just the name given to the reader; the bytes come from
// `file`.
std::string newUsersPage(Target target, const std::string& file) {
  BulletinText out = bulletinText(target);
  TextReader names = TextReader::fromBytes(file, "NewUsers.dat");
  writeNewUsersPage(out, names);
  return out.bytes;
}

TEST(TitlePage, AnsiAndAsciiVariants) {
  // In the caption line two blanks stand before the cyan code and eight after it, which the ASCII
  // twin shows as ten in a row.
  EXPECT_EQ(
      titlePage(Target::MainAnsi, "Sys Op"),
      dosLines({kCyan + "@CLS@", "", kWhite + "  Total BBS Usage Information Bulletin for TriBBS! ",
                "", "  Compiled via Quorvale version 1.00", "",
                "  " + kCyan + "        Sysop -  " + kWhite + "Sys Op", "",
                kCyan + "@MORE@@MOREOFF@@CLS@"}));
  EXPECT_EQ(titlePage(Target::MainAscii, "Sys Op"),
            dosLines({"@CLS@", "", "  Total BBS Usage Information Bulletin for TriBBS! ", "",
                      "  Compiled via Quorvale version 1.00", "", "          Sysop -  Sys Op", "",
                      "@MOREON@@MORE@@CLS@@MOREOFF@"}));
}

// An empty name is no error: the caption keeps its two trailing blanks and the line ends there.
TEST(TitlePage, EmptySysopNameLeavesTheCaptionAlone) {
  std::string page = titlePage(Target::MainAscii, "");
  EXPECT_NE(page.find("\r\n\r\n          Sysop -  \r\n\r\n"), std::string::npos) << page;
}

TEST(NewUsersPage, NamesTwoToALine) {
  const std::string heading =
      dosLines({"@MOREON@@MORE@@CLS@", std::string(33, ' ') + "-= New Users =-", ""});
  // 40 characters. The page keeps the first 31, up to the digit 4, and 35 - 31 leaves four blanks
  // in front.
  const std::string name40 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";
  struct Case {
    const char* what;
    std::string file;
    std::string body;  // the lines after the heading
  };
  // Blanks stored before a name do not move it: JOHN DOE has 8 characters and ends in column 35
  // after 27 blanks. A last name without a line end still counts, and an odd name gets a line to
  // itself. The final empty line is there in each case.
  const Case cases[] = {
      {"no names", "", "\r\n"},
      {"three names",
       dosLines({"                       JOHN DOE", "                       ANN ROE",
                 "                        BO KEY"}),
       std::string(27, ' ') + "JOHN DOE" + std::string(28, ' ') + "ANN ROE\r\n" +
           std::string(29, ' ') + "BO KEY\r\n\r\n"},
      {"two names", dosLines({"A", "B"}),
       std::string(34, ' ') + "A" + std::string(34, ' ') + "B\r\n\r\n"},
      {"last line without its end", "A\r\nB\r\nC",
       std::string(34, ' ') + "A" + std::string(34, ' ') + "B\r\n" + std::string(34, ' ') +
           "C\r\n\r\n"},
      {"long name cut to 31", name40 + "\r\n", "    " + name40.substr(0, 31) + "\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(newUsersPage(Target::MainAscii, c.file), heading + c.body);
  }
}

// The colour code is repeated for the second name on a line and stands before the padding, not
// directly before the name.
TEST(NewUsersPage, AnsiColoursEveryName) {
  EXPECT_EQ(newUsersPage(Target::MainAnsi, "A\r\nB\r\nC\r\n"),
            dosLines({"@MOREON@@MORE@@CLS@", kYellow + std::string(33, ' ') + "-= New Users =-", "",
                      kCyan + std::string(34, ' ') + "A" + kCyan + std::string(34, ' ') + "B",
                      kCyan + std::string(34, ' ') + "C", ""}));
}

}  // namespace
}  // namespace quorvale
