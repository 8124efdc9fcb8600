/*
 * Reads and changes files on behalf of a Stage, which decides whether a change lands in place, in
 * a staged copy beside the target, or as a step that a child keeps for its parent. New content
 * goes through OutputFile into a marked temporary file; commit() writes out the buffer, closes the
 * file and renames it onto its target. adoptSteps() replays a child's steps through the same
 * functions, now with the parent stage. Failures leave as exceptions by failFile(), and the
 * destructor then removes an uncommitted temporary file. removeLeftovers() clears what an
 * interrupted run left, known by its mark.
 */
#include "fs/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "common/failure.h"
#include "common/text.h"
#include "fs/fault_hook.h"
#include "fs/host_file.h"

namespace quorvale {

namespace {

// 64 KiB: the fill at which OutputFile empties its buffer, and the size of the chunks in which
// files are read here.
constexpr std::size_t kFlushSize = 1 << 16;
// 2 MiB: how much a synced file grows before its write-back is started again.
constexpr std::size_t kWriteBackSize = 2 << 20;
constexpr const char* kTemporaryMarkName = "user.quorvale";
constexpr const char* kTemporaryMark = "temporary";

// Offset of the first Ctrl-Z within the last 128 bytes of an open file, or -1.
off_t trailingCtrlZ(int fd) {
  struct stat info;
  if (::fstat(fd, &info) != 0 || info.st_size == 0) return -1;
  // For a file of 1000 bytes the window starts at 872; a Ctrl-Z at index 100 of it gives offset
  // 972. A Ctrl-Z before the window counts as content. pread() leaves the file offset alone, so
  // callers can go on from where they were.
  off_t start = info.st_size > 128 ? info.st_size - 128 : 0;
  char tail[128];
  ssize_t n = ::pread(fd, tail, static_cast<std::size_t>(info.st_size - start), start);
  if (n <= 0) return -1;
  const void* z = std::memchr(tail, kCtrlZ, static_cast<std::size_t>(n));
  if (z == nullptr) return -1;
  return start + (static_cast<const char*>(z) - tail);
}

// Opens a file to append to it in place: a Ctrl-Z near its end is cut off
// and the next write goes to its end.
int openForAppending(const std::string& path, const std::string& name, int flags) {
  // Opened for reading too, because trailingCtrlZ() has to read the end of the file.
  int fd = faultyOpen(path.c_str(), O_RDWR | O_CLOEXEC | flags, 0666);
  if (fd < 0) failFile(name, reason("cannot open for appending"));
  off_t z = trailingCtrlZ(fd);
  if (z >= 0 && faultyTruncate(fd, z) != 0) {
    ::close(fd);
    failFile(name, reason("cannot remove Ctrl-Z"));
  }
  // The file is not opened with O_APPEND, so its offset is still 0 here; without this seek the
  // first write would go over the beginning.
  if (::lseek(fd, 0, SEEK_END) < 0) {
    ::close(fd);
    failFile(name, reason("cannot seek"));
  }
  return fd;
}

// Copies the content of `source` (up to a Ctrl-Z within its last 128
// bytes) to the open file; a missing source copies nothing.
void copyKeptContent(const std::string& source, const std::string& name, int to) {
  host::File file = openRegularForReading(source, name);
  if (!file.isOpen()) {
    // errno is still that of the failed open: openRegularForReading() returns an unopened file at
    // once and throws for a file of the wrong type.
    if (errno == ENOENT) return;
    failFile(name, reason("cannot open for reading"));
  }
  int in = file.native();
  struct stat info;
  if (::fstat(in, &info) != 0) failFile(name, reason("cannot read"));
  off_t z = trailingCtrlZ(in);
  // The length is fixed before the copy starts, so bytes that another process appends meanwhile
  // are not taken.
  off_t keep = z >= 0 ? z : info.st_size;
  std::vector<char> chunk(kFlushSize);
  for (off_t done = 0; done < keep;) {
    std::size_t want =
        static_cast<std::size_t>(std::min<off_t>(keep - done, static_cast<off_t>(chunk.size())));
    ssize_t n = ::pread(in, chunk.data(), want, done);
    if (n < 0 && errno == EINTR) continue;
    // A read of 0 bytes before the kept length is reached means the file has shrunk; it fails
    // rather than leave a copy that is too short.
    if (n <= 0) failFile(name, reason("read error"));
    writeAll(to, name, chunk.data(), static_cast<std::size_t>(n));
    done += n;
  }
}

// Stores the attribute as hexadecimal text, so 32 becomes 0x20, the form readDosAttribute()
// parses. A file that does not exist is passed over without a failure.
void applyDosAttribute(const std::string& path, int value) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return;
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(value));
  // No extended attributes on this file system (or not allowed): nothing
  // kept. Any other failure (an I/O error, a full disk) stops the run.
  if (faultySetAttribute(path.c_str(), kDosAttributeName, text, std::strlen(text)) != 0 &&
      errno != ENOTSUP && errno != EPERM && errno != EACCES) {
    failFile(path, reason("cannot set the DOS attribute"));
  }
  // Setting exactly the archive value also makes a file writable for its owner: mode 0444 becomes
  // 0644. The mask drops the file type from st_mode and keeps the set-ID and sticky bits.
  if (value == kArchiveAttribute && (info.st_mode & S_IWUSR) == 0 &&
      faultyChmod(path.c_str(), (info.st_mode & 07777) | S_IWUSR) != 0 && errno != EPERM) {
    failFile(path, reason("cannot make writable"));
  }
}

