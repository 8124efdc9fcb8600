// Files on the host: the program's only writes to the file system.
//
// Every data file is replaced atomically: its new content goes to a
// temporary file beside it, which is flushed to disk and renamed over the
// old file, so a crash or a full disk leaves the previous file whole.
// Appending follows the DOS rule for text files. DOS attributes are kept as
// Samba and Wine keep them, in the extended attribute "user.DOSATTRIB".
// On a thread that holds its output (held_output.h), putting a replaced
// file in place and appendFile() are held until they are released.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvale {

// DOS attribute values.
constexpr int kArchiveAttribute = 32;
constexpr int kHiddenAttribute = 2;

bool fileExists(const std::string& hostPath);
bool directoryExists(const std::string& hostPath);

// The absolute path of the current directory.
std::string currentDirectory();

// The directory part of a host path ("." for a bare name).
std::string parentDirectory(const std::string& hostPath);

// Deletes a file; a missing file is no error, any other failure stops the run.
void deleteFile(const std::string& hostPath);

// Replaces all DOS attribute bits of an existing file by `value`; a missing
// file is passed over. 32 (archive) also makes the file writable by its
// owner. Where the file system has no extended attributes nothing is kept.
void setDosAttribute(const std::string& hostPath, int value);

// The DOS attribute kept for a file, or -1 when none is kept.
int dosAttribute(const std::string& hostPath);

// What a replaced file holds. A data file is synced to the disk before it
// takes the old file's place, so that even a crash of the machine leaves
// the old content or the new one; a work file of the run (rewritten by every
// run, deleted at its end) is renamed into place without waiting for the disk.
enum class FileKind { kData, kWork };

// A file being written. Output is buffered; commit() makes it final. An
// OutputFile destroyed without commit() (the run stopped) removes its
// temporary file, leaving the old content of a replaced file in place.
class OutputFile {
 public:
  // The whole file will be replaced by what is written (temporary file,
  // then rename). `name` is used in failure messages.
  static OutputFile replace(const std::string& hostPath, FileKind kind = FileKind::kData);

  // What is written is added at the end of the file. A Ctrl-Z within the
  // file's last 128 bytes is overwritten, from the first one there, so DOS
  // readers still see the new lines. A missing file is created when
  // `createIfMissing`, else the run stops.
  static OutputFile append(const std::string& hostPath, bool createIfMissing);

  // A data file that grows across runs: its content (up to a Ctrl-Z within
  // its last 128 bytes, by the rule of append()) is copied to a temporary
  // file, what is written follows it, and commit() puts the whole in place.
  // A run that stops before commit() leaves the file exactly as it was. A
  // missing file starts empty.
  static OutputFile extend(const std::string& hostPath);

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

  // Flushes and closes the file; a replaced file is synced and renamed into
  // place. Any failure stops the run naming the file. commit() is finish()
  // then place(), which may be called on different threads.
  void commit();
  void finish();
  void place();

  const std::string& path() const { return path_; }

 private:
  OutputFile() = default;
  void flush();

  int fd_ = -1;
  std::string path_;
  std::string tempPath_;  // empty when appending
  std::string buffer_;
  bool sync_ = false;
  bool committed_ = false;
};

// Replaces a file by `bytes` (atomically, as OutputFile::replace).
void replaceFile(const std::string& hostPath, std::string_view bytes,
                 FileKind kind = FileKind::kData);

// Appends `bytes` to a file (as OutputFile::append).
void appendFile(const std::string& hostPath, std::string_view bytes, bool createIfMissing);

}  // namespace quorvale
