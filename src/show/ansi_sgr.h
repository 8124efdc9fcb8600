// ANSI (ECMA-48) escape sequences in bulletin text: which sequence starts
// at an escape byte, and the colours that select-graphic-rendition (SGR)
// sequences such as ESC "[1;33m" leave in force.
//
// A control sequence is ESC "[", parameter bytes ("0"-"?"), intermediate
// bytes (" "-"/") and one final byte ("@"-"~"). It is an SGR sequence when
// its final byte is "m", it has no intermediate bytes and its parameters
// are only digits and ";". The colour state follows the 16-colour text
// palette of the console: eight colours in ANSI order and a bright flag
// (SGR 1), as the bulletins' colour codes use it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvale {

// ANSI colour numbers, the order of SGR 30-37 and 40-47.
enum AnsiColour {
  kAnsiBlack,
  kAnsiRed,
  kAnsiGreen,
  kAnsiYellow,
  kAnsiBlue,
  kAnsiMagenta,
  kAnsiCyan,
  kAnsiWhite
};

// The colours in force. The start state (and SGR 0) is light grey on black.
struct SgrState {
  int foreground = kAnsiWhite;  // 0-7
  int background = kAnsiBlack;  // 0-7
  bool bright = false;          // SGR 1: the bright form of the foreground
  bool blink = false;           // SGR 5
  bool operator==(const SgrState&) const = default;
};

enum class EscapeKind {
  kNone,           // no complete control sequence starts here
  kSgr,            // colours
  kCursorForward,  // ESC "[" n "C": n columns to the right
  kOther,          // any other control sequence
};

struct EscapeSequence {
  EscapeKind kind = EscapeKind::kNone;
  std::size_t length = 0;       // bytes, the escape byte included
  std::string_view parameters;  // between "[" and the final byte
};

// The control sequence at the start of `text` (whose first byte is the
// escape byte); kind kNone and length 0 when there is none, for a lone
// escape byte or one cut off by the end of the text.
EscapeSequence matchEscapeSequence(std::string_view text);

// Applies the parameters of an SGR sequence ("1;33", "" meaning 0);
// parameters that set nothing of the state (underline, 256 colours, ...)
// are passed over.
void applySgr(SgrState& state, std::string_view parameters);

// The columns moved by a cursor-forward sequence's parameters (1 when
// empty or 0).
int cursorForwardColumns(std::string_view parameters);

// An SGR sequence that sets `state` from any state ("\x1b[0;1;33m"); the
// colours of the start state are left to the terminal's reset.
std::string sgrSequence(const SgrState& state);

}  // namespace quorvale
