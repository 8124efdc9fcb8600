/*
 * Recognises one control sequence at the start of a text and interprets its parameters. A caller
 * first matches the sequence, then passes its parameters to the colour or the cursor function
 * according to the kind found. The colour state can be turned back into a sequence that sets it
 * from scratch.
 */
#include "show/ansi_sgr.h"

namespace quorvale {

namespace {

constexpr char kEscape = '\x1b';

// Parameters of a control sequence, one at a time; an empty one is 0 and a
// number too long for an int stays at a large value.
struct ParameterReader {
  std::string_view text;
  std::size_t at = 0;
  bool done = false;

  // Expects only digits and ";". Digits past the limit are consumed but not added, so the largest
  // result is 999999. `done` is set only when a number ends at the end of the text, so "1;" yields
  // 1 and then 0, and an empty text yields a single 0.
  int next() {
    int value = 0;
    while (at < text.size() && text[at] != ';') {
      if (value < 100000) value = value * 10 + (text[at] - '0');
      ++at;
    }
    if (at >= text.size()) done = true;
    ++at;
    return value;
  }
};

}  // namespace

// For ESC "[1;33mHi" the length is 7 and the parameters are "1;33". The parameters are a view into
// `text` and must not outlive it.
EscapeSequence matchEscapeSequence(std::string_view text) {
  if (text.size() < 3 || text[0] != kEscape || text[1] != '[') return {};
  std::size_t i = 2;
  while (i < text.size() && text[i] >= 0x30 && text[i] <= 0x3F) ++i;
  std::size_t parametersEnd = i;
  while (i < text.size() && text[i] >= 0x20 && text[i] <= 0x2F) ++i;
  if (i >= text.size() || text[i] < 0x40 || text[i] > 0x7E) return {};
  EscapeSequence sequence;
  sequence.length = i + 1;
  sequence.parameters = text.substr(2, parametersEnd - 2);
  // Intermediate bytes, or parameter bytes such as "?", make it kOther even when the final byte is
  // "m" or "C".
  bool plain = parametersEnd == i;
  for (char c : sequence.parameters) {
    if (c != ';' && (c < '0' || c > '9')) plain = false;
  }
  if (plain && text[i] == 'm') {
    sequence.kind = EscapeKind::kSgr;
  } else if (plain && text[i] == 'C' && sequence.parameters.find(';') == std::string_view::npos) {
    sequence.kind = EscapeKind::kCursorForward;
  } else {
    sequence.kind = EscapeKind::kOther;
  }
  return sequence;
}

void applySgr(SgrState& state, std::string_view parameters) {
  ParameterReader reader{parameters};
  while (!reader.done) {
    int value = reader.next();
    if (value == 0) {
      state = SgrState();
    } else if (value == 1) {
      state.bright = true;
    } else if (value == 5) {
      state.blink = true;
    } else if (value == 22) {
      state.bright = false;
    } else if (value == 25) {
      state.blink = false;
    } else if (value >= 30 && value <= 37) {
      state.foreground = value - 30;
    } else if (value == 39) {
      state.foreground = kAnsiWhite;
    } else if (value >= 40 && value <= 47) {
      state.background = value - 40;
    } else if (value == 49) {
      state.background = kAnsiBlack;
    } else if (value >= 90 && value <= 97) {
      // 93 therefore leaves the same state as "1;33": foreground 3 and bright.
      state.foreground = value - 90;
      state.bright = true;
    } else if (value == 38 || value == 48) {
      // Going on would misread "38;5;33" as blink and yellow; what stood before the 38 stays
      // applied.
      break;  // extended colours: their arguments are no SGR values of their own
    }
  }
}

int cursorForwardColumns(std::string_view parameters) {
  int value = ParameterReader{parameters}.next();
  return value == 0 ? 1 : value;
}

std::string sgrSequence(const SgrState& state) {
  // The leading 0 clears whatever was in force, so only departures from the start state need
  // adding: blink on blue gives "0;5;44".
  std::string sequence = "\x1b[0";
  if (state.bright) sequence += ";1";
  if (state.blink) sequence += ";5";
  if (state.foreground != kAnsiWhite) sequence += ";3" + std::to_string(state.foreground);
  if (state.background != kAnsiBlack) sequence += ";4" + std::to_string(state.background);
  return sequence + "m";
}

}  // namespace quorvale
