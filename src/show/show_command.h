// --show FILE: a bulletin file shown as the board shows it to a caller.
//
// Reads the file (a host path, any bulletin or TriBBS display file) and
// writes it to standard output as show_render.h describes: with the
// terminal's size, the screen clearing and the more-prompts when standard
// output is a terminal, as plain UTF-8 text otherwise. The file is read
// piece by piece, so a large one takes little memory. No other file is
// read or written.
#pragma once

#include <string>

#include "common/console.h"
#include "fs/host_file.h"

namespace quorvale {

// Opens the file to show; one that is missing, cannot be read or is not a
// regular file (never waited for) stops with a Failure naming it.
host::File openBulletin(const std::string& hostPath);

// Shows the open file `file`, named `hostPath` in messages; returns the
// exit code (0, also when the caller quits at a prompt). A read error stops
// with a Failure naming it.
int showBulletin(const host::File& file, const std::string& hostPath, ColourMode colour);

}  // namespace quorvale
