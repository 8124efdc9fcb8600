/*
 * Holds three escape-sequence functions to tables of hand-worked results. The first test gives
 * matchEscapeSequence() text starting at an escape byte and checks the kind and the number of
 * bytes taken. The second hands applySgr() a starting state and a parameter string and compares
 * the state it leaves. The last goes the other way, from a state to the sequence that restores it,
 * and checks the column count of a cursor-forward.
 */
#include "show/ansi_sgr.h"

#include <gtest/gtest.h>

namespace quorvale {
namespace {

TEST(AnsiSgr, ControlSequencesAtAnEscapeByte) {
  struct Case {
    std::string_view text;
    EscapeKind kind;
    std::size_t length;
    std::string_view parameters;
  };
  // The length covers the whole sequence and nothing after it: in the first row the escape byte,
  // the bracket, the four characters "1;33" and the final "m" make 7, and "Name" is not counted.
  const Case cases[] = {
      {"\x1b[1;33mName", EscapeKind::kSgr, 7, "1;33"},
      {"\x1b[m", EscapeKind::kSgr, 3, ""},
      {"\x1b[0;1;37;44m", EscapeKind::kSgr, 12, "0;1;37;44"},
      {"\x1b[12C", EscapeKind::kCursorForward, 5, "12"},
      {"\x1b[C", EscapeKind::kCursorForward, 3, ""},
      {"\x1b[2J", EscapeKind::kOther, 4, "2"},
      {"\x1b[?25l", EscapeKind::kOther, 6, "?25l"},
      {"\x1b[1;2C", EscapeKind::kOther, 6, "1;2"},
      {"\x1b[1 m", EscapeKind::kOther, 5, "1"},
      {"\x1b[=1m", EscapeKind::kOther, 5, "=1"},
      // No complete control sequence: the escape byte stands alone.
      {"\x1b]0;title\x07", EscapeKind::kNone, 0, ""},
      {"\x1b[1;3", EscapeKind::kNone, 0, ""},
      {"\x1b[1\x01m", EscapeKind::kNone, 0, ""},
      {"\x1b[", EscapeKind::kNone, 0, ""},
      {"\x1b", EscapeKind::kNone, 0, ""},
  };
  for (const Case& c : cases) {
    EscapeSequence sequence = matchEscapeSequence(c.text);
    // Drops the escape byte, so that a failure message cannot itself act on the terminal.
    EXPECT_EQ(sequence.kind, c.kind) << c.text.substr(1);
    EXPECT_EQ(sequence.length, c.length) << c.text.substr(1);
    // In rows of other kinds the parameters column is not compared.
    if (c.kind == EscapeKind::kSgr || c.kind == EscapeKind::kCursorForward) {
      EXPECT_EQ(sequence.parameters, c.parameters) << c.text.substr(1);
    }
  }
}

TEST(AnsiSgr, ColoursLeftInForce) {
  SgrState brightBlueOnRed;
  brightBlueOnRed.foreground = kAnsiBlue;
  brightBlueOnRed.background = kAnsiRed;
  brightBlueOnRed.bright = true;
  struct Case {
    SgrState before;
    std::string_view parameters;
    SgrState after;
  };
  // Parameters apply from left to right. In "1;;33" the empty one acts as 0 and clears the bright
  // set before it, so plain yellow is left. In "38;5;1" the 5 and the 1 belong to the 38; taken
  // alone they would set two flags.
  const Case cases[] = {
      {{}, "1;33", {kAnsiYellow, kAnsiBlack, true, false}},
      {{}, "1;36", {kAnsiCyan, kAnsiBlack, true, false}},
      {{}, "31", {kAnsiRed, kAnsiBlack, false, false}},
      {{}, "34;41;1", brightBlueOnRed},
      {brightBlueOnRed, "0", {}},
      {brightBlueOnRed, "", {}},
      {brightBlueOnRed, "22;39;49", {}},
      {brightBlueOnRed, "0;5", {kAnsiWhite, kAnsiBlack, false, true}},
      {{kAnsiWhite, kAnsiBlack, false, true}, "25", {}},
      {{}, "96", {kAnsiCyan, kAnsiBlack, true, false}},
      // Values that set nothing here, and the arguments of extended colours.
      {brightBlueOnRed, "4;7;99999999999", brightBlueOnRed},
      {{}, "38;5;1", {}},
      {{}, "1;;33", {kAnsiYellow, kAnsiBlack, false, false}},
  };
  for (const Case& c : cases) {
    SgrState state = c.before;
    applySgr(state, c.parameters);
    EXPECT_EQ(state, c.after) << c.parameters;
  }
}

// Each sequence opens with 0, so the result does not depend on the colours before it, and what the
// reset already gives is left out: red on black has no 40.
TEST(AnsiSgr, SequenceThatPutsTheColoursBack) {
  EXPECT_EQ(sgrSequence({}), "\x1b[0m");
  EXPECT_EQ(sgrSequence({kAnsiYellow, kAnsiBlue, true, false}), "\x1b[0;1;33;44m");
  EXPECT_EQ(sgrSequence({kAnsiRed, kAnsiBlack, false, true}), "\x1b[0;5;31m");
  // A missing count and a count of 0 both move one column.
  EXPECT_EQ(cursorForwardColumns(""), 1);
  EXPECT_EQ(cursorForwardColumns("0"), 1);
  EXPECT_EQ(cursorForwardColumns("12"), 12);
}

}  // namespace
}  // namespace quorvale
