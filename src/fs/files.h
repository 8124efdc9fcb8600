// Files on the host: the program's only writes to the file system.
//
// Every data file is replaced atomically: its new content goes to a
// temporary file beside it, which is flushed to disk and renamed over the
// old file, so a crash or a full disk leaves the previous file whole.
// Appending follows the DOS rule for text files. DOS attributes are kept as
// Samba and Wine keep them, in the extended attribute "user.DOSATTRIB".
//
// Every read and write of a board's file is handed the stage it goes
// through (stage.h): in place, the run's stage (nothing is changed in place:
// replaced, extended and appended files become staged copies, deletions and
// attributes are recorded, and every question about a file, does it exist,
// what does it hold, is answered from that staged view) or a child stage of
// a phase that runs beside others (its putting in place, appends, deletions
// and attributes become steps that its parent does when it adopts it).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fs/host_file.h"
#include "fs/stage.h"

struct stat;

namespace quorvale {

// DOS attribute values.
constexpr int kArchiveAttribute = 32;
constexpr int kHiddenAttribute = 2;
// Where DOS attributes are kept, as Samba and Wine keep them.
constexpr const char* kDosAttributeName = "user.DOSATTRIB";

// Whether a file exists as `stage` sees it.
bool fileExists(const Stage& stage, const std::string& hostPath);

// Why a file of this mode (st_mode) cannot be read or written as a file:
// "is a directory, not a file", "is a FIFO, not a regular file", "is a
// device, not a regular file" or "is a socket, not a regular file";
// nullptr for a regular file.
const char* notRegularReason(unsigned mode);

// notRegularReason() for what `hostPath` leads to as `stage` shows it
// (links followed); nullptr when it is a regular file or nothing is there.
const char* notRegularFile(const Stage& stage, const std::string& hostPath);

// Where append() writes in a file that is not staged: its length, or the
// offset of a Ctrl-Z within its last 128 bytes; 0 when it is missing.
std::uint64_t appendPosition(const std::string& hostPath);
bool directoryExists(const std::string& hostPath);

// The absolute path of the current directory.
std::string currentDirectory();

// The directory part of a host path ("." for a bare name).
std::string parentDirectory(const std::string& hostPath);

// Deletes a file; a missing file is no error, any other failure stops the run.
void deleteFile(Stage& stage, const std::string& hostPath);

// Replaces all DOS attribute bits of an existing file by `value`; a missing
// file is passed over. 32 (archive) also makes the file writable by its
// owner. Where the file system has no extended attributes nothing is kept.
void setDosAttribute(Stage& stage, const std::string& hostPath, int value);

// The DOS attribute kept for a file as `stage` sees it, or -1 when none is
// kept.
int dosAttribute(const Stage& stage, const std::string& hostPath);

// Gives the open file `to` the DOS attribute kept for the open file `from`,
// when one is kept; where it cannot be kept, nothing is.
void copyDosAttribute(int from, int to);

// What a replaced file holds. A data file is synced to the disk before it
// takes the old file's place, so that even a crash of the machine leaves
// the old content or the new one (while a stage stages, it is staged at
// once, started to the disk, and the commit syncs it with the others before
// its commit point); a work file of the run (rewritten by
// every run, deleted at its end) is renamed into place without waiting for
// the disk.
enum class FileKind { kData, kWork };

// A file being written through a stage, which must outlive it. Output is
// buffered; commit() makes it final. An
// OutputFile destroyed without commit() (the run stopped) removes its
// temporary file, leaving the old content of a replaced file in place.
class OutputFile {
 public:
  // The whole file will be replaced by what is written (temporary file,
  // then rename). `name` is used in failure messages.
  static OutputFile replace(Stage& stage, const std::string& hostPath,
                            FileKind kind = FileKind::kData);

  // What is written is added at the end of the file. A Ctrl-Z within the
  // file's last 128 bytes is overwritten, from the first one there, so DOS
  // readers still see the new lines. A missing file is created when
  // `createIfMissing`, else the run stops. On the run's stage a file not
  // yet staged gets a staged copy first; a child stage never appends
  // (appendFile() makes the append a step of it).
  static OutputFile append(Stage& stage, const std::string& hostPath, bool createIfMissing);

  // A data file that grows across runs: its content (up to a Ctrl-Z within
  // its last 128 bytes, by the rule of append()) is copied to a temporary
  // file, what is written follows it, and commit() puts the whole in place.
  // A run that stops before commit() leaves the file exactly as it was. A
  // missing file starts empty.
  static OutputFile extend(Stage& stage, const std::string& hostPath);

  // Appends in place, never staged (the commit's own append): the file is
  // created when missing, cut back to `length` first (unless `cutBack` is
  // false: what follows what is written then stays), and synced by
  // commit(). A file shorter than `length` stops the run.
  static OutputFile appendAt(const std::string& hostPath, std::uint64_t length,
                             bool cutBack = true);

  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&&) = delete;
  OutputFile(const OutputFile&) = delete;
  ~OutputFile();

  void write(std::string_view bytes);
  // Writes the text and a CR LF.
  void writeLine(std::string_view text);

  // Writes `length` bytes of the open file `sourceFd` from `offset` on, as
  // they stand, after what is buffered (copy_file_range where the file
  // system allows it); `sourceName` is named when they cannot be read.
  void copyFrom(int sourceFd, const std::string& sourceName, std::uint64_t offset,
                std::uint64_t length);

  // The offset in the file at which what is written next goes.
  std::uint64_t endOffset();

  // What is written next goes at `offset`; nothing is cut.
  void moveTo(std::uint64_t offset);

