/*
 * Walks the bytes once, gathering text until a clear-screen code or the end, then draws it with
 * one pen shared by all screens.
 */
#include "publish/bulletin_screens.h"

#include <string>

#include "bulletin/display_codes.h"

namespace quorvale {

namespace {

void closeScreen(std::vector<AnsiGrid>& screens, std::string& text, AnsiPen& pen) {
  // Drawn before the emptiness test because a dropped screen may still hold colour codes that must
  // move the pen on.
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
    DisplayCodeMatch found = matchDisplayCode(bytes.substr(i));
    if (found.code == DisplayCode::kNone) {
      text.push_back(bytes[i++]);
      continue;
    }
    i += found.length;
    if (found.code == DisplayCode::kClearScreen) closeScreen(screens, text, pen);
  }
  closeScreen(screens, text, pen);
  return screens;
}

}  // namespace quorvale
