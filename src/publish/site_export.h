// The web site of the bulletins (--html DIR).
//
// The site is made from the bulletins as they stand in the board: the main
// bulletin's ANSI file (configuration line 3) and the ANSI file of every
// list bulletin that exists (a non-empty configuration line 6 to 20 followed
// by ".ANS"), and the history "Quorvale.sqlite", which is only read for the
// front page. DIR receives "index.html", one page per bulletin ("bulletin.html"
// for the main bulletin, "top-uploaders.html" and so on for the lists) and
// one PNG per screen ("bulletin-1.png", ...). The whole site is written
// beside DIR and then swapped in, so a web server never serves half of one;
// an existing DIR is replaced only when it is empty or a site made by this
// program. Nothing of the board is written.
#pragma once

#include <string>

#include "common/parallel.h"
#include "fs/stage.h"

namespace quorvale {

// The site's page name and title of each list bulletin, by configuration
// line (6 to 20).
struct SiteList {
  int configurationLine;
  const char* pageName;
  const char* title;
};

extern const SiteList kSiteLists[15];

// Writes the site of the bulletins of the board in the current directory
// into `directory` (a host path), replacing it as a whole. A failure stops
// the run with one line naming the file or directory; DIR is then as it was.
// The pictures are drawn on `pool`.
void exportSite(Stage& stage, WorkPool& pool, const std::string& directory);

}  // namespace quorvale
