// The transaction of a run: every change that a run makes to the files it
// writes is prepared beside them, and one commit makes them all take effect.
//
// While a transaction stages, the file layer (files.h, text_reader.h,
// paths.h) changes nothing in place: a replaced or extended file is written
// to "<path>.qvtmp" and renamed to its staged name "<path>.qvnew"; a file
// appended to gets a staged copy first, and later appends go to that copy;
// deletions and DOS attributes are recorded. Every reader sees the staged
// state, so a later step reads what an earlier one wrote. The commit makes
// the staged files durable, then writes its journal, syncs it and its
// directory (the commit point); then it puts the staged files in place,
// applies deletions and attributes, appends the deferred lines to their
// target in place (read through a second name of the source, see pinFile())
// and, when asked, removes those bytes from their source, and last removes
// the journal. A run that finds a journal completes that
// commit first; each of its steps can be done again without harm. The
// registry is guarded by a mutex, so that steps may run on several threads.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/content_hash.h"

namespace quorvale {

constexpr const char* kTemporarySuffix = ".qvtmp";
constexpr const char* kStagedSuffix = ".qvnew";
constexpr const char* kPinnedSuffix = ".qvlog";  // the counted log, until it is handed over

// Opens the transaction of a run; its commit will keep its journal at
// `journalPath`.
void beginTransaction(const std::string& journalPath);

// True while a transaction stages changes (begun, not yet at its commit point).
bool transactionStaging();

// Ends the transaction. Before the commit point every staged file is
// removed, so nothing has changed; after it the journal stays for the next
// run to complete.
void endTransaction();

// The lines of a text file appended to another by the commit: the bytes of
// `source` from `sourceBegin` (a line start) up to `sourceLength` are read
// by the reading rules of text_reader.h and each line is appended, cut at
// 255 characters and ended by CR LF, in place, to `target` (created when
// missing), from the length that the append rule of files.h gives it when
// the commit starts.
struct DeferredAppend {
  std::string target;
  std::string source;
  std::uint64_t sourceLength = 0;
  ContentHash sourceHash;         // of the first `sourceLength` bytes, to recognise them later
  bool removeFromSource = false;  // afterwards the source loses exactly those bytes
  std::string pinned;             // pinFile(source) when the bytes were read; may be empty
  std::uint64_t sourceBegin = 0;  // the bytes before it were handed over by an earlier run
  // Where there is no pinned name: a name that reads the file as the run
  // read it (TextReader::reopenName()), whatever took its name since. Not
  // kept in the journal.
  std::string counted = {};
};

struct CommitReport {
  // With removeFromSource: the bytes the source still holds afterwards.
  std::uint64_t bytesLeftInSource = 0;
};

// Makes every staged change and the deferred append take effect. Before
// the commit point the bytes to be appended are checked against their hash:
// a source that no longer holds them (rewritten in place while the run
// read it) stops the run. A failure
// before the commit point leaves everything as it was; after it the journal
// lets the next run finish, which the failure's message says. `besidePlaced`,
// when given, is a step of the commit that relies on the staged files being
// in place: it runs once they are, beside the append on the run's pool
// (parallel.h), and before the journal goes; its failure is one after the commit
// point (the step must be one that the next run can do again from the
// files put in place).
CommitReport commitTransaction(const std::optional<DeferredAppend>& append,
                               const std::function<void()>& besidePlaced = {});

// Completes the commit whose journal is at `journalPath`, if there is one:
// staged files that are still there are put in place, deletions and
// attributes applied, the target of the append cut back to its recorded
// length and the lines appended again (unless the journal says they were),
// the bytes removed from the source unless that was done; then the journal
// is removed. True when there was a commit to complete. A journal with a
// step on a file outside `directories` (the board's directories; none
// given: any) stops the run before any step, naming the file.
bool completeUnfinishedCommit(const std::string& journalPath,
                              const std::vector<std::string>& directories = {});

// Gives a file a second name beside it, "<path>.qvlog" (a hard link), so
// that what it held stays readable when a new file takes its name; empty
// when the file system has no hard links. The name goes when the
// transaction ends before its commit, or when the commit has used it. With
// it, a deferred append reads the counted bytes through it, and removes
// them from the source only while the source is still that file.
std::string pinFile(const std::string& path);

// Removes from `directory` the temporary, staged and pinned files that a run
// killed before its commit point left behind, except those of the open
// transaction: only files that carry the program's mark (files.h,
// markTemporary()) and pinned names that are still a second name of their
// file; a foreign "NAME.qvnew" stays.
void removeLeftovers(const std::string& directory);

// The file layer's side of the registry.
enum class StagedState { kUntouched, kStaged, kDeleted };

// What the transaction holds for a path (kUntouched when none is staging).
StagedState stagedState(const std::string& path);

// Where the staged content of `path` lies.
std::string stagedName(const std::string& path);

// The file at stagedName(path) now holds the path's content; `synced` when
// it has already been synced to the disk.
void recordStaged(const std::string& path, bool synced);

// The path is to be deleted by the commit; a staged copy is removed now.
void recordDeletion(const std::string& path);

// A DOS attribute for a file that is not staged, set by the commit;
// `addOwnerWrite` makes it writable by its owner as well.
void recordAttribute(const std::string& path, int value, bool addOwnerWrite);

// The attribute recorded for a file that is not staged, or -1.
int recordedAttribute(const std::string& path);

}  // namespace quorvale
