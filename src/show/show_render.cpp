#include "show/show_render.h"

#include <algorithm>

#include "bulletin/display_codes.h"
#include "common/cp437.h"
#include "common/text.h"
#include "show/ansi_sgr.h"

namespace quorvale {

namespace {

constexpr std::string_view kClearScreen = "\x1b[2J\x1b[H";
constexpr std::string_view kResetColours = "\x1b[0m";

}  // namespace

struct ShowStream::Renderer {
  explicit Renderer(const ShowLayout& shown) : layout(shown) {}

  ShowLayout layout;
  bool ended = false;  // a Ctrl-Z was met
  // Starts with one part, so that out() has a part to write to even for an empty bulletin.
  std::vector<ShowPart> parts = std::vector<ShowPart>(1);
  SgrState colours;
  bool coloured = false;  // a colour sequence was written
  bool autoMore = false;
  int rowsDone = 0;  // rows written since the screen was cleared or last paused
  int column = 0;

  std::string& out() { return parts.back().text; }

  void pause() {
    ShowPart& part = parts.back();
    part.pause = true;
    if (column > 0) part.text += "\n";  // the prompt takes a row of its own
    part.prompt = layout.colour ? std::string(kResetColours) + std::string(kMorePrompt)
                                : std::string(kMorePrompt);
    part.resume = std::string(kErasePrompt);
    // The prompt began with a reset, so the colours in force are written again from the tracked
    // state.
    if (layout.colour) part.resume += sgrSequence(colours);
    parts.emplace_back();
    rowsDone = 0;
    column = 0;
  }

  // Before output that goes on the current row: pauses when it would be the
  // row after a full screen.
  void pauseIfScreenFull() {
    // With 4 rows this pauses before the fourth. The lower bound of 2 keeps the limit at 1 on a
    // one-row terminal; at 0 each glyph would pause.
    if (layout.interactive && autoMore && rowsDone >= std::max(layout.rows, 2) - 1) pause();
  }

  void glyph(std::string_view bytes) {
    // Wrapping waits for the glyph after the last column, so ten characters on a ten-column screen
    // followed by a line end count as one row, not two.
    if (column >= layout.columns) {
      ++rowsDone;
      column = 0;
    }
    pauseIfScreenFull();
    out() += bytes;
    // One column per call, however many UTF-8 bytes the glyph has.
    ++column;
  }

  void lineEnd() {
    pauseIfScreenFull();
    out() += "\n";
    ++rowsDone;
    column = 0;
  }

  void displayCode(DisplayCode code) {
    switch (code) {
      case DisplayCode::kClearScreen:
        out() += layout.interactive ? kClearScreen : "\f";
        rowsDone = 0;
        column = 0;
        break;
      case DisplayCode::kMore:
        if (layout.interactive) pause();
        break;
      case DisplayCode::kMoreOn:
        autoMore = true;
        break;
      case DisplayCode::kMoreOff:
        autoMore = false;
        break;
      case DisplayCode::kNone:
        break;
    }
  }

  // The escape sequence at `text`; returns the bytes it takes.
  std::size_t escape(std::string_view text) {
    EscapeSequence sequence = matchEscapeSequence(text);
    switch (sequence.kind) {
      case EscapeKind::kNone:
        glyph("?");
        return 1;
      case EscapeKind::kSgr:
        applySgr(colours, sequence.parameters);
        if (layout.colour) {
          out() += text.substr(0, sequence.length);
          coloured = true;
        }
        break;
      case EscapeKind::kCursorForward: {
        // Stops at the right margin: at column 78 of 80 a move of 9 gives 2 blanks and never
        // wraps.
        int room = std::max(layout.columns - column, 0);
        int blanks = std::min(cursorForwardColumns(sequence.parameters), room);
        for (int i = 0; i < blanks; ++i) glyph(" ");
        break;
      }
      case EscapeKind::kOther:
        break;
    }
    return sequence.length;
  }

  // Renders from the start of `bulletin` what needs no byte after it (all
  // of it when `last`); returns the bytes used.
  std::size_t feed(std::string_view bulletin, bool last) {
    std::size_t i = 0;
    std::string utf8;
    while (!ended && i < bulletin.size() && (last || bulletin.size() - i >= kShowLookahead)) {
      char c = bulletin[i];
      if (c == kCtrlZ) {
        ended = true;
        break;
      }
      unsigned char b = static_cast<unsigned char>(c);
      if (c == '@') {
        DisplayCodeMatch match = matchDisplayCode(bulletin.substr(i));
        if (match.length > 0) {
          displayCode(match.code);
          i += match.length;
          continue;
        }
      }
      if (c == '\x1b') {
        i += escape(bulletin.substr(i));
        continue;
      }
      ++i;
      if (c == '\r' && i < bulletin.size() && bulletin[i] == '\n') continue;  // CR LF: one end
      if (c == '\n') {
        lineEnd();
      } else if (c == '\r') {
        out() += "\r";
        column = 0;
      } else if (c == '\t') {
        do glyph(" ");
        while (column % 8 != 0 && column < layout.columns);
      } else if (b < 32 || b == 127) {
        glyph("?");
      } else {
        utf8.clear();
        appendCp437AsUtf8(utf8, b);
        glyph(utf8);
      }
    }
    return ended ? bulletin.size() : i;
  }

  void finish() {
    if (layout.interactive && column > 0) out() += "\n";
    if (coloured) out() += kResetColours;
  }

  // The parts done so far; the one in progress goes on from nothing.
  std::vector<ShowPart> take() {
    std::vector<ShowPart> done = std::move(parts);
    parts = std::vector<ShowPart>(1);
    return done;
  }
};

std::vector<ShowPart> renderBulletin(std::string_view bulletin, const ShowLayout& layout) {
  ShowStream::Renderer renderer(layout);
  renderer.feed(bulletin, true);
  renderer.finish();
  return std::move(renderer.parts);
}

ShowStream::ShowStream(const ShowLayout& layout) : renderer_(std::make_unique<Renderer>(layout)) {}

ShowStream::~ShowStream() = default;

std::vector<ShowPart> ShowStream::add(std::string_view bytes) {
  pending_.append(bytes);
  pending_.erase(0, renderer_->feed(pending_, false));
  return renderer_->take();
}

std::vector<ShowPart> ShowStream::finish() {
  renderer_->feed(pending_, true);
  pending_.clear();
  renderer_->finish();
  return renderer_->take();
}

}  // namespace quorvale
