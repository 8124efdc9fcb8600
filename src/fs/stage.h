// The stage of a run: where its changes to the board's files wait until
// the commit (commit.h) makes them take effect, as a value that the file
// layer (files.h, text_reader.h, paths.h) is handed with every read and
// write.
//
// A stage is one of three kinds, fixed when it is made:
// - in place: nothing waits; a replaced file is renamed over the old one,
//   a deletion or an attribute is made at once (the board check, the
//   exports, a commit's own steps);
// - the run's stage: a replaced or extended file is written beside its
//   place and renamed to its staged name "<path>.qvnew"; a file appended to
//   gets a staged copy first, and later appends go to that copy; deletions
//   and DOS attributes are recorded; a reader is given the staged file, so
//   a later step reads what an earlier one wrote. The staged copy of a file
//   deleted again is renamed out of the way and deleted by a task of the
//   run's pool (freeing a large cached file keeps the kernel busy a while;
//   with one job it is deleted at once, and one that cannot be deleted
//   stays for the next run's removal of leftovers);
// - a child stage, for a phase that runs beside others: a replaced file is
//   written under a temporary name of its own ("<path>.qvtmp" and a number)
//   and its putting in place, an append (with its bytes), a deletion and an
//   attribute become steps of the child. A reader is given the child's own
//   temporary file of a path it has put in place, else what the parent
//   gives. The parent adopts its children in the phases' fixed order
//   (adoptStage() in files.h), which does what each phase would have done
//   on its own, in the same order; a child that is not adopted removes its
//   temporary files when it is destroyed. A phase's appends, deletions and
//   attributes are seen by readers only once the child is adopted.
// The run's stage is guarded by a mutex, so that steps may run on several
// threads; so is a child, whose files may be written on the pool's
// threads.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/parallel.h"

namespace quorvale {

constexpr const char* kTemporarySuffix = ".qvtmp";
constexpr const char* kStagedSuffix = ".qvnew";
constexpr const char* kPinnedSuffix = ".qvlog";  // the counted log, until it is handed over

// What the run's stage holds for a path.
enum class StagedState { kUntouched, kStaged, kDeleted };

// One recorded change of the run's stage, in the order of first change.
struct StagedEntry {
  std::string target;  // as the file layer named it
  StagedState state = StagedState::kUntouched;
  bool synced = true;
  int attribute = -1;  // for an untouched file
  bool addOwnerWrite = false;
};

// One step of a child stage, done again by its parent when it adopts it.
struct ChildStep {
  enum Kind { kPlace, kAppend, kDelete, kAttribute };
  Kind kind = kPlace;
  std::string path;
  std::string tempPath;          // kPlace: the temporary file that takes its place
  std::string bytes;             // kAppend
  bool createIfMissing = false;  // kAppend
  bool synced = false;           // kPlace: the temporary file has been synced
  int attribute = -1;            // kAttribute
};

class Stage {
 public:
  enum class Kind { kInPlace, kRun, kChild };

  // A stage that changes files in place at once.
  static Stage inPlace();
  // The run's stage, whose commit keeps its journal at `journalPath` and
  // whose discarded copies are deleted on `pool`.
  static Stage forRun(const std::string& journalPath, WorkPool& pool);
  // A child of `parent` (the run's stage or another child).
  static Stage childOf(Stage& parent);

  Stage(Stage&& other) noexcept;
  Stage(const Stage&) = delete;
  Stage& operator=(const Stage&) = delete;
  Stage& operator=(Stage&&) = delete;
  // A child not adopted removes the temporary files of its steps; the run's
  // stage before its commit point removes every staged file and pinned name,
  // and it waits for the deletion of its discarded copies.
  ~Stage();

  Kind kind() const { return kind_; }
  // Whether changes wait (the run's stage before its commit point, a child).
  bool staging() const;

  // Where a reader finds the content of `path`: a child's own temporary
  // file of it, its staged copy, nothing when the run has deleted it, else
  // the file itself.
  std::optional<std::string> readablePath(const std::string& path) const;

  // What the run's stage holds for `path`, as this stage sees it (a child:
  // a path it has put in place is kStaged).
  StagedState state(const std::string& path) const;

  // Where a replaced file is written before it is put in place.
  std::string temporaryPath(const std::string& path);

  // The journal of the run's stage (of the root of a child).
  const std::string& journal() const;

  // The run's stage: the file at stagedName(path) now holds the path's
  // content; `synced` when it has already been synced.
  void recordStaged(const std::string& path, bool synced);
  // The run's stage: the commit deletes the path; a staged copy is
  // removed now.
  void recordDeletion(const std::string& path);
  // The run's stage: a DOS attribute for a file that is not staged, set by
  // the commit; `addOwnerWrite` makes it writable by its owner as well.
  void recordAttribute(const std::string& path, int value, bool addOwnerWrite);
  // The attribute recorded for a file that is not staged, or -1.
  int recordedAttribute(const std::string& path) const;
  // The run's stage: a second name of a file that goes with the stage when
  // it ends before its commit point.
  void recordPinned(const std::string& pinnedPath);
  // Whether `path` is a staged file of this run's stage.
  bool holdsStagedFile(const std::string& stagedPath) const;

  // A child: the temporary file of a path it has put in place, else "".
  std::string placedHere(const std::string& path) const;
  // A child: how many steps it has.
  std::size_t stepCount() const;
  // A child: adds a step (kPlace: the temporary file is now read for the path).
  void addStep(ChildStep step);
  // A child: takes its steps, in their order, for the parent to do them.
  std::vector<ChildStep> takeSteps();
  // A child: the attribute of its last kAttribute step for `path`, or -1.
  int stepAttribute(const std::string& path) const;

  // The run's stage, for its commit: its entries under its lock.
  template <typename Use>
  auto withEntries(Use&& use) {
    std::lock_guard<std::mutex> hold(mutex_);
    return use(entries_);
  }
  // The run's stage has reached its commit point: nothing is removed when
  // it ends.
  void markCommitted();

 private:
  Stage() = default;
  StagedEntry* entryOf(const std::string& path, bool create) const;

  Kind kind_ = Kind::kInPlace;
  Stage* parent_ = nullptr;
  mutable std::mutex mutex_;
  bool committed_ = false;
  std::string journal_;
  std::string directory_;  // the current directory when the run's stage began
  mutable std::vector<StagedEntry> entries_;
  mutable std::unordered_map<std::string, std::size_t> index_;  // normalised path -> entry
  std::vector<std::string> pinned_;
  std::size_t discarded_ = 0;                  // staged copies discarded
  WorkPool* pool_ = nullptr;                   // the run's stage: where they are deleted
  std::unique_ptr<TaskLine> discards_;         // the run's stage: their deletions
  std::atomic<unsigned> temporaries_{0};       // the run's stage: numbers of child temporaries
  std::vector<ChildStep> steps_;               // a child
  std::map<std::string, std::string> placed_;  // a child: path -> its temporary file
};

// The absolute form of `path` (relative to `directory`) with "." and ".."
// taken out, so that two spellings of one file are one.
std::string normalisedPath(const std::string& directory, const std::string& path);

// Where the staged content of `path` lies.
std::string stagedName(const std::string& path);

}  // namespace quorvale
