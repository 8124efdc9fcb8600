// The screens of a bulletin as the board shows them to a caller.
//
// A screen ends where "@CLS@" clears it; the display codes "@CLS@",
// "@MORE@", "@MOREON@" and "@MOREOFF@" are not shown and are left out. The
// colour in force at the end of one screen carries over to the next, so
// each screen is kept both drawn (its character cells) and as ANSI text
// that begins by setting that colour, for a renderer that starts afresh.
// A screen on which nothing is drawn (the empty one before a bulletin's
// first "@CLS@") is not kept.
#pragma once

#include <string_view>
#include <vector>

#include "common/ansi_grid.h"

namespace quorvale {

// The screens of a bulletin file's bytes, in order. Bytes after a Ctrl-Z
// (0x1A) are not part of the file.
std::vector<AnsiGrid> bulletinScreens(std::string_view bytes);

}  // namespace quorvale
