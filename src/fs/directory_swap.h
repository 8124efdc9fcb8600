// A directory replaced as a whole.
//
// The new content is written into a staging directory beside the target
// (same parent, so on the same file system) and then swapped in with one
// rename, so that a reader of the target (a web server) sees either the
// old directory or the new one, never a mixture. Where the target exists,
// the two are exchanged atomically (renameat2 with RENAME_EXCHANGE); on a
// file system without it the old one is renamed away first and the new one
// renamed in, which leaves a moment without the target but never half of
// it. The old content is then removed.
#pragma once

#include <string>

namespace quorvale {

// A staging directory beside `target`, removed with its content when the
// object is destroyed before swapIn() succeeded. It is locked (flock) while
// the object lives; staging directories of the same target that nobody
// holds locked (an export killed before its end left them) are removed
// when the next one is made.
class StagingDirectory {
 public:
  // Creates an empty directory ".NAME.new-XXXXXX" beside `target`; a
  // failure (a missing or unwritable parent) stops the run naming `target`.
  explicit StagingDirectory(const std::string& target);
  ~StagingDirectory();
  StagingDirectory(const StagingDirectory&) = delete;
  StagingDirectory& operator=(const StagingDirectory&) = delete;

  const std::string& path() const { return path_; }

  // Syncs the staging directory, puts it in the place of the target and
  // removes the old target. Any failure before the swap stops the run and
  // leaves the target as it was.
  void swapIn();

 private:
  std::string target_;
  std::string path_;
  int lock_ = -1;  // holds the staging directory's lock
  bool placed_ = false;
};

}  // namespace quorvale
