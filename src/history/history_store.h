// The history: every committed night's own counts in one SQLite database in
// the data directory, "Quorvale.sqlite" (its tables in doc/history.md).
//
// A run opens the history at its start and holds SQLite's write lock on it
// (a reserved lock: readers go on reading) until its commit, so that a
// history another process writes, or one that is not a database of this
// program, stops the run before anything changed. The commit writes the
// night's rows in one SQLite transaction after its commit point, from the
// night in memory or from the pending-night file (history_night.h) that
// the commit put in place; a night whose key the history holds already is
// not written again. A run killed within that transaction leaves SQLite's
// hot journal, by which the next reader rolls the database back.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "history/history_night.h"

struct sqlite3;

namespace quorvale {

constexpr const char* kHistoryFile = "Quorvale.sqlite";

// The version of the tables, kept in the database's user_version; see
// doc/history.md for what a change of it promises.
constexpr int kHistorySchemaVersion = 1;

// The history as a run holds it.
struct HistoryStore {
  std::string path;
  sqlite3* db = nullptr;  // nullptr: the history does not exist yet
  bool writing = false;   // the write transaction is open
  bool begun = false;     // the history holds a night

  HistoryStore() = default;
  HistoryStore(HistoryStore&& other) noexcept;
  HistoryStore& operator=(HistoryStore&&) = delete;
  HistoryStore(const HistoryStore&) = delete;
  ~HistoryStore();  // rolls back what was not committed
};

// Opens the history at `path` for a run and takes its write lock; a missing
// file is no history yet. A file that is not an SQLite database, one of
// another program, one of a newer schema, or one another process is
// writing stops the run naming the file and the reason.
HistoryStore openHistoryForRun(const std::string& path);

// Writes the nights (the totals before first) in one transaction, after
// creating the database and its tables when there is none; a night whose
// key is there already is passed over. A failure stops the run naming the
// file; the history then is as it was.
void writeNights(HistoryStore& store, const PendingNights& nights);

// The commit's step: writeNights(), then the pending-night file that the
// commit put in place at `pendingPath` is deleted and its directory synced.
void writeCommittedNights(HistoryStore& store, const PendingNights& nights,
                          const std::string& pendingPath);

// Writes the nights of a pending-night file that an interrupted commit put
// in place, and deletes the file; then takes the write lock again. True
// when there was one.
bool completePendingNights(HistoryStore& store, const std::string& pendingPath);

// Opens the history to read it, changing nothing; nothing when it does not
// exist. Damage stops the run as openHistoryForRun() says.
std::optional<HistoryStore> openHistoryToRead(const std::string& path);

// A value of a row read from the history.
struct HistoryValue {
  bool null = true;
  bool integer = false;  // an INTEGER: `number` holds it
  std::int64_t number = 0;
  std::string text;  // the value as text (empty for NULL)
};

// Runs `sql` (one statement) with `parameters` bound as texts and calls
// `row` with each row's columns.
void queryHistory(HistoryStore& store, const std::string& sql,
                  const std::vector<std::string>& parameters,
                  const std::function<void(const std::vector<HistoryValue>&)>& row);

}  // namespace quorvale
