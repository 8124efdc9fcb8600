// What --show writes for a bulletin: its bytes turned into terminal output,
// without any terminal or file at hand.
//
// Code page 437 becomes UTF-8 and CR LF becomes "\n". SGR colour sequences
// are kept when colour is on and left out when it is off; a cursor-forward
// sequence becomes the blanks it moves over; any other control sequence is
// left out whole. A byte below 32 other than CR and LF, a tab (blanks to
// the next multiple of 8), an escape byte that starts no control sequence
// and the byte 127 become "?"; so no caller-written text can send a
// control sequence. A Ctrl-Z (0x1A) ends the text, as on DOS.
//
// The display codes are left out. For a terminal (interactive) "@CLS@"
// clears the screen and "@MORE@" pauses; while "@MOREON@" is in force
// (from it to "@MOREOFF@"; off at the start) the output also pauses before
// the row that would scroll the first row not yet seen off the screen, that
// is after each rows-1 rows, counting lines longer than the width as the
// rows they wrap to. Elsewhere "@CLS@" becomes a form feed and nothing
// pauses.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorvale {

struct ShowLayout {
  bool interactive = false;  // a terminal: clear the screen and pause
  bool colour = false;       // keep the colour sequences
  int rows = 25;             // the terminal's size
  int columns = 80;
};

// A stretch of output. When `pause` is set, `prompt` is written after
// `text`, a key is awaited, and `resume` (which takes the prompt away and
// puts the bulletin's colours back) is written before the next part.
struct ShowPart {
  std::string text;
  bool pause = false;
  std::string prompt;
  std::string resume;
};

// The prompt's words.
inline constexpr std::string_view kMorePrompt = "-- More -- (any key goes on, q quits)";

// Takes the prompt away (the start of `resume`; also written on quitting).
inline constexpr std::string_view kErasePrompt = "\r\x1b[K";

// The output for `bulletin`: one part, or one more after each pause. When a
// colour sequence was kept, the last part ends with a reset ("\x1b[0m");
// on a terminal it also ends at the start of a line.
std::vector<ShowPart> renderBulletin(std::string_view bulletin, const ShowLayout& layout);

// The bytes of a control sequence or display code that a piece may hold
// back for the next one: a control sequence longer than this that
// straddles two pieces is shown as text.
inline constexpr std::size_t kShowLookahead = 1 << 16;

// A bulletin rendered piece by piece as it is read, in memory bounded by
// the pieces: what renderBulletin() gives for the whole, in parts handed
// out as they are done.
class ShowStream {
 public:
  explicit ShowStream(const ShowLayout& layout);
  ~ShowStream();
  ShowStream(const ShowStream&) = delete;
  ShowStream& operator=(const ShowStream&) = delete;

  // Takes the next bytes read; returns what is done: the parts that ended
  // at a pause, then the text so far of the part in progress (no pause).
  std::vector<ShowPart> add(std::string_view bytes);

  // The end of the file: the rest, as renderBulletin() ends it.
  std::vector<ShowPart> finish();

  struct Renderer;  // the state of the rendering (renderBulletin() uses it too)

 private:
  std::unique_ptr<Renderer> renderer_;
  std::string pending_;  // bytes held back for the next piece
};

}  // namespace quorvale