  // The length of the file as it stands, what is buffered written first.
  std::uint64_t fileSize();

  // Makes the file `length` bytes long with its blocks set aside where the
  // file system can, so that writeAt() on several threads need not wait
  // for each other; the bytes not yet written read as zeros.
  void reserveTo(std::uint64_t length);

  // Writes `bytes` at `offset` of the file, beside what is buffered; may be
  // called on several threads at once. A file that commit() syncs starts
  // sending them to the disk at once.
  void writeAt(std::uint64_t offset, std::string_view bytes);

  // Flushes, then makes the file `length` bytes long; what is written next
  // goes to its end.
  void cutTo(std::uint64_t length);

  // Flushes and closes the file; a replaced file is synced and put in place
  // through its stage (placeWrittenFile()). Any failure
  // stops the run naming the file. commit() is finish() then place(), which
  // may be called on different threads.
  void commit();
  void finish();
  void place();

  const std::string& path() const { return path_; }

 private:
  OutputFile() = default;
  void flush();
  void startWriteBack(std::size_t written);

  int fd_ = -1;
  std::string path_;
  std::string tempPath_;  // empty when appending
  std::string buffer_;
  Stage* stage_ = nullptr;
  bool sync_ = false;
  bool staged_ = false;          // the commit syncs the file
  std::size_t unsentBytes_ = 0;  // written since the last start of a write-back
  bool committed_ = false;
};

// Opens a file for reading (not open when it cannot be, the reason left for
// host::lastErrorText()); what is not a regular file (a FIFO, a device, a
// directory) is never waited for and stops the run naming `name` and what
// it is.
host::File openRegularForReading(const std::string& path, const std::string& name);

// All bytes of a file; a file that cannot be opened or read (missing, not
// a regular file, no permission) stops the run naming it and the reason.
// A FIFO or device is never waited for.
std::string readWholeFile(const std::string& hostPath);

// Writes all of `size` bytes to an open file descriptor; a failure stops the
// run naming `name`.
void writeAll(int fd, const std::string& name, const char* data, std::size_t size);

// Puts a written temporary file in place of `hostPath` through `stage`:
// renamed over it in place, renamed to its staged name and recorded on the
// run's stage, a step of a child stage; `synced` when it has been synced.
void placeWrittenFile(Stage& stage, const std::string& hostPath, const std::string& tempPath,
                      bool synced);

// Replaces a file by `bytes` (atomically, as OutputFile::replace).
void replaceFile(Stage& stage, const std::string& hostPath, std::string_view bytes,
                 FileKind kind = FileKind::kData);

// Appends `bytes` to a file (as OutputFile::append); on a child stage the
// append is a step of it, with its bytes.
void appendFile(Stage& stage, const std::string& hostPath, std::string_view bytes,
                bool createIfMissing);

// Does the steps of a child stage from `done` up to `upTo` (of `steps`,
// taken from it by Stage::takeSteps()) on its parent `parent`, in their
// order, as the child's phase would have done them there; `done` follows
// them. A step that fails stops the run there; the temporary files of the
// steps after it are removed.
void adoptSteps(Stage& parent, const std::vector<ChildStep>& steps, std::size_t& done,
                std::size_t upTo);

// Removes the temporary files of the steps from `from` on.
void discardSteps(const std::vector<ChildStep>& steps, std::size_t from);

// Marks an open temporary file as the program's own, in the extended
// attribute "user.quorvale" ("temporary"), so that only such files are
// ever removed as leftovers of a killed run (removeLeftovers()); where the file
// system keeps no extended attributes nothing is marked.
void markTemporary(int fd);

// Creates the temporary file `path` for writing (open(2)'s result), already
// carrying the mark: it is made unnamed (O_TMPFILE), marked and then given
// its name, so that a run killed at any moment leaves no file of that name
// without the mark. Where the file system has no unnamed files it is
// created by name and marked at once. A file of that name is replaced.
int createMarkedTemporary(const std::string& path, unsigned mode);

// Whether the file carries that mark.
bool markedTemporary(const std::string& path);

// Takes the mark away from a file now in its place (a failure is no error).
void unmarkPlaced(const std::string& path);

// Gives the open file `fd`, which takes the place of a file whose status
// was `old`, that file's mode (whatever the umask; writable by its owner,
// as the run writes its own copy) and, where the process may set it, its
// group; a failure to do so is no error.
void keepModeAndGroup(int fd, const struct stat& old);

// Syncs a directory, so that the renames in it are on the disk; a failure
// stops the run naming the directory.
void syncDirectory(const std::string& directory);

// Where a symbolic link at `hostPath` leads, followed to the end (an
// absolute path), when it leads to a regular file; otherwise the path as
// given.
std::string followedLink(const std::string& hostPath);

// A name that opens the open file `file` again (a new open file of it,
// with a position of its own), whatever has become of the name it was
// opened by: "/proc/self/fd/N"; empty where there is no /proc.
std::string reopenName(const host::File& file);

// Whether some process, this one included, holds the file open on `fd` open
// for writing on another descriptor, as far as /proc shows (false without
// /proc; the descriptors of processes it may not look at are not seen).
bool heldOpenForWriting(int fd);

// Removes from `directory` the temporary, staged and pinned files that a run
// killed before its commit point left behind, except those of `stage`:
// only files that carry the program's mark (files.h, markTemporary()) and
// pinned names that are still a second name of their file; a foreign
// "NAME.qvnew" stays.
void removeLeftovers(const Stage& stage, const std::string& directory);

}  // namespace quorvale
