/*
 * Keeps the record of file changes that wait, and answers for a path whether it is changed and
 * where its content is to be read. The run's stage stores one entry per normalised path, while a
 * child stores a list of steps plus a map from path to temporary file. What a child cannot answer
 * from its own record it asks its parent, up to the root. Each stage has its own mutex, and where
 * two are held at once the child's is taken first.
 */
#include "fs/stage.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "common/failure.h"
#include "fs/fault_hook.h"
#include "fs/host_file.h"
#include "fs/path_rules.h"

namespace quorvale {

// Works on the text alone, so the path need not exist: with directory "/a/b", the path "../c/./d"
// becomes "/a/b/../c/./d", whose remaining parts a, c, d give "/a/c/d".
std::string normalisedPath(const std::string& directory, const std::string& path) {
  constexpr PathStyle style = kHostPathStyle;
  constexpr char separator = preferredSeparator(style);
  std::string full;
  if (isAbsolutePath(path, style)) {
    full = path;
  } else if (!path.empty() && isPathSeparator(path[0], style)) {
    // Windows: "\X" is on the drive of the directory.
    std::size_t root = pathRootLength(directory, style);
    // The last character of the root is dropped because the path brings its own separator: a root
    // "C:\" of length 3 leaves "C:", and "\X" makes it "C:\X".
    full = directory.substr(0, root > 0 ? root - 1 : 0) + path;
  } else {
    full = directory + separator + path;
  }
  std::size_t rootLength = pathRootLength(full, style);
  std::vector<std::string> parts;
  std::size_t start = rootLength;
  // When start equals full.size() the part is empty and skipped, and stop + 1 then ends the loop;
  // doubled separators give empty parts in the same way.
  while (start <= full.size()) {
    std::size_t stop = start;
    while (stop < full.size() && !isPathSeparator(full[stop], style)) ++stop;
    std::string part = full.substr(start, stop - start);
    if (part == "..") {
      // A ".." with nothing left to drop is ignored, so "/../x" becomes "/x".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = stop + 1;
  }
  std::string out = full.substr(0, rootLength);
  for (char& c : out) {
    if (isPathSeparator(c, style)) c = separator;
  }
  // Ensures that out.back() below has a character to look at when the root is empty.
  if (out.empty()) out.assign(1, separator);
  for (const std::string& part : parts) {
    if (!isPathSeparator(out.back(), style)) out += separator;
    out += part;
  }
  return out;
}

Stage Stage::inPlace() {
  return Stage();
}

Stage Stage::forRun(const std::string& journalPath, WorkPool& pool) {
  Stage stage;
  stage.kind_ = Kind::kRun;
  stage.journal_ = journalPath;
  stage.pool_ = &pool;
  stage.discards_ = std::make_unique<TaskLine>(std::size_t{1} << 10);
  // Taken once, so that the keys of relative paths stay the same if the current directory changes
  // later.
  stage.directory_ = host::currentDirectory();
  return stage;
}

Stage Stage::childOf(Stage& parent) {
  Stage stage;
  stage.kind_ = Kind::kChild;
  stage.parent_ = &parent;
  return stage;
}

// The mutex is made anew and the source is not locked, so no other thread may be using it.
// Children keep a plain pointer to their parent, so a stage must not be moved once it has any.
Stage::Stage(Stage&& other) noexcept
    : kind_(other.kind_),
      parent_(other.parent_),
      committed_(other.committed_),
      journal_(std::move(other.journal_)),
      directory_(std::move(other.directory_)),
      entries_(std::move(other.entries_)),
      index_(std::move(other.index_)),
      pinned_(std::move(other.pinned_)),
      discarded_(other.discarded_),
      pool_(other.pool_),
      discards_(std::move(other.discards_)),
      temporaries_(other.temporaries_.load()),
      steps_(std::move(other.steps_)),
      placed_(std::move(other.placed_)) {
  // An in-place stage removes nothing when destroyed, which leaves the files to the new stage
  // alone.
  other.kind_ = Kind::kInPlace;
  other.entries_.clear();
  other.pinned_.clear();
  other.steps_.clear();
}

Stage::~Stage() {
  if (kind_ == Kind::kChild) {
    for (const ChildStep& step : steps_) {
      // Steps handed out by takeSteps() are no longer listed, so their temporary files are left to
      // whoever took them.
      if (step.kind == ChildStep::kPlace) (void)host::removeFile(step.tempPath);
    }
    return;
  }
  if (kind_ != Kind::kRun) return;
  if (!committed_) {
    for (const StagedEntry& entry : entries_) {
      if (entry.state == StagedState::kStaged) {
        (void)faultyRemove(stagedName(entry.target));
      }
    }
    for (const std::string& name : pinned_) (void)faultyRemove(name);
  }
  // Reached after a commit too, as copies discarded earlier may still be waiting for their
  // deletion.
  if (discards_) waitForLine(*pool_, *discards_);
}

bool Stage::staging() const {
  if (kind_ == Kind::kChild) return true;
  std::lock_guard<std::mutex> hold(mutex_);
  return kind_ == Kind::kRun && !committed_;
}

// The caller must hold mutex_. The pointer lasts only until another entry is added, since the
// vector may then move its elements.
StagedEntry* Stage::entryOf(const std::string& path, bool create) const {
  std::string key = normalisedPath(directory_, path);
  auto found = index_.find(key);
  if (found != index_.end()) return &entries_[found->second];
  if (!create) return nullptr;
  // The size before the push is the new entry's position: with two entries present, the key maps
  // to 2.
  index_.emplace(key, entries_.size());
  entries_.push_back(StagedEntry{path});
  return &entries_.back();
}

std::optional<std::string> Stage::readablePath(const std::string& path) const {
  switch (state(path)) {
    case StagedState::kDeleted:
      return std::nullopt;
    case StagedState::kUntouched:
      return path;
    case StagedState::kStaged:
      break;
  }
  // A staged state may come from further up, so a path missing from placed_ is passed to the
  // parent.
  if (kind_ == Kind::kChild) {
    std::lock_guard<std::mutex> hold(mutex_);
    auto placed = placed_.find(path);
    if (placed != placed_.end()) return placed->second;
    return parent_->readablePath(path);
  }
  return stagedName(path);
}

StagedState Stage::state(const std::string& path) const {
  if (kind_ == Kind::kChild) {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      auto placed = placed_.find(path);
      if (placed != placed_.end()) {
        return placed->second.empty() ? StagedState::kDeleted : StagedState::kStaged;
      }
    }
    return parent_->state(path);
  }
  std::lock_guard<std::mutex> hold(mutex_);
  // After the commit point the entries no longer count, and readers are sent to the files
  // themselves.
  if (kind_ != Kind::kRun || committed_) return StagedState::kUntouched;
  StagedEntry* e = entryOf(path, false);
  return e == nullptr ? StagedState::kUntouched : e->state;
}

std::string Stage::temporaryPath(const std::string& path) {
  if (kind_ != Kind::kChild) return path + kTemporarySuffix;
  Stage* root = parent_;
  while (root->kind_ == Kind::kChild) root = root->parent_;
  // The counter is the root's, so children that write the same path at once get different names,
  // such as "data.qvtmp1" and "data.qvtmp2"; being atomic, it needs no lock.
  return path + kTemporarySuffix + std::to_string(++root->temporaries_);
}

const std::string& Stage::journal() const {
  return kind_ == Kind::kChild ? parent_->journal() : journal_;
}

void Stage::recordStaged(const std::string& path, bool synced) {
  std::lock_guard<std::mutex> hold(mutex_);
  StagedEntry* e = entryOf(path, true);
  e->state = StagedState::kStaged;
  e->synced = synced;
  // New content replaces the file, so an attribute recorded for the old one is dropped.
  e->attribute = -1;
  e->addOwnerWrite = false;
}

void Stage::recordDeletion(const std::string& path) {
  std::lock_guard<std::mutex> hold(mutex_);
  StagedEntry* e = entryOf(path, true);
  if (e->state == StagedState::kStaged) {
    // The staged copy goes first, out of the way under a name of its own
    // and then deleted beside the rest of the run; should the renaming
    // fail, the entry keeps it, so that ending the stage removes it.
    std::string staged = stagedName(e->target);
    // The number keeps repeated discards of one path apart, as in "data.qvnew.qvtmp1". The rename
    // also frees the staged name at once, so a late deletion cannot hit a newer staged copy.
    std::string discarded = staged + kTemporarySuffix + std::to_string(++discarded_);
    if (!faultyReplace(staged, discarded)) {
      if (!host::lastErrorWasNoEntry()) failFile(path, host::failureReason("cannot delete"));
    } else if (pool_->jobs <= 1) {
      (void)host::removeFile(discarded);
    } else {
      handTask(*pool_, *discards_, [discarded] { (void)host::removeFile(discarded); });
    }
  }
  e->state = StagedState::kDeleted;
  e->attribute = -1;
  e->addOwnerWrite = false;
}

void Stage::recordAttribute(const std::string& path, int value, bool addOwnerWrite) {
  std::lock_guard<std::mutex> hold(mutex_);
  StagedEntry* e = entryOf(path, true);
  e->attribute = value;
  // The latest value wins, but a request for owner write stays until the path is staged or
  // deleted.
  e->addOwnerWrite = e->addOwnerWrite || addOwnerWrite;
}

int Stage::recordedAttribute(const std::string& path) const {
  if (kind_ == Kind::kChild) {
    int own = stepAttribute(path);
    return own >= 0 ? own : parent_->recordedAttribute(path);
  }
  std::lock_guard<std::mutex> hold(mutex_);
  if (kind_ != Kind::kRun || committed_) return -1;
  StagedEntry* e = entryOf(path, false);
  return e == nullptr || e->state != StagedState::kUntouched ? -1 : e->attribute;
}

void Stage::recordPinned(const std::string& pinnedPath) {
  std::lock_guard<std::mutex> hold(mutex_);
  pinned_.push_back(pinnedPath);
}

bool Stage::holdsStagedFile(const std::string& path) const {
  std::lock_guard<std::mutex> hold(mutex_);
  if (kind_ != Kind::kRun || committed_) return false;
  StagedEntry* e = entryOf(path, false);
  return e != nullptr && e->state == StagedState::kStaged;
}

void Stage::addStep(ChildStep step) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (step.kind == ChildStep::kPlace) placed_[step.path] = step.tempPath;
  // The empty name marks a deletion, which state() reports as kDeleted. Appends and attributes
  // leave placed_ alone.
  if (step.kind == ChildStep::kDelete) placed_[step.path] = "";
  steps_.push_back(std::move(step));
}

std::string Stage::placedHere(const std::string& path) const {
  std::lock_guard<std::mutex> hold(mutex_);
  auto placed = placed_.find(path);
  return placed == placed_.end() ? std::string() : placed->second;
}

std::size_t Stage::stepCount() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return steps_.size();
}

std::vector<ChildStep> Stage::takeSteps() {
  std::lock_guard<std::mutex> hold(mutex_);
  placed_.clear();
  // Leaves steps_ empty, so the destructor does not remove temporary files that the caller now has
  // to place.
  return std::exchange(steps_, {});
}

int Stage::stepAttribute(const std::string& path) const {
  std::lock_guard<std::mutex> hold(mutex_);
  // Searched from the back so that the last step wins: after values 1 and then 0 for a path, the
  // answer is 0.
  for (auto step = steps_.rbegin(); step != steps_.rend(); ++step) {
    if (step->kind == ChildStep::kAttribute && step->path == path) return step->attribute;
  }
  return -1;
}

void Stage::markCommitted() {
  std::lock_guard<std::mutex> hold(mutex_);
  // From here on the destructor leaves staged files and pinned names in place.
  committed_ = true;
}

std::string stagedName(const std::string& path) {
  return path + kStagedSuffix;
}

}  // namespace quorvale
