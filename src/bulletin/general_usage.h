// The general usage phase: creates the main bulletin afresh on every run and
// writes its first section from the general statistics store.
//
// The section has seven pages: the title page, the summary page, the
// connection-speed and logon-hour tables, their two bar charts and the new
// users. Every page after the summary begins with the display codes that
// switch TriBBS's automatic paging on again.
#pragma once

#include <string>

#include "board/general_stats.h"
#include "bulletin/bulletin_writer.h"
#include "fs/phase_context.h"
#include "fs/text_reader.h"

namespace quorvale {

// The nine lines of the title page; `sysopName` is configuration line 2.
void writeTitlePage(BulletinText& out, const std::string& sysopName);

// The new-users page from "NewUsers.dat" (board/new_users.h), read from where `names`
// stands to its end: two names to a line, each right-aligned in 35 columns.
void writeNewUsersPage(BulletinText& out, TextReader& names);

// The whole section, all seven pages in order.
void writeGeneralUsageSection(BulletinText& out, const std::string& sysopName,
                              const GeneralStats& stats, TextReader& newUsers);

// The phase of the run: console heading, then the main bulletin from
// configuration lines 2 to 4, "Quorvale.Dat" and "NewUsers.dat". The store
// is only read. A file that cannot be read or written stops the run.
void runGeneralUsagePhase(PhaseContext& context);

}  // namespace quorvale
