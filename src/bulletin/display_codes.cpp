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

}  // namespace quorvale
