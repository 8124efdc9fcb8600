// Pictures of bulletin screens, drawn by libansilove.
//
// The IBM PC's 80x25 VGA font in 9-pixel-wide cells (720 pixels across, 16
// pixels a row), iCE colours off (blink is no bright background), 80
// columns. The program uses libansilove for this alone.
#pragma once

#include <string>
#include <string_view>

namespace quorvale {

constexpr int kScreenPngWidth = 720;
constexpr int kScreenPngRowHeight = 16;

// The PNG bytes of ANSI text (code page 437) as libansilove draws it. A
// text it cannot draw stops the run: "`name`: cannot draw ...: reason".
std::string screenPng(std::string_view ansi, const std::string& name);

}  // namespace quorvale
