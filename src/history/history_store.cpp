/*
 * Keeps the nights in an SQLite database: one row per night with its counters, and one JSON text
 * per list, shown as rows by a view. A run opens the history with the write transaction already
 * begun, and `writing` records that it is open until writeNights() commits or the destructor rolls
 * back. A null `db` stands for a history whose file does not exist yet and is created at the first
 * write. Nights from a pending file go through the same write, and its keys prevent double
 * entries. Queries for reports use a separate read-only opening.
 */
#include "history/history_store.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <utility>

#include "board/general_stats.h"
#include "common/failure.h"
#include "fs/fault_hook.h"
#include "fs/files.h"
#include "fs/host_file.h"
#include "users/user_store.h"

namespace quorvale {

namespace {

// "QVHS" in the database header, so that another program's database is
// told apart from a history.
constexpr int kApplicationId = 0x51564853;

// How long a run waits for another process's lock on the history, in
// milliseconds: at its start (a sysop's query that writes), and at the
// commit, which waits for readers to finish.
constexpr int kWaitAtStart = 1000;
constexpr int kWaitAtCommit = 10000;

[[noreturn]] void failSql(const HistoryStore& store, const std::string& what) {
  const char* message = store.db != nullptr ? sqlite3_errmsg(store.db) : "out of memory";
  // Extended result codes are switched on, so the low byte has to be masked out to get the basic
  // code. SQLite reads the file's header only when it first needs the content, so a foreign file
  // may be noticed here and not at the opening.
  if (store.db != nullptr && (sqlite3_errcode(store.db) & 0xff) == SQLITE_NOTADB) {
    failFile(store.path, std::string("not an SQLite database (") + message + ")");
  }
  failFile(store.path, what + ": " + message);
}

void execute(HistoryStore& store, const char* sql, const char* what) {
  if (sqlite3_exec(store.db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) failSql(store, what);
}

// The views of the lists of the nights: each list's rows are one JSON
// array in night_lists, and its view shows them as rows of these columns.
std::vector<std::string> listColumns(const std::string& list) {
  if (list == "speeds") return {"word", "in_table", "logons"};
  if (list == "logon_hours") {
    std::vector<std::string> columns = {"date", "date_iso", "logons"};
    char name[16];
    for (int h = 0; h < kDayHours; ++h) {
      std::snprintf(name, sizeof name, "hour_%02d", h);
      columns.emplace_back(name);
    }
    return columns;
  }
  if (list == "users") {
    std::vector<std::string> columns = {"name"};
    for (const char* key : kUserCountKeys) columns.emplace_back(key);
    return columns;
  }
  if (list == "doors") return {"name", "count", "minutes"};
  if (list == "bulletins") return {"number", "reads"};
  if (list == "new_users") return {"name"};
  return {"name", "count"};  // downloads, conferences
}

const char* const kListNames[] = {"speeds", "logon_hours", "users",     "downloads",
                                  "doors",  "conferences", "bulletins", "new_users"};

// Everything is created in one text, so that the tables, the views and the two identifying numbers
// come into being in the same transaction.
std::string schemaSql() {
  std::string counters;
  for (const char* key : kCounterKeys) counters += ",\n  " + std::string(key) + " INTEGER NOT NULL";
  std::string sql =
      "CREATE TABLE nights (\n"
      "  night INTEGER PRIMARY KEY,\n"
      "  key TEXT NOT NULL UNIQUE,\n"
      "  before_history INTEGER NOT NULL,\n"
      "  counted_at TEXT NOT NULL,\n"
      "  first_logon TEXT, first_logon_iso TEXT,\n"
      "  last_logon TEXT, last_logon_iso TEXT,\n"
      "  log TEXT, log_offset INTEGER, log_length INTEGER, log_hash TEXT,\n"
      "  switches TEXT,\n"
      "  new_period INTEGER NOT NULL" +
      counters +
      ");\n"
      "CREATE TABLE night_lists (night INTEGER NOT NULL, list TEXT NOT NULL, rows TEXT NOT "
      "NULL);\n";
  for (const char* list : kListNames) {
    std::string columns;
    std::vector<std::string> names = listColumns(list);
    for (std::size_t k = 0; k < names.size(); ++k) {
      // Column k reads element k of a row: for doors, '$[1]' becomes `count` and '$[2]' becomes
      // `minutes`.
      columns += ", json_extract(r.value, '$[" + std::to_string(k) + "]') AS " + names[k];
    }
    sql += std::string("CREATE VIEW ") + list + " AS SELECT l.night AS night" + columns +
           " FROM night_lists AS l, json_each(l.rows) AS r WHERE l.list = '" + list + "';\n";
  }
  return sql + "PRAGMA application_id = " + std::to_string(kApplicationId) +
         ";\nPRAGMA user_version = " + std::to_string(kHistorySchemaVersion) + ";\n";
}

// A prepared statement, finalised when it goes.
struct Statement {
  sqlite3_stmt* handle = nullptr;
  Statement(HistoryStore& store, const std::string& sql) {
    // If this fails the destructor does not run, but SQLite leaves the handle null on an error, so
    // nothing is left to finalise.
    if (sqlite3_prepare_v2(store.db, sql.c_str(), -1, &handle, nullptr) != SQLITE_OK) {
      failSql(store, "cannot read it");
    }
  }
  ~Statement() { sqlite3_finalize(handle); }
  // A copy would finalise the same handle twice.
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
};

std::int64_t singleNumber(HistoryStore& store, const char* sql) {
  Statement statement(store, sql);
  int step = sqlite3_step(statement.handle);
  if (step == SQLITE_ROW) return sqlite3_column_int64(statement.handle, 0);
  // A query without a row reads as 0.
  if (step == SQLITE_DONE) return 0;
  failSql(store, "cannot read it");
}

// Checks that the open database is a history this program can write (or an
// empty file, a history to come).
void requireHistory(HistoryStore& store) {
  std::int64_t application = singleNumber(store, "PRAGMA application_id");
  std::int64_t version = singleNumber(store, "PRAGMA user_version");
  std::int64_t tables = singleNumber(store, "SELECT count(*) FROM sqlite_schema");
  // Both must be 0: a database without the mark but with tables of its own is some other program's
  // and is refused below.
  if (application == 0 && tables == 0) return;
  if (application != kApplicationId) failFile(store.path, "not a history of nights of Quorvale");
  // An older or equal version is accepted.
  if (version > kHistorySchemaVersion) {
    failFile(store.path, "a history of schema version " + std::to_string(version) +
                             ", newer than this Quorvale's " +
                             std::to_string(kHistorySchemaVersion));
  }
}

bool hasNights(HistoryStore& store) {
  // The table is looked for first, since preparing a query on a missing table would fail. The &&
  // keeps the second query from running then.
  return singleNumber(store,
                      "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND "
                      "name = 'nights'") != 0 &&
         singleNumber(store, "SELECT count(*) FROM nights") != 0;
}

sqlite3* openDatabase(const std::string& path, int flags, const char* what) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    // SQLite usually hands back a connection even when opening fails. Its message belongs to it,
    // so the text is copied before the close.
    std::string message = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    failFile(path, std::string(what) + ": " + message);
  }
  sqlite3_extended_result_codes(db, 1);
  return db;
}

// Opens the write transaction, waiting `wait` ms for another writer; one
// that holds on stops the run.
void beginWriting(HistoryStore& store, int wait) {
  sqlite3_busy_timeout(store.db, wait);
  // IMMEDIATE takes the write lock now instead of at the first insert, so another writer is met
  // here, before any work is done.
  int result = sqlite3_exec(store.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if ((result & 0xff) == SQLITE_BUSY) {
    failFile(store.path, "locked by another process (a program writing to the history)");
  }
  if (result != SQLITE_OK) failSql(store, "cannot write");
  // Set only once the transaction is open, since the destructor rolls back on the strength of it.
  store.writing = true;
}

void bindText(sqlite3_stmt* s, int column, const std::string& text, bool nullWhenEmpty = false) {
  if (nullWhenEmpty && text.empty()) {
    sqlite3_bind_null(s, column);
  } else {
    // SQLITE_STATIC makes SQLite keep the pointer without a copy, so the text must stay alive and
    // unchanged until the statement has been stepped.
    sqlite3_bind_text(s, column, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
  }
}

void stepDone(HistoryStore& store, Statement& statement) {
  if (sqlite3_step(statement.handle) != SQLITE_DONE) failSql(store, "cannot write");
  // Makes the statement ready for the next row. The old bindings remain until they are bound anew.
  sqlite3_reset(statement.handle);
}

// The prepared statements of one write.
struct NightInserts {
  Statement known;
  Statement night;
  Statement list;

  // The thirteen fixed columns come first and the counters follow in the order of kCounterKeys,
  // which insertNight() relies on for its numbering.
  static std::string nightSql() {
    std::string columns =
        "key, before_history, counted_at, first_logon, first_logon_iso, last_logon, "
        "last_logon_iso, log, log_offset, log_length, log_hash, switches, new_period";
    std::string values = "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?";
    for (const char* key : kCounterKeys) {
      columns += ", " + std::string(key);
      values += ", ?";
    }
    return "INSERT INTO nights (" + columns + ") VALUES (" + values + ")";
  }

  // Preparing these needs the tables, so writeNights() creates the schema before it makes this
  // object.
  explicit NightInserts(HistoryStore& store)
      : known(store, "SELECT 1 FROM nights WHERE key = ?"),
        night(store, nightSql()),
        list(store, "INSERT INTO night_lists VALUES (?, ?, ?)") {}
};

bool knownNight(HistoryStore& store, NightInserts& in, const std::string& key) {
  bindText(in.known.handle, 1, key);
  int step = sqlite3_step(in.known.handle);
  sqlite3_reset(in.known.handle);
  if (step != SQLITE_ROW && step != SQLITE_DONE) failSql(store, "cannot read it");
  return step == SQLITE_ROW;
}

void insertNight(HistoryStore& store, NightInserts& in, const HistoryNight& n) {
  // A key already present means that the night was committed before, so writing the same pending
  // file twice adds nothing.
  if (knownNight(store, in, n.key)) return;
  sqlite3_stmt* s = in.night.handle;
  // Held in local variables because bindText() keeps only a pointer to them until the insert has
  // run.
  std::string firstIso = isoLogonTime(n.firstLogon);
  std::string lastIso = isoLogonTime(n.lastLogon);
  bindText(s, 1, n.key);
  sqlite3_bind_int(s, 2, n.beforeHistory ? 1 : 0);
  bindText(s, 3, n.countedAt);
  bindText(s, 4, n.firstLogon, true);
  bindText(s, 5, firstIso, true);
  bindText(s, 6, n.lastLogon, true);
  bindText(s, 7, lastIso, true);
  bindText(s, 8, n.log, true);
  // Totals from before the history belong to no stretch of a log, so its offset, length, hash and
  // the switches are stored as NULL.
  if (n.beforeHistory) {
    for (int column = 9; column <= 12; ++column) sqlite3_bind_null(s, column);
  } else {
    sqlite3_bind_int64(s, 9, static_cast<std::int64_t>(n.logOffset));
    sqlite3_bind_int64(s, 10, static_cast<std::int64_t>(n.logLength));
    bindText(s, 11, n.logHash);
    bindText(s, 12, n.switches);
  }
  sqlite3_bind_int(s, 13, n.newPeriod ? 1 : 0);
  // Parameters count from 1 and thirteen are taken, so counter 0 goes to number 14.
  for (int k = 0; k < kCounterCount; ++k) sqlite3_bind_int64(s, 14 + k, n.counters[k]);
  stepDone(store, in.night);
  // `night` is the table's integer primary key and thus its rowid. It must be read before the
  // lists are inserted, because each of those inserts changes the last rowid.
  std::int64_t night = sqlite3_last_insert_rowid(store.db);
  for (const NightList& list : n.lists) {
    sqlite3_stmt* t = in.list.handle;
    sqlite3_bind_int64(t, 1, night);
    bindText(t, 2, list.name);
    bindText(t, 3, list.rows);
    stepDone(store, in.list);
  }
}

}  // namespace

HistoryStore::HistoryStore(HistoryStore&& other) noexcept
    : path(std::move(other.path)),
      db(std::exchange(other.db, nullptr)),
      writing(std::exchange(other.writing, false)),
      begun(other.begun) {}

HistoryStore::~HistoryStore() {
  if (db == nullptr) return;
  if (writing) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

HistoryStore openHistoryForRun(const std::string& path) {
  HistoryStore store;
  store.path = path;
  // No file is created here, and `db` stays null until writeNights() needs it.
  if (::access(path.c_str(), F_OK) != 0) return store;
  store.db = openDatabase(path, SQLITE_OPEN_READWRITE, "cannot open");
  // The lock is taken before the checks, so no other process can change what they found before
  // this run commits.
  beginWriting(store, kWaitAtStart);
  requireHistory(store);
  store.begun = hasNights(store);
  return store;
}

void writeNights(HistoryStore& store, const PendingNights& nights) {
  if (store.db == nullptr) {
    store.db =
        openDatabase(store.path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, "cannot create");
    // Small pages: most of a small board's tables fill less than one.
    execute(store, "PRAGMA page_size = 1024", "cannot create");
  }
  if (faultAtFileOperation()) failFile(store.path, "cannot write: Input/output error");
  // The transaction is usually open since openHistoryForRun(). A history just created has none
  // yet.
  if (!store.writing) beginWriting(store, kWaitAtCommit);
  // The timeout still in force may be the short one from the start, but the commit has to wait for
  // readers.
  sqlite3_busy_timeout(store.db, kWaitAtCommit);
  // A negative size is in KiB, so this allows a cache of 64 MiB.
  execute(store, "PRAGMA cache_size = -65536", "cannot write");
  if (singleNumber(store, "SELECT count(*) FROM sqlite_schema") == 0) {
    execute(store, schemaSql().c_str(), "cannot create its tables");
  }
  {
    // The block finalises the prepared statements before the commit.
    NightInserts inserts(store);
    // Inserted first, so that it gets the lower number and sorts as older than the night itself.
    if (nights.before) insertNight(store, inserts, *nights.before);
    insertNight(store, inserts, nights.night);
  }
  store.begun = true;
  if (faultAtFileOperation()) failFile(store.path, "cannot write: Input/output error");
  // If the commit fails, `writing` stays true and the destructor rolls the nights back.
  if (sqlite3_exec(store.db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    failSql(store, "cannot write");
  }
  store.writing = false;
}

void writeCommittedNights(HistoryStore& store, const PendingNights& nights,
                          const std::string& pendingPath) {
  // The commit comes before the deletion. A stop between the two leaves the pending file behind,
  // and the next run finds its keys already stored. A pending file that does not exist is no
  // error.
  writeNights(store, nights);
  if (!faultyRemove(pendingPath) && !host::lastErrorWasNoEntry()) {
    failFile(pendingPath, host::failureReason("cannot delete"));
  }
  // The deletion reaches the disk before the commit's journal goes, so that
  // a power cut leaves the board as the commit left it. The same sync makes
  // the history's commit durable: SQLite deletes its rollback journal from
  // the data directory, where the pending-night file lies too, without
  // syncing it (synchronous=FULL), and a journal that came back would undo
  // the nights.
  syncDirectory(parentDirectory(pendingPath));
}

bool completePendingNights(HistoryStore& store, const std::string& pendingPath) {
  // False means that there was nothing to complete, and the store is left as it was.
  if (::access(pendingPath.c_str(), F_OK) != 0) return false;
  writeCommittedNights(store, parsePendingNights(readWholeFile(pendingPath), pendingPath),
                       pendingPath);
  // The commit ended the transaction, so the lock is taken again for the rest of the run.
  beginWriting(store, kWaitAtStart);
  return true;
}

std::optional<HistoryStore> openHistoryToRead(const std::string& path) {
  if (::access(path.c_str(), F_OK) != 0) return std::nullopt;
  HistoryStore store;
  store.path = path;
  store.db = openDatabase(path, SQLITE_OPEN_READONLY, "cannot open");
  // A reader may arrive while a writer commits, so it waits instead of failing at once.
  sqlite3_busy_timeout(store.db, kWaitAtCommit);
  requireHistory(store);
  return store;
}

void queryHistory(HistoryStore& store, const std::string& sql,
                  const std::vector<std::string>& parameters,
                  const std::function<void(const std::vector<HistoryValue>&)>& row) {
  Statement statement(store, sql);
  sqlite3_stmt* s = statement.handle;
  for (std::size_t k = 0; k < parameters.size(); ++k) {
    bindText(s, static_cast<int>(k + 1), parameters[k]);
  }
  int columns = sqlite3_column_count(s);
  // One vector serves all rows, so a callback must copy what it wants to keep.
  std::vector<HistoryValue> values(static_cast<std::size_t>(columns));
  int step;
  while ((step = sqlite3_step(s)) == SQLITE_ROW) {
    for (int c = 0; c < columns; ++c) {
      HistoryValue& value = values[static_cast<std::size_t>(c)];
      // The type is asked for before the text, because sqlite3_column_text() may convert the value
      // and so change what the type call reports.
      int type = sqlite3_column_type(s, c);
      value.null = type == SQLITE_NULL;
      value.integer = type == SQLITE_INTEGER;
      value.number = value.integer ? sqlite3_column_int64(s, c) : 0;
      const unsigned char* text = sqlite3_column_text(s, c);
      // NULL gives an empty text and the number 0, so only `null` tells it from an empty string.
      value.text = text != nullptr ? reinterpret_cast<const char*>(text) : "";
    }
    row(values);
  }
  // The loop also ends on an error, and without this check a partly read result would pass for a
  // complete one.
  if (step != SQLITE_DONE) failSql(store, "cannot read it");
}

}  // namespace quorvale
