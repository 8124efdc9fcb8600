/*
 * Runs the user steps in their required order: merge, save, rank, then the bulletins, which read
 * the work files the ranking leaves.
 */
#include "users/user_phase.h"

#include <utility>

#include "fs/phase_context.h"
#include "users/top_users.h"
#include "users/user_bulletins.h"
#include "users/user_store.h"

namespace quorvale {

void runUserStatisticsPhase(PhaseContext& context, std::optional<UserTableAhead> ahead,
                            std::optional<UserTable>* night) {
  UserTouches touches;
  UserTable table =
      loadAndMergeUsers(context, std::move(ahead), night != nullptr ? &touches : nullptr);
  if (night != nullptr) *night = touchedDifference(table, touches);
  saveUserData(context, table);
  if (readsBackAsItStands(table)) {
    buildTopUserLists(context, table);
  } else {
    // Frees the merged table before the saved file is loaded, so the two are not held together.
    table = UserTable();
    buildTopUserLists(context);
  }
  writeUserBulletins(context);
}

}  // namespace quorvale
