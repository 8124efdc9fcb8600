// TriBBS display codes in bulletin text: the four that the bulletins write
// ("@CLS@", "@MORE@", "@MOREON@", "@MOREOFF@") and the screens they make.
//
// A display code is recognised only as written, in upper case. Any other
// text between two "@" (TriBBS's codes for the caller's name, the date and
// so on, whose values only the board knows, or an "@" in a name) is no code
// of ours: it stays text and is shown as written.
#pragma once

#include <cstddef>
#include <string_view>

namespace quorvale {

enum class DisplayCode { kNone, kClearScreen, kMore, kMoreOn, kMoreOff };

// The display code at the start of `text` and its length in bytes; kNone
// and 0 when `text` does not begin with one.
struct DisplayCodeMatch {
  DisplayCode code = DisplayCode::kNone;
  std::size_t length = 0;
};
DisplayCodeMatch matchDisplayCode(std::string_view text);

}  // namespace quorvale
