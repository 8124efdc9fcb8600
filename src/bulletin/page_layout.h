// Bytes shared by the pages of the bulletins: the code page 437 glyphs of
// boxes, rules and chart bars, and the display-code lines that open a page.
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

// Starts a new page with automatic paging switched on again: every page of
// the main bulletin after the first two, and every section there.
constexpr const char* kNextPage = "@MOREON@@MORE@@CLS@";

// The opening of a list bulletin of its own: the first list's ("-= Top
// Uploader(s) =-"), and every other list's, with its blank.
constexpr const char* kFirstListOpening = "@CLS@@MOREON@";
constexpr const char* kListOpening = "@CLS@ @MOREON@";

}  // namespace quorvale
