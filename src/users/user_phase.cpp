#include "users/user_phase.h"

#include <utility>

#include "users/top_users.h"
#include "users/user_bulletins.h"
#include "users/user_store.h"

namespace quorvale {

void runUserStatisticsPhase() {
  runUserStatisticsPhase(std::nullopt);
}

void runUserStatisticsPhase(std::optional<UserTableAhead> ahead, std::optional<UserTable>* night) {
  UserTouches touches;
  UserTable table = loadAndMergeUsers(std::move(ahead), night != nullptr ? &touches : nullptr);
  if (night != nullptr) *night = touchedDifference(table, touches);
  saveUserData(table);
  if (readsBackAsItStands(table)) {
    buildTopUserLists(table);
  } else {
    table = UserTable();
    buildTopUserLists();
  }
  writeUserBulletins();
}

}  // namespace quorvale
