#include "bulletin/display_codes.h"

namespace quorvale {

namespace {

struct DisplayCodeRule {
  std::string_view text;
  DisplayCode code;
};

// "@MOREON@" and "@MOREOFF@" begin like "@MORE" but not like "@MORE@", so
// the order does not matter.
static const DisplayCodeRule kDisplayCodes[] = {
    {"@CLS@", DisplayCode::kClearScreen},
    {"@MORE@", DisplayCode::kMore},
    {"@MOREON@", DisplayCode::kMoreOn},
    {"@MOREOFF@", DisplayCode::kMoreOff},
};

}  // namespace

DisplayCodeMatch matchDisplayCode(std::string_view text) {
  if (text.empty() || text[0] != '@') return {};
  for (const DisplayCodeRule& rule : kDisplayCodes) {
    if (text.starts_with(rule.text)) return {rule.code, rule.text.size()};
  }
  return {};
}

std::vector<std::string_view> splitScreens(std::string_view bulletin) {
  std::vector<std::string_view> screens;
  std::size_t start = 0;
  for (std::size_t at = bulletin.find('@'); at != std::string_view::npos;
       at = bulletin.find('@', at)) {
    DisplayCodeMatch match = matchDisplayCode(bulletin.substr(at));
    if (match.code == DisplayCode::kClearScreen) {
      screens.push_back(bulletin.substr(start, at - start));
      start = at + match.length;
    }
    at += match.length > 0 ? match.length : 1;
  }
  screens.push_back(bulletin.substr(start));
  return screens;
}

std::string withoutDisplayCodes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    DisplayCodeMatch match = matchDisplayCode(text.substr(i));
    if (match.length > 0) {
      i += match.length;
    } else {
      out.push_back(text[i++]);
    }
  }
  return out;
}

}  // namespace quorvale