ChildStep stepOf(ChildStep::Kind kind, const std::string& path) {
  ChildStep step;
  step.kind = kind;
  step.path = path;
  return step;
}

// Returns -1 for no attribute, which callers tell from a value by its sign. One byte of the buffer
// is held back so that the text ends in a zero, and base 16 accepts the 0x prefix: 0x20 gives 32.
int readDosAttribute(const std::string& path) {
  char text[32] = {};
  ssize_t n = ::getxattr(path.c_str(), kDosAttributeName, text, sizeof text - 1);
  if (n <= 0) return -1;
  return static_cast<int>(std::strtol(text, nullptr, 16));
}

}  // namespace

// The result is ignored, so a file system without extended attributes does not stop the run.
// markedTemporary() is then false for the file, and the mark alone does not let removeLeftovers()
// delete it.
void markTemporary(int fd) {
  (void)::fsetxattr(fd, kTemporaryMarkName, kTemporaryMark, std::strlen(kTemporaryMark), 0);
}

// Returns a descriptor open for writing, or -1 with errno set. The file is made without a name and
// marked before it is linked in at its path, so a process killed in between leaves no unmarked
// file behind. The caller closes the descriptor and removes or renames the file.
int createMarkedTemporary(const std::string& path, unsigned mode) {
  int fd = faultyOpen(parentDirectory(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (fd >= 0) {
    markTemporary(fd);
    char name[64];
    std::snprintf(name, sizeof name, "/proc/self/fd/%d", fd);
    // linkat() does not replace an existing name, so an old file at the path goes first; that
    // there was none is fine. The entry in /proc is a symbolic link, which AT_SYMLINK_FOLLOW
    // resolves to the open file itself.
    if ((::unlink(path.c_str()) == 0 || errno == ENOENT) &&
        ::linkat(AT_FDCWD, name, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      return fd;
    }
    ::close(fd);  // no /proc to name it by: as below
  } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    // The three errors tested above mean that the file system or kernel cannot make a nameless
    // file; any other, such as a missing directory, would meet the open below as well and is
    // handed to the caller.
    return -1;
  }
  // Here the name exists for a moment before the mark does. O_TRUNC empties a file already at the
  // path.
  fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd >= 0) markTemporary(fd);
  return fd;
}

// True only when the value is exactly the mark, by length and by content. The link itself is
// asked, not its target, so a symbolic link to a marked file does not count as marked. A value too
// long for the buffer makes the call fail and gives false.
bool markedTemporary(const std::string& path) {
  char value[16] = {};
  ssize_t n = ::lgetxattr(path.c_str(), kTemporaryMarkName, value, sizeof value - 1);
  return n == static_cast<ssize_t>(std::strlen(kTemporaryMark)) &&
         std::strcmp(value, kTemporaryMark) == 0;
}

// A rename carries a file's attributes along, so the mark has to be taken off once the file is at
// its live name. Otherwise the finished file would still count as a temporary one.
void unmarkPlaced(const std::string& path) {
  (void)::removexattr(path.c_str(), kTemporaryMarkName);
}

void keepModeAndGroup(int fd, const struct stat& old) {
  // The group first: a change of group clears the set-group-ID bit, which
  // the mode then gives back. A group the process may not give (it is not
  // a member) stays the directory's; the mode then loses nothing else.
  struct stat now;
  // An owner of -1 leaves the owner unchanged; only the group is set. The mode below gets the
  // owner's write bit in any case, so an old 0444 gives 0644.
  if (::fstat(fd, &now) == 0 && now.st_gid != old.st_gid) (void)::fchown(fd, -1, old.st_gid);
  (void)::fchmod(fd, (old.st_mode & 07777) | S_IWUSR);
}

// Goes on until all bytes are out, since one write may take only some of them; an interrupted one
// is repeated. The path serves the message only. Bytes written before a failure stay in the file.
void writeAll(int fd, const std::string& path, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = faultyWrite(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failFile(path, reason("write error"));
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

// Null means a regular file. The texts are constants, so callers may keep the pointer.
const char* notRegularReason(unsigned mode) {
  if (S_ISREG(mode)) return nullptr;
  if (S_ISDIR(mode)) return "is a directory, not a file";
  if (S_ISFIFO(mode)) return "is a FIFO, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a regular file";
  if (S_ISSOCK(mode)) return "is a socket, not a regular file";
  return "is not a regular file";
}

// Null also covers a file that is missing or that the stage gives no path for: absence is not
// reported here, only a wrong type.
const char* notRegularFile(const Stage& stage, const std::string& hostPath) {
  std::optional<std::string> path = stage.readablePath(hostPath);
  struct stat info;
  if (!path || ::stat(path->c_str(), &info) != 0) return nullptr;
  return notRegularReason(info.st_mode);
}

// Opens `path` but names the file as `name` in failures, since a staged copy has another path than
// the file the user knows. A failed open is returned as an unopened file with errno set, so that
// the caller decides whether a missing file matters.
host::File openRegularForReading(const std::string& path, const std::string& name) {
  // Without waiting for a writer of a FIFO; what is not a regular file is
  // closed again unread.
  host::File file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!file.isOpen()) return file;
  struct stat info;
  if (::fstat(file.native(), &info) == 0 && !S_ISREG(info.st_mode)) {
    file.close();
    failFile(name, notRegularReason(info.st_mode));
  }
  return file;
}

// Asks for the path the stage would read, so a change of the run not yet committed counts. Links
// are followed, and a directory or device gives false.
bool fileExists(const Stage& stage, const std::string& hostPath) {
  std::optional<std::string> path = stage.readablePath(hostPath);
  struct stat info;
  return path && ::stat(path->c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool directoryExists(const std::string& hostPath) {
  struct stat info;
  return ::stat(hostPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Gives the offset at which openForAppending() would start to write: for a file of 500 bytes with
// its first trailing Ctrl-Z at 499, 499. A file that cannot be opened gives 0, the same as an
// empty one.
std::uint64_t appendPosition(const std::string& hostPath) {
  int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return 0;
  struct stat info;
  off_t z = trailingCtrlZ(fd);
  off_t size = ::fstat(fd, &info) == 0 ? info.st_size : 0;
  ::close(fd);
  return static_cast<std::uint64_t>(z >= 0 ? z : size);
}

std::string currentDirectory() {
  return host::currentDirectory();
}

// Works on the text alone: a/b gives a, a bare b gives a dot, and /b gives the root, which the
// plain cut would turn into an empty string. A trailing slash is not skipped, so a/b/ gives a/b.
std::string parentDirectory(const std::string& hostPath) {
  std::size_t slash = hostPath.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return hostPath.substr(0, slash);
}

// Deleting a file that does not exist is no failure on any of the three ways: step of a child,
// record in a staging stage, or unlink in place.
void deleteFile(Stage& stage, const std::string& hostPath) {
  if (stage.kind() == Stage::Kind::kChild) {
    stage.addStep(stepOf(ChildStep::kDelete, hostPath));
    return;
  }
  if (stage.staging()) {
    StagedState state = stage.state(hostPath);
    struct stat info;
    // A staged copy needs the record even when no live file exists, or the commit would still
    // place it. For an untouched name lstat() is used, so a link whose target is missing can be
    // deleted too.
    if (state == StagedState::kStaged ||
        (state == StagedState::kUntouched && ::lstat(hostPath.c_str(), &info) == 0)) {
      stage.recordDeletion(hostPath);
    }
    return;
  }
  if (faultyUnlink(hostPath.c_str()) != 0 && errno != ENOENT) {
    failFile(hostPath, reason("cannot delete"));
  }
}

// An attribute belongs to the file the run would read. A staged copy takes it at once, an
// untouched live file only gets a record, and a deleted or missing file gets nothing.
void setDosAttribute(Stage& stage, const std::string& hostPath, int value) {
  if (!stage.staging()) {
    applyDosAttribute(hostPath, value);
    return;
  }
  if (stage.kind() == Stage::Kind::kChild) {
    // A file the child has written is its own; any other waits for its parent.
    std::string own = stage.placedHere(hostPath);
    if (!own.empty()) {
      applyDosAttribute(own, value);
    } else if (stage.state(hostPath) != StagedState::kDeleted) {
      ChildStep step = stepOf(ChildStep::kAttribute, hostPath);
      step.attribute = value;
      stage.addStep(std::move(step));
    }
    return;
  }
  switch (stage.state(hostPath)) {
    case StagedState::kStaged:
      applyDosAttribute(stagedName(hostPath), value);
      return;
    case StagedState::kDeleted:
      return;
    case StagedState::kUntouched:
      break;
  }
  struct stat info;
  if (::stat(hostPath.c_str(), &info) != 0) return;
  // The last argument says whether the owner's write bit is missing and has to be given, by the
  // same condition as in applyDosAttribute(); it is found here, while the live file stays
  // unchanged.
  stage.recordAttribute(hostPath, value,
                        value == kArchiveAttribute && (info.st_mode & S_IWUSR) == 0);
}

// A recorded value comes first, because the file on disk does not carry it yet. -1 means that no
// attribute is known.
int dosAttribute(const Stage& stage, const std::string& hostPath) {
  int recorded = stage.recordedAttribute(hostPath);
  if (recorded >= 0) return recorded;
  std::optional<std::string> path = stage.readablePath(hostPath);
  return path ? readDosAttribute(*path) : -1;
}

// Copies the stored bytes without parsing them. This is best effort: a missing attribute, one over
// 64 bytes or a target that refuses it leaves the target as it was.
void copyDosAttribute(int from, int to) {
  char attribute[64];
  ssize_t size = ::fgetxattr(from, kDosAttributeName, attribute, sizeof attribute);
  if (size > 0)
    (void)::fsetxattr(to, kDosAttributeName, attribute, static_cast<std::size_t>(size), 0);
}

// Starts a new file that takes the target's place only at commit(); until then the old content
// stays readable. Only kData asks for a sync.
OutputFile OutputFile::replace(Stage& stage, const std::string& hostPath, FileKind kind) {
  OutputFile file;
  file.path_ = hostPath;
  file.stage_ = &stage;
  file.tempPath_ = stage.temporaryPath(hostPath);
  file.sync_ = kind == FileKind::kData;
  file.staged_ = stage.staging();
  mode_t mode = 0666;
  struct stat info;
  // The mode comes from the file as the run sees it, which may be a staged copy instead of the
  // live file.
  std::optional<std::string> current = stage.readablePath(hostPath);
  bool replacing = current && ::stat(current->c_str(), &info) == 0;
  if (replacing) {
    mode = info.st_mode & 07777;
    // The commit could not put a file in place of a directory: said now.
    if (S_ISDIR(info.st_mode) && file.staged_) {
      errno = EISDIR;
      failFile(hostPath, reason("cannot replace"));
    }
  }
  file.fd_ = createMarkedTemporary(file.tempPath_, mode | S_IWUSR);
  if (file.fd_ < 0) failFile(hostPath, reason("cannot create"));
  // The mode given at creation is cut by the umask: an old 0664 under umask 022 starts as 0644 and
  // gets its group write bit back here. A new file keeps what the umask leaves of 0666.
  if (replacing && S_ISREG(info.st_mode)) keepModeAndGroup(file.fd_, info);
  return file;
}

// Appends directly where the file may be changed, and otherwise makes a staged copy first, so that
// the live file stays as it is until the commit.
OutputFile OutputFile::append(Stage& stage, const std::string& hostPath, bool createIfMissing) {
  if (stage.kind() == Stage::Kind::kChild) {
    failFile(hostPath, "an append on a child stage is a step of it (appendFile)");
  }
  StagedState state = stage.state(hostPath);
  if (!stage.staging() || state == StagedState::kStaged) {
    // In place the file grows where it is; so does a staged copy, which is
    // the run's own.
    OutputFile file;
    file.path_ = hostPath;
    file.stage_ = &stage;
    file.staged_ = state == StagedState::kStaged;
    file.fd_ = file.staged_ ? openForAppending(stagedName(hostPath), hostPath, 0)
                            : openForAppending(hostPath, hostPath, createIfMissing ? O_CREAT : 0);
    return file;
  }
  struct stat info;
  bool live = state == StagedState::kUntouched && ::stat(hostPath.c_str(), &info) == 0;
  // A file the run has deleted counts as missing even if it is still on the disk, and its old
  // content is not brought back.
  if (!live && !createIfMissing) {
    errno = ENOENT;
    failFile(hostPath, reason("cannot open for appending"));
  }
  // A staged copy of the file as it stands, with its DOS attribute; synced
  // by the commit.
  int attribute = live ? dosAttribute(stage, hostPath) : -1;
  OutputFile copy = replace(stage, hostPath, FileKind::kWork);
  // The copy leaves the offset behind the last kept byte, so the caller's writes follow it without
  // a seek.
  if (live) copyKeptContent(hostPath, hostPath, copy.fd_);
  if (attribute >= 0) applyDosAttribute(copy.tempPath_, attribute);
  return copy;
}

// Makes a longer version as a new file: the content up to a trailing Ctrl-Z is copied, writes go
// behind it, and the target changes only at commit(). With no current file it starts empty.
OutputFile OutputFile::extend(Stage& stage, const std::string& hostPath) {
  OutputFile file = replace(stage, hostPath, FileKind::kData);
  if (std::optional<std::string> current = stage.readablePath(hostPath)) {
    copyKeptContent(*current, hostPath, file.fd_);
  }
  return file;
}

// Writes in place, without a stage or temporary file, from a known length on. With length 100, a
// file of 80 bytes fails; one of 120 is cut to 100 if `cutBack` is set, and otherwise is
// overwritten from 100 on. A missing file is created with 0 bytes, so it passes only for length 0.
OutputFile OutputFile::appendAt(const std::string& hostPath, std::uint64_t length, bool cutBack) {
  OutputFile file;
  file.path_ = hostPath;
  file.sync_ = true;
  file.fd_ = faultyOpen(hostPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (file.fd_ < 0) failFile(hostPath, reason("cannot open for appending"));
  struct stat info;
  if (::fstat(file.fd_, &info) != 0) failFile(hostPath, reason("cannot read"));
  if (static_cast<std::uint64_t>(info.st_size) < length) {
    failFile(hostPath, "is shorter (" + std::to_string(info.st_size) +
                           " bytes) than when the commit began (" + std::to_string(length) + ")");
  }
  // Only a file that is longer is cut back (cutTo() leaves one of the
  // length alone): ext4 flushes a file cut to length 0 when it is closed,
  // which would make the append wait.
  if (cutBack) {
    file.cutTo(length);
  } else {
    file.moveTo(length);
  }
  return file;
}

// Reads until the end is met instead of trusting a size taken beforehand, so a file that grows
// meanwhile is read on. A trailing Ctrl-Z is kept, unlike in copyKeptContent().
std::string readWholeFile(const std::string& hostPath) {
  host::File in = openRegularForReading(hostPath, hostPath);
  if (!in.isOpen()) failFile(hostPath, reason("cannot open for reading"));
  std::string bytes;
  std::vector<char> chunk(kFlushSize);
  for (;;) {
    ssize_t n = ::read(in.native(), chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) break;
    if (n < 0) failFile(hostPath, reason("read error"));
    bytes.append(chunk.data(), static_cast<std::size_t>(n));
  }
  return bytes;
}

// The source is left with no descriptor and counted as committed, so its destructor neither closes
// the file nor deletes the temporary one that now belongs to the new object.
OutputFile::OutputFile(OutputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      tempPath_(std::move(other.tempPath_)),
      buffer_(std::move(other.buffer_)),
      stage_(other.stage_),
      sync_(other.sync_),
      staged_(other.staged_),
      committed_(std::exchange(other.committed_, true)) {}

// Without a commit() the bytes still buffered are dropped and the temporary file goes. A file
// written in place has no temporary path, so what was already flushed to it stays.
OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !tempPath_.empty()) ::unlink(tempPath_.c_str());
}

// Anything that asks for or moves the file offset has to call this first, or the buffered bytes
// would land at the wrong place.
void OutputFile::flush() {
  writeAll(fd_, path_, buffer_.data(), buffer_.size());
  startWriteBack(buffer_.size());
  buffer_.clear();
}

void OutputFile::startWriteBack(std::size_t written) {
  // A file that commit() syncs is sent to the disk while it is written, so
  // that the sync has little left to wait for.
  if (!sync_) return;
  unsentBytes_ += written;
  // With flushes of exactly 64 KiB the 32nd reaches the limit. A range of 0 and 0 means the whole
  // file; the call starts the writing but does not replace the sync in finish().
  if (unsentBytes_ < kWriteBackSize) return;
  (void)::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
  unsentBytes_ = 0;
}

void OutputFile::write(std::string_view bytes) {
  // From 32 KiB on a block skips the buffer. Smaller ones may carry it past its limit before it is
  // emptied, to 65535 + 32767 bytes at most.
  if (bytes.size() >= kFlushSize / 2) {
    // A large block goes out as it is, after what is buffered.
    flush();
    writeAll(fd_, path_, bytes.data(), bytes.size());
    startWriteBack(bytes.size());
    return;
  }
  buffer_.append(bytes);
  if (buffer_.size() >= kFlushSize) flush();
}

void OutputFile::writeLine(std::string_view text) {
  buffer_.append(text);
  buffer_.append("\r\n");
  if (buffer_.size() >= kFlushSize) flush();
}

// Copies a range of another open file to the current offset, inside the kernel where possible.
// Neither way moves the source descriptor's own offset, as both are given the position in `from`.
void OutputFile::copyFrom(int sourceFd, const std::string& sourceName, std::uint64_t offset,
                          std::uint64_t length) {
  // Both ways of copying write at the descriptor's offset, so the buffered bytes must be out
  // before them.
  flush();
  off_t from = static_cast<off_t>(offset);
  bool kernelCopy = true;
  std::vector<char> chunk;
  while (length > 0) {
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(length, 1 << 30));
    ssize_t n = -1;
    if (kernelCopy) {
      n = faultyCopyRange(sourceFd, &from, fd_, want);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
                    errno == EBADF)) {
        // These errors mean that the kernel cannot copy between the two files. `from` and `length`
        // still describe what is left, so the loop goes on by hand from the same byte, even in the
        // middle of the range.
        kernelCopy = false;
        continue;
      }
      if (n < 0) failFile(path_, reason("write error"));
      if (n > 0) startWriteBack(static_cast<std::size_t>(n));
    } else {
      chunk.resize(std::min<std::size_t>(want, 1 << 20));
      n = ::pread(sourceFd, chunk.data(), std::min(want, chunk.size()), from);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) failFile(sourceName, reason("read error"));
      if (n > 0) {
        writeAll(fd_, path_, chunk.data(), static_cast<std::size_t>(n));
        startWriteBack(static_cast<std::size_t>(n));
      }
      // copy_file_range() advances `from` itself; pread() does not, so only this branch adds to
      // it.
      from += n;
    }
    // The source ended before the promised length; without this stop the loop would never finish.
    if (n == 0) failFile(sourceName, "read error: the file became shorter while it was read");
    length -= static_cast<std::uint64_t>(n);
  }
}

// Gives the position of the next write, which after moveTo() need not be the end of the file;
// fileSize() gives that.
std::uint64_t OutputFile::endOffset() {
  flush();
  off_t at = ::lseek(fd_, 0, SEEK_CUR);
  if (at < 0) failFile(path_, reason("cannot seek"));
  return static_cast<std::uint64_t>(at);
}

void OutputFile::moveTo(std::uint64_t offset) {
  flush();
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0)
    failFile(path_, reason("cannot seek"));
}

std::uint64_t OutputFile::fileSize() {
  flush();
  struct stat info;
  if (::fstat(fd_, &info) != 0) failFile(path_, reason("cannot read"));
  return static_cast<std::uint64_t>(info.st_size);
}

// Allocates space from the write position up to `length` without moving the position. At 100 with
// length 500 it asks for 400 bytes; on success fileSize() gives 500 while endOffset() still gives
// 100. The unwritten part reads as zeros until it is written or cut off by cutTo().
void OutputFile::reserveTo(std::uint64_t length) {
  std::uint64_t at = endOffset();
  // Where the file system has no such call (or no room), the writes that
  // follow meet the same and report it.
  if (length > at) {
    (void)::fallocate(fd_, 0, static_cast<off_t>(at), static_cast<off_t>(length - at));
  }
}

// Writes past the buffer at a given offset and leaves the position of the next write() alone.
// Bytes still buffered are not flushed first, so one that covers the same place would overwrite
// this later.
void OutputFile::writeAt(std::uint64_t offset, std::string_view bytes) {
  const char* data = bytes.data();
  std::size_t size = bytes.size();
  while (size > 0) {
    ssize_t n = faultyWriteAt(fd_, data, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failFile(path_, reason("write error"));
    if (sync_) (void)::sync_file_range(fd_, static_cast<off_t>(offset), n, SYNC_FILE_RANGE_WRITE);
    data += n;
    size -= static_cast<std::size_t>(n);
    offset += static_cast<std::uint64_t>(n);
  }
}

// Leaves the file exactly `length` bytes long with the next write at its end. Buffered bytes are
// flushed first, so they count for the size and are cut like the others.
void OutputFile::cutTo(std::uint64_t length) {
  flush();
  // A file already of that length is not truncated again.
  struct stat info;
  if (::fstat(fd_, &info) != 0) failFile(path_, reason("cannot read"));
  if (static_cast<std::uint64_t>(info.st_size) != length &&
      faultyTruncate(fd_, static_cast<off_t>(length)) != 0) {
    failFile(path_, reason("cannot cut back"));
  }
  // Truncating does not move the offset: cut from 120 to 100, the next write would go to 120 and
  // leave a gap of zeros.
  if (::lseek(fd_, static_cast<off_t>(length), SEEK_SET) < 0)
    failFile(path_, reason("cannot seek"));
}

// The content is complete and closed before it gets its name, so no reader of the target finds a
// half-written file when it is placed by rename.
void OutputFile::commit() {
  finish();
  place();
}

void OutputFile::finish() {
  flush();
  if (sync_ && staged_) {
    // A staged file is synced by the commit, before its commit point, with
    // the others: the writing to the disk starts now, and the run goes on.
    (void)::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
  } else if (sync_ && faultySync(fd_) != 0) {
    failFile(path_, reason("cannot sync"));
  }
  // The descriptor is given up before close(), so that the destructor does not close it again if
  // the failure below is thrown. An error from close() may be a late write error and counts as
  // one.
  int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) failFile(path_, reason("write error"));
}

void OutputFile::place() {
  if (!tempPath_.empty()) {
    // Only a file synced by finish() is reported as synced; a staged one has merely been started
    // on its way to the disk.
    placeWrittenFile(*stage_, path_, tempPath_, sync_ && !staged_);
  } else if (staged_) {
    stage_->recordStaged(path_, false);  // a staged copy appended to: the commit syncs it
  }
  // Set last: if placing throws, the destructor still removes the temporary file. Afterwards the
  // file belongs to the stage, the child's step or its live name. A file appended to in place
  // needs nothing but this.
  committed_ = true;
}

// A child leaves the file under its temporary name, and the step then owns it until adoptSteps()
// places it or discardSteps() deletes it.
void placeWrittenFile(Stage& stage, const std::string& hostPath, const std::string& tempPath,
                      bool synced) {
  if (stage.kind() == Stage::Kind::kChild) {
    ChildStep step = stepOf(ChildStep::kPlace, hostPath);
    step.tempPath = tempPath;
    step.synced = synced;
    stage.addStep(std::move(step));
    return;
  }
  bool staged = stage.staging();
  std::string target = staged ? stagedName(hostPath) : hostPath;
  if (faultyRename(tempPath.c_str(), target.c_str()) != 0) {
    failFile(hostPath, reason("cannot replace"));
  }
  // A staged copy keeps its mark, so a run that ends before the commit leaves something
  // removeLeftovers() can recognise. The stage is told only after the rename, when the copy exists
  // under its staged name.
  if (!staged) unmarkPlaced(hostPath);
  if (staged) stage.recordStaged(hostPath, synced);
}

void replaceFile(Stage& stage, const std::string& hostPath, std::string_view bytes, FileKind kind) {
  OutputFile file = OutputFile::replace(stage, hostPath, kind);
  file.write(bytes);
  file.commit();
}

void appendFile(Stage& stage, const std::string& hostPath, std::string_view bytes,
                bool createIfMissing) {
  if (stage.kind() == Stage::Kind::kChild) {
    ChildStep step = stepOf(ChildStep::kAppend, hostPath);
    // The step outlives this call, so it takes its own copy of the bytes that the view points to.
    step.bytes.assign(bytes);
    step.createIfMissing = createIfMissing;
    stage.addStep(std::move(step));
    return;
  }
  OutputFile file = OutputFile::append(stage, hostPath, createIfMissing);
  file.write(bytes);
  file.commit();
}

namespace {

// Goes through the public functions, so the parent's kind decides again what happens: in place,
// staged, or, for a parent that is itself a child, one more step handed upward.
void adoptStep(Stage& parent, const ChildStep& step) {
  switch (step.kind) {
    case ChildStep::kPlace:
      placeWrittenFile(parent, step.path, step.tempPath, step.synced);
      break;
    case ChildStep::kAppend:
      appendFile(parent, step.path, step.bytes, step.createIfMissing);
      break;
    case ChildStep::kDelete:
      deleteFile(parent, step.path);
      break;
    case ChildStep::kAttribute:
      setDosAttribute(parent, step.path, step.attribute);
      break;
  }
}

}  // namespace

// Replays steps in order and keeps its place in `done`, so one list can be adopted in portions. Of
// five steps, a call with `upTo` 3 does 0 to 2 and one with 5 does 3 and 4. If step 3 throws, the
// files of steps 3 and 4 are discarded and `done` becomes 5, so that a later call does nothing.
void adoptSteps(Stage& parent, const std::vector<ChildStep>& steps, std::size_t& done,
                std::size_t upTo) {
  try {
    for (; done < upTo && done < steps.size(); ++done) adoptStep(parent, steps[done]);
  } catch (...) {
    discardSteps(steps, done);
    done = steps.size();
    throw;
  }
}

void discardSteps(const std::vector<ChildStep>& steps, std::size_t from) {
  for (std::size_t i = from; i < steps.size(); ++i) {
    // Only a place step owns a file on the disk; the others hold their data in memory.
    if (steps[i].kind == ChildStep::kPlace) ::unlink(steps[i].tempPath.c_str());
  }
}

// Syncing a file does not make its directory entry durable; a rename or a new name lasts through a
// power failure only once the directory is synced as well.
void syncDirectory(const std::string& directory) {
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) failFile(directory, reason("cannot open the directory"));
  int synced = faultySync(fd);
  ::close(fd);
  if (synced != 0) failFile(directory, reason("cannot sync the directory"));
}

