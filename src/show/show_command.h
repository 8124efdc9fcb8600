// --show FILE: a bulletin file shown as the board shows it to a caller.
//
// Reads the file (a host path, any bulletin or TriBBS display file) and
// writes it to standard output as show_render.h describes: with the
// terminal's size, the screen clearing and the more-prompts when standard
// output is a terminal, as plain UTF-8 text otherwise. No other file is
// read or written.
#pragma once

#include <string>

#include "common/console.h"

namespace quorvale {

// Shows the file; returns the exit code (0, also when the caller quits at a
// prompt). A file that cannot be read stops with a Failure naming it.
int showBulletin(const std::string& hostPath, ColourMode colour);

}  // namespace quorvale
