// The progress display of the caller-log analysis on the console.
#pragma once

namespace quorvale {

// Clears the screen and writes the colour legend of the analysis, then two
// line breaks.
void showLegend();

}  // namespace quorvale
