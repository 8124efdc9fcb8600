// TriBBS display codes in bulletin text: the four that the bulletins write
// ("@CLS@", "@MORE@", "@MOREON@", "@MOREOFF@") and the screens they make.
//
// A display code is recognised only as written, in upper case. Any other
// text between two "@" (TriBBS's codes for the caller's name, the date and
// so on, whose values only the board knows, or an "@" in a name) is no code
// of ours: it stays text and is shown as written.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorvale {

enum class DisplayCode { kNone, kClearScreen, kMore, kMoreOn, kMoreOff };

// The display code at the start of `text` and its length in bytes; kNone
// and 0 when `text` does not begin with one.
struct DisplayCodeMatch {
  DisplayCode code = DisplayCode::kNone;
  std::size_t length = 0;
};
DisplayCodeMatch matchDisplayCode(std::string_view text);

// The screens of a bulletin: the text before the first "@CLS@", between two
// of them and after the last, each "@CLS@" left out. A bulletin that begins
// with "@CLS@" (as every bulletin of ours does, after its colour code) has
// an empty or colour-only first screen; the result always holds at least one.
std::vector<std::string_view> splitScreens(std::string_view bulletin);

// The text with the four display codes left out.
std::string withoutDisplayCodes(std::string_view text);

}  // namespace quorvale