namespace {

// Whether descriptor `name` of the process whose fdinfo directory is open
// as `info` was opened for writing ("flags:" in octal).
bool openedForWriting(int info, const char* name) {
  int fd = ::openat(info, name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[256];
  ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return false;
  text[n] = '\0';
  const char* flags = std::strstr(text, "flags:");
  if (flags == nullptr) return false;
  // The two lowest bits hold the access mode: octal 0100001 leaves 1, write only, and 0100000
  // leaves 0, read only. strtoul() skips the white space after the colon.
  unsigned long value = std::strtoul(flags + 6, nullptr, 8);
  return (value & O_ACCMODE) != O_RDONLY;
}

// Whether the process of `/proc/<pid>` holds the file `file` open for
// writing, not counting descriptor `skip` (-1: none).
bool processWrites(int proc, const char* pid, const struct stat& file, int skip) {
  std::string fdPath = std::string(pid) + "/fd";
  std::string infoPath = std::string(pid) + "/fdinfo";
  int fds = ::openat(proc, fdPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fds < 0) return false;
  int info = ::openat(proc, infoPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // On success the directory stream owns `fds`, and closedir() closes it; only on failure is it
  // closed by hand.
  DIR* dir = ::fdopendir(fds);
  if (dir == nullptr) {
    ::close(fds);
    if (info >= 0) ::close(info);
    return false;
  }
  bool found = false;
  while (dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    if (skip >= 0 && std::atoi(entry->d_name) == skip) continue;
    struct stat other;
    // Flag 0 follows the entry to the open file itself, which is then compared by device and
    // inode; names would miss a renamed or deleted file.
    if (::fstatat(fds, entry->d_name, &other, 0) != 0) continue;
    if (other.st_dev != file.st_dev || other.st_ino != file.st_ino) continue;
    if (info >= 0 && openedForWriting(info, entry->d_name)) {
      found = true;
      break;
    }
  }
  ::closedir(dir);
  if (info >= 0) ::close(info);
  return found;
}

// A temporary file of a child stage, or a staged copy being discarded
// (recordDeletion()): ".qvtmp" and a number.
bool isNumberedTemporaryName(std::string_view name) {
  // For data.qvtmp12 the part after the suffix is 12. A name that ends in the bare suffix gives an
  // empty number and false; removeLeftovers() tests for that form separately.
  std::size_t at = name.rfind(kTemporarySuffix);
  if (at == std::string_view::npos) return false;
  std::string_view number = name.substr(at + std::strlen(kTemporarySuffix));
  return !number.empty() &&
         std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether `path` (with status `info`) is a pinned name (pinFile()) that is
// still a second name of the file it is named after: removing it loses
// nothing.
bool secondNameOf(const std::string& path, const struct stat& info) {
  std::string_view pinned = kPinnedSuffix;
  if (!std::string_view(path).ends_with(pinned)) return false;
  std::string original = path.substr(0, path.size() - pinned.size());
  struct stat other;
  // If the original name has since been given to another file, the inodes differ and the pinned
  // name may be the last one of its content, so the answer is no.
  return ::lstat(original.c_str(), &other) == 0 && other.st_dev == info.st_dev &&
         other.st_ino == info.st_ino;
}

}  // namespace

// Resolves a symbolic link to a regular file to its full path; anything else, including a link
// with no target, comes back unchanged. A rename onto the link's own name would replace the link
// and not the file behind it.
std::string followedLink(const std::string& hostPath) {
  struct stat link;
  struct stat target;
  if (::lstat(hostPath.c_str(), &link) != 0 || !S_ISLNK(link.st_mode) ||
      ::stat(hostPath.c_str(), &target) != 0 || !S_ISREG(target.st_mode)) {
    return hostPath;
  }
  char* resolved = ::realpath(hostPath.c_str(), nullptr);
  if (resolved == nullptr) return hostPath;
  std::string path(resolved);
  std::free(resolved);
  return path;
}

// Gives a name by which this process can open the same file again, even after its own name is
// gone. It holds only while `file` stays open. The comparison proves that /proc really leads to
// this file; otherwise the result is empty.
std::string reopenName(const host::File& file) {
  int fd = file.native();
  std::string name = "/proc/self/fd/" + std::to_string(fd);
  struct stat viaName;
  struct stat open;
  if (::stat(name.c_str(), &viaName) != 0 || ::fstat(fd, &open) != 0 ||
      viaName.st_dev != open.st_dev || viaName.st_ino != open.st_ino) {
    return "";
  }
  return name;
}

// Looks through the descriptors of the running processes at this moment. False means that no
// writer was found, which includes processes whose descriptors cannot be read and a system without
// /proc.
bool heldOpenForWriting(int fd) {
  struct stat file;
  if (::fstat(fd, &file) != 0) return false;
  int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (proc < 0) return false;
  DIR* dir = ::fdopendir(proc);
  if (dir == nullptr) {
    ::close(proc);
    return false;
  }
  const std::string self = std::to_string(::getpid());
  bool found = false;
  while (!found) {
    dirent* entry = ::readdir(dir);
    if (entry == nullptr) break;
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    // The caller's own descriptor is skipped only in this process, since the same number elsewhere
    // is another file. A second descriptor of this process open for writing does count.
    found = processWrites(proc, entry->d_name, file, self == entry->d_name ? fd : -1);
  }
  ::closedir(dir);
  return found;
}

void removeLeftovers(const Stage& stage, const std::string& directory) {
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> names;
  while (dirent* entry = ::readdir(dir)) {
    std::string_view name(entry->d_name);
    if (name.ends_with(kTemporarySuffix) || name.ends_with(kStagedSuffix) ||
        name.ends_with(kPinnedSuffix) || isNumberedTemporaryName(name)) {
      names.emplace_back(name);
    }
  }
  ::closedir(dir);
  // Names are gathered before the first deletion, so the directory does not change while it is
  // read, and sorted, so that the deletions run in the same order each time.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    // A file in the current directory is named without a leading dot, the form for which
    // parentDirectory() gives a dot.
    std::string path = directory == "." ? name : directory + "/" + name;
    std::string target = path.substr(0, path.size() - std::strlen(kStagedSuffix));
    struct stat info;
    // A staged file that this run still holds is no leftover. Links, directories and entries that
    // vanished since the listing are passed over too.
    if (stage.holdsStagedFile(target) || ::lstat(path.c_str(), &info) != 0 ||
        !S_ISREG(info.st_mode)) {
      continue;
    }
    // Only what is the program's own goes: a temporary or staged file that
    // carries its mark, a pinned name that is still a second name of its
    // file. A foreign file of such a name stays.
    if (!markedTemporary(path) && !secondNameOf(path, info)) continue;
    if (faultyUnlink(path.c_str()) != 0 && errno != ENOENT) {
      failFile(path, reason("cannot delete"));
    }
  }
}

}  // namespace quorvale
