// The user statistics phase: the per-user data store, the ten top-user
// rankings and their bulletins.
#pragma once

#include <optional>

#include "fs/phase_context.h"
#include "users/user_store.h"

namespace quorvale {

// Loads "DAT1.pas", merges this run's "Tem1.pas" into it and saves it, then
// ranks the users ten times and writes the ten top-list sections. Every
// check on the data (numbers that do not parse, totals that leave 32 bits)
// is made before "DAT1.pas" is replaced. With `ahead`, the load and the
// merge were done beside the analysis (mergeUserBlocks()). With `night`,
// the table of this run's "Tem1.pas" alone goes there (touchedDifference()).
void runUserStatisticsPhase(PhaseContext& context,
                            std::optional<UserTableAhead> ahead = std::nullopt,
                            std::optional<UserTable>* night = nullptr);

}  // namespace quorvale
