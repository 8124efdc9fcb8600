// Bytes shared by the pages of the general usage section: the code page 437
// glyphs of boxes, rules and chart bars, and the display-code lines.
#pragma once

namespace quorvale {

// Code page 437 glyphs, written raw into both twins.
constexpr char kTopLeft = '\xDA';      // ┌
constexpr char kTopRight = '\xBF';     // ┐
constexpr char kBottomLeft = '\xC0';   // └, also the left end of a chart axis
constexpr char kBottomRight = '\xD9';  // ┘, also the 100 % end of a chart axis
constexpr char kRule = '\xC4';         // ─
constexpr char kAxisTick = '\xC1';     // ┴, the 50 % mark of a chart axis
constexpr char kBarAxis = '\xB3';      // │, where every bar starts
constexpr char kBarBody = '\xB1';      // ▒
constexpr char kBarTip = '\xDD';       // ▌

// Starts a new page with automatic paging switched on again.
constexpr const char* kNextPage = "@MOREON@@MORE@@CLS@";

}  // namespace quorvale
