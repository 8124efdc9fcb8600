#include "users/user_phase.h"

#include "users/top_users.h"
#include "users/user_bulletins.h"
#include "users/user_store.h"

namespace quorvale {

void runUserStatisticsPhase() {
  {
    UserTable table = loadUserData();
    mergeUserExtract(table);
    saveUserData(table);
  }
  buildTopUserLists();
  writeUserBulletins();
}

}  // namespace quorvale
