// The user statistics phase: the per-user data store, the ten top-user
// rankings and their bulletins.
#pragma once

namespace quorvale {

// Loads "DAT1.pas", merges this run's "Tem1.pas" into it and saves it, then
// ranks the users ten times and writes the ten top-list sections. Every
// check on the data (numbers that do not parse, totals that leave 32 bits)
// is made before "DAT1.pas" is replaced.
void runUserStatisticsPhase();

}  // namespace quorvale
