// The general usage phase: creates the main bulletin afresh on every run and
// writes its first section from the general statistics store.
//
// The section has seven pages: the title page, the summary page, the
// connection-speed and logon-hour tables, their two bar charts and the new
// users. Every page after the summary begins with the display codes that
// switch TriBBS's automatic paging on again.
#pragma once

#include <string>
#include <vector>

#include "board/general_stats.h"
#include "bulletin/bulletin_writer.h"
#include "common/text_reader.h"

namespace quorvale {

constexpr const char* kNewUsersFile = "NewUsers.dat";

// Characters of a new-users line taken as the name; the rest is skipped.
constexpr std::size_t kNewUserNameLength = 31;

// The nine lines of the title page; `sysopName` is configuration line 2.
void writeTitlePage(BulletinText& out, const std::string& sysopName);

// The new-users page from the new-users file, read from where `names`
// stands to its end: two names to a line, each right-aligned in 35 columns.
void writeNewUsersPage(BulletinText& out, TextReader& names);

// The name fields of "NewUsers.dat" as it stands (the first 31 characters
// of each line), in file order; a missing file gives none, text after a
// Ctrl-Z stops the run. Nothing is created or changed.
std::vector<std::string> readNewUsersIfAny();

// The whole section, all seven pages in order.
void writeGeneralUsageSection(BulletinText& out, const std::string& sysopName,
                              const GeneralStats& stats, TextReader& newUsers);

// The phase of the run: console heading, then the main bulletin from
// configuration lines 2 to 4, "Quorvale.Dat" and "NewUsers.dat". The store
// is only read. A file that cannot be read or written stops the run.
void runGeneralUsagePhase();

// Reads "NewUsers.dat" to its end as the phase will, changing nothing: a
// missing file passes; one that cannot be read, or whose Ctrl-Z stands
// before more text, stops the run naming the file and line.
void checkNewUsersFile();

}  // namespace quorvale
