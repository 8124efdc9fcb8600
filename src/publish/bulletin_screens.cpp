#include "publish/bulletin_screens.h"

#include <string>

namespace quorvale {

namespace {

struct DisplayCode {
  std::string_view text;
  bool clearsScreen;
};

// Read from left to right; where one code begins another, the longer one
// comes first.
static const DisplayCode kDisplayCodes[] = {
    {"@CLS@", true},
    {"@MOREOFF@", false},
    {"@MOREON@", false},
    {"@MORE@", false},
};

void closeScreen(std::vector<AnsiGrid>& screens, std::string& text, AnsiPen& pen) {
  AnsiGrid grid = drawAnsi(text, pen);
  if (!grid.rows.empty()) screens.push_back(std::move(grid));
  text.clear();
}

}  // namespace

std::vector<AnsiGrid> bulletinScreens(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\x1A'));
  std::vector<AnsiGrid> screens;
  AnsiPen pen;
  std::string text;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const DisplayCode* found = nullptr;
    if (bytes[i] == '@') {
      for (const DisplayCode& code : kDisplayCodes) {
        if (bytes.substr(i, code.text.size()) == code.text) {
          found = &code;
          break;
        }
      }
    }
    if (found == nullptr) {
      text.push_back(bytes[i++]);
      continue;
    }
    i += found->text.size();
    if (found->clearsScreen) closeScreen(screens, text, pen);
  }
  closeScreen(screens, text, pen);
  return screens;
}

}  // namespace quorvale
