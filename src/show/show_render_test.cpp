#include "show/show_render.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvale {
namespace {

using namespace std::string_literals;

std::string plainOutput(std::string_view bulletin, bool colour) {
  ShowLayout layout;
  layout.colour = colour;
  std::vector<ShowPart> parts = renderBulletin(bulletin, layout);
  EXPECT_EQ(parts.size(), 1u) << "no pause outside a terminal";
  return parts.at(0).text;
}

// Not on a terminal: what goes into the pipe, without and with colour.
TEST(ShowRender, BytesForAPipe) {
  struct Case {
    std::string bulletin;
    std::string plain;
    std::string coloured;
  };
  const Case cases[] = {
      // Display codes: left out, "@CLS@" as a form feed; other codes are text.
      {"@CLS@\r\nA\r\n", "\f\nA\n", "\f\nA\n"},
      {"@MOREON@@MORE@@CLS@\r\nB", "\f\nB", "\f\nB"},
      {"@MORE@@MOREOFF@@CLS@@CLS@ @MOREON@", "\f\f ", "\f\f "},
      {"Hi @USER@, @cls@ a@b @MOR", "Hi @USER@, @cls@ a@b @MOR", "Hi @USER@, @cls@ a@b @MOR"},
      {"a@@CLS@b@USER@", "a@\fb@USER@", "a@\fb@USER@"},
      // Colours: the bulletins' SGR codes, kept only with colour, then reset.
      {"\x1b[1;36m@CLS@\r\n\x1b[1;33m  -= Top =-\r\n", "\f\n  -= Top =-\n",
       "\x1b[1;36m\f\n\x1b[1;33m  -= Top =-\n\x1b[0m"},
      {"\x1b[1;31m   84", "   84", "\x1b[1;31m   84\x1b[0m"},
      // Code page 437 glyphs: box, rules, chart bars, letters.
      {"\xDA\xC4\xBF\r\n\xC0\xC1\xD9\r\n\xB3\xB1\xDD", "┌─┐\n└┴┘\n│▒▌", "┌─┐\n└┴┘\n│▒▌"},
      {"K\x81hn \x9B\xE1", "Kühn ¢ß", "Kühn ¢ß"},
      // Control bytes never pass, caller-written or not.
      {"a\x07"
       "b\0c\x7f"
       "d\x0c"
       "e\x1b"
       "f"s,
       "a?b?c?d?e?f", "a?b?c?d?e?f"},
      {"\x1b]0;owned\x07!", "?]0;owned?!", "?]0;owned?!"},
      {"x\x1b[2Jy\x1b[?25l\x1b[1;1Hz\x1b[", "xyz?[", "xyz?["},
      {"\x1b[1;31;5;40m\x1b[0mq", "q", "\x1b[1;31;5;40m\x1b[0mq\x1b[0m"},
      // Cursor forward becomes blanks, up to the right margin; tabs too.
      {"a\x1b[3Cb", "a   b", "a   b"},
      {"ab\tc\t|", "ab      c       |", "ab      c       |"},
      {std::string(78, '.') + "\x1b[9C|", std::string(78, '.') + "  |",
       std::string(78, '.') + "  |"},
      // Line ends: CR LF and LF become LF, a lone CR stays.
      {"1\r\n2\n3\r4\r", "1\n2\n3\r4\r", "1\n2\n3\r4\r"},
      // Ctrl-Z ends the text (what follows is no text: a DOS end or a record).
      {"end\r\n\x1aSAUCE00", "end\n", "end\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plainOutput(c.bulletin, false), c.plain) << c.bulletin;
    EXPECT_EQ(plainOutput(c.bulletin, true), c.coloured) << c.bulletin;
  }
}

struct PartCase {
  std::string bulletin;
  std::vector<std::string> parts;  // the text of each part; all but the last pause
};

// On a terminal of 4 rows by 10 columns: a pause after each 3 rows while
// "@MOREON@" is in force.
TEST(ShowRender, PausesOnATerminal) {
  const std::string kClear = "\x1b[2J\x1b[H";
  const PartCase cases[] = {
      {"1\r\n2\r\n3\r\n4\r\n5\r\n", {"1\n2\n3\n4\n5\n"}},
      {"@MOREON@1\r\n2\r\n3\r\n4\r\n5", {"1\n2\n3\n", "4\n5\n"}},
      {"@CLS@ @MOREON@\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n",
       {kClear + " \n1\n2\n", "3\n4\n5\n", "6\n7\n"}},
      // No pause for what would fill the screen only when nothing follows.
      {"@MOREON@1\r\n2\r\n3\r\n", {"1\n2\n3\n"}},
      {"@MOREON@1\r\n2\r\n3", {"1\n2\n3\n"}},
      // "@MOREOFF@" ends the pausing, "@MORE@" pauses anyway.
      {"@MOREON@1\r\n2\r\n@MOREOFF@3\r\n4\r\n5\r\n6", {"1\n2\n3\n4\n5\n6\n"}},
      {"1@MORE@2\r\n@MORE@3", {"1\n", "2\n", "3\n"}},
      // A "@MORE@" where the screen is full is the only pause there.
      {"@MOREON@1\r\n2\r\n3\r\n@MORE@@CLS@4\r\n5\r\n6\r\n7",
       {"1\n2\n3\n", kClear + "4\n5\n6\n", "7\n"}},
      // Clearing the screen starts the count again.
      {"@MOREON@1\r\n2\r\n@CLS@3\r\n4\r\n5", {"1\n2\n" + kClear + "3\n4\n5\n"}},
      // Lines wider than the screen count as the rows they wrap to; a line of
      // exactly the width as one.
      {"@MOREON@" + std::string(25, 'w') + "\r\nX", {std::string(25, 'w') + "\n", "X\n"}},
      {"@MOREON@" + std::string(20, 'w') + "X", {std::string(20, 'w') + "X\n"}},
      {"@MOREON@" + std::string(30, 'w') + "X", {std::string(30, 'w'), "X\n"}},
      {"@MOREON@0123456789\r\n0123456789\r\n0123456789\r\nX",
       {"0123456789\n0123456789\n0123456789\n", "X\n"}},
      // A pause in the middle of a line puts the prompt on a row of its own.
      {"@MOREON@1\r\n2\r\n3\r\n4\x1b[5C4", {"1\n2\n3\n", "4     4\n"}},
  };
  ShowLayout layout;
  layout.interactive = true;
  layout.rows = 4;
  layout.columns = 10;
  for (const PartCase& c : cases) {
    std::vector<ShowPart> parts = renderBulletin(c.bulletin, layout);
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      texts.push_back(parts[i].text);
      EXPECT_EQ(parts[i].pause, i + 1 < parts.size()) << c.bulletin;
      if (parts[i].pause) {
        EXPECT_EQ(parts[i].prompt, kMorePrompt);
        EXPECT_EQ(parts[i].resume, kErasePrompt);
      }
    }
    EXPECT_EQ(texts, c.parts) << c.bulletin;
  }
}

TEST(ShowRender, PromptInItsOwnColoursAndTheBulletinsPutBack) {
  ShowLayout layout;
  layout.interactive = true;
  layout.colour = true;
  layout.rows = 3;
  std::vector<ShowPart> parts =
      renderBulletin("@MOREON@\x1b[1;36mName\x1b[1;31m 12\r\nTwo\r\nThree\r\n", layout);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].text, "\x1b[1;36mName\x1b[1;31m 12\nTwo\n");
  EXPECT_EQ(parts[0].prompt, "\x1b[0m" + std::string(kMorePrompt));
  EXPECT_EQ(parts[0].resume, std::string(kErasePrompt) + "\x1b[0;1;31m");
  EXPECT_EQ(parts[1].text, "Three\n\x1b[0m");
}

TEST(ShowRender, SmallestScreenStillShowsARowAPage) {
  ShowLayout layout;
  layout.interactive = true;
  layout.rows = 1;
  std::vector<ShowPart> parts = renderBulletin("@MOREON@a\r\nb\r\nc", layout);
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[2].text, "c\n");
}

}  // namespace
}  // namespace quorvale
