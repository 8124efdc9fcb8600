// The user top-list bulletins: one section per top list, showing its first
// 30 users, appended to the main bulletin and written to the list's own
// bulletin pair when its configuration line names one.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "board/ranking_file.h"
#include "bulletin/bulletin_writer.h"
#include "common/count.h"
#include "fs/phase_context.h"
#include "fs/text_reader.h"
#include "users/user_store.h"

namespace quorvale {

constexpr std::size_t kTopEntriesShown = 30;

// Pair: two users to a line, name and count. Duration: one user to a line,
// online time as hours:minutes and its share of all online minutes.
enum class BodyLayout { Pair, Duration };

struct UserSection {
  UserCount list;         // the top list shown (its work file)
  int configurationLine;  // names the list bulletin; empty: none
  const char* title;
  std::size_t titleBlanks;
  BodyLayout layout;
  const char* listOpening;  // display codes opening the list bulletin
};

// The ten sections in the order written, which is the order of their
// configuration lines 6 to 15.
const std::array<UserSection, kUserCounts>& userSections();

// One section into one bulletin file: the display-code line, the title, an
// empty line, the body and two line ends. `totalMinutes` is the board's
// total of online minutes, the base of the shares.
void putUserSection(BulletinText& out, const UserSection& section,
                    const std::vector<TopEntry>& entries, Count totalMinutes);

// Writes the ten sections from the work files, with the console line
// "Updating Users Specific Bulletins".
void writeUserBulletins(PhaseContext& context);

}  // namespace quorvale
