// TextReader: reads DOS text files by the program's reading rules.
//
// A line ends at CR LF, at a lone LF or at a lone CR (logs moved to Linux
// lose their CRs). A Ctrl-Z byte (0x1A) ends the file, as on DOS. The end
// of the file is reached when no byte is left before the end or a Ctrl-Z.
// In a file the program wrote itself a Ctrl-Z may only follow the last line
// (DOS editors add one there); text after it marks the file as damaged.
// Files are read through a fixed buffer, so a reader's memory does not grow
// with the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/count.h"
#include "common/text.h"
#include "fs/host_file.h"
#include "fs/stage.h"

namespace quorvale {

// Who wrote the file being read. A Ctrl-Z ends either kind of file; in the
// program's own files (kOwnFile) only more Ctrl-Z bytes, blanks and line
// ends may follow it, and a reader that reaches a Ctrl-Z with other bytes
// after it stops the run naming the file and the line, rather than lose
// what follows.
enum class TextSource { kAnyFile, kOwnFile };

class TextReader {
 public:
  // A reader over bytes in memory; `name` is used in failure messages.
  static TextReader fromBytes(std::string bytes, std::string name = "(text)",
                              TextSource source = TextSource::kAnyFile);

  // Opens a host file as `stage` shows it (stage.h); returns nothing when
  // the file does not exist or cannot be opened for reading. `name` is used
  // in failure messages.
  static std::optional<TextReader> open(const Stage& stage, const std::string& hostPath,
                                        const std::string& name,
                                        TextSource source = TextSource::kAnyFile);

  // Like open(), but only a file that is not there gives nothing; one that
  // is there and cannot be opened stops the run.
  static std::optional<TextReader> openIfPresent(const Stage& stage, const std::string& hostPath,
                                                 const std::string& name,
                                                 TextSource source = TextSource::kAnyFile);

  // Like open(), but a file that cannot be opened stops the run.
  static TextReader openOrFail(const Stage& stage, const std::string& hostPath,
                               const std::string& name, TextSource source = TextSource::kAnyFile);

  // A second reader of the same file (or bytes), at its start, with a
  // buffer and a position of its own, reading by the rules of `source`
  // (by default this reader's) and ending where this one is limited to. A file that can no longer
  // be opened stops the run.
  TextReader another(std::optional<TextSource> source = std::nullopt) const;

  // A name that opens this reader's file again, even once another file has
  // taken the name it was opened by (reopenName(), files.h); its path where
  // that cannot be; empty for bytes in memory.
  std::string reopenName() const;

  // The size of the file (or bytes) in bytes, Ctrl-Z and what follows it
  // included.
  std::uint64_t byteSize() const;

  // The bytes of the file (or bytes) from `offset` on as they stand, Ctrl-Z
  // bytes included: `size` of them, fewer where it ends first. Reading them
  // changes neither the position nor what the reader has read.
  std::string rawBytes(std::uint64_t offset, std::size_t size) const;

  TextReader(TextReader&& other) noexcept = default;
  TextReader& operator=(TextReader&& other) noexcept = default;
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;
  ~TextReader() = default;

  // True when no byte is left before the end of the file or a Ctrl-Z.
  bool atEnd() { return pos_ >= end_ && !fill(); }

  // Reads the rest of the current line into `line`, keeping at most
  // kMaxText characters (the rest of the line is skipped), and consumes the
  // line end. At the end of the file `line` becomes empty.
  void readLine(std::string& line);
  std::string readLine();

  // Reads the next line like readLine(), without copying it when it lies
  // whole in the buffer. The view is valid until the next read.
  std::string_view readLineView();

  // Reads as many whole lines as lie in the buffer that readLine() gives
  // back unchanged: each of at most kMaxText characters and ended by CR LF
  // (no lone CR inside). They are returned as they stand, line ends
  // included, without copying; the view is valid until the next call on
  // the reader. Empty when the next line is not such a line or does not lie
  // whole in the buffer (read it with readLine()).
  std::string_view readDosLines();

  // The byte offset of the next byte to be read, counted from the start of
  // the file.
  std::uint64_t offset() const { return bufferStart_ + pos_; }

  // Goes back (or forward) to a byte offset given by offset(); the next read
  // starts there. lineNumber() is not changed.
  void seek(std::uint64_t offset);

  // seek(), and the line there is line `lineNumber` (counting from 1).
  void seek(std::uint64_t offset, long lineNumber) {
    seek(offset);
    line_ = lineNumber;
  }

  // Reads the next `width` characters of the current line, fewer if the
  // line or the file ends first; the line end is not consumed.
  std::string readField(std::size_t width);

  // Reads an integer after skipping blanks, tabs and line ends: the word up
  // to the next blank, tab or line end, as integerAfterBlanks() reads one
  // from a line (common/text_fields.h); nothing when only blanks and line
  // ends are left before the end of the file. A word that is not an integer
  // (or does not fit in a Count) stops the run with a message naming the
  // file and line.
  std::optional<Count> readIntegerIfAny();

  // Skips the rest of the current line and its line end.
  void skipLine();

  // Skips the `count` header lines at the start of a file: an empty file
  // has none; one that ends before the line end of the last of them was cut
  // inside them and stops the run naming the file and the line.
  void skipHeaderLines(int count);

  const std::string& name() const { return name_; }

  // The reader ends at byte offset `length` of the file, as at its end.
  void limitTo(std::uint64_t length) { limit_ = length; }

  // Where the reading first ended (the end of the file or a Ctrl-Z): the
  // bytes before it are those a reader of the whole file counts.
  struct Extent {
    std::uint64_t length = 0;
    bool atCtrlZ = false;
  };
  Extent extentRead() const { return extent_; }

  // Number of the line the reader is on, counting from 1.
  long lineNumber() const { return line_; }

 private:
  TextReader() = default;
  int peek();
  bool fill();
  void noteEnd(bool atCtrlZ);
  void consumeLineEnd();
  void noteCtrlZ(std::size_t at, std::size_t filled);
  [[noreturn]] void failTextAfterCtrlZ() const;

  host::File file_;
  std::uint64_t readAt_ = 0;  // of a file: where its next bytes are read
  std::string hostPath_;      // of a file: the one opened
  std::string name_;
  std::vector<char> buffer_;
  std::uint64_t bufferStart_ = 0;  // file offset of buffer_[0]
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool exhausted_ = false;  // no more bytes come from the source
  TextSource source_ = TextSource::kAnyFile;
  bool textAfterCtrlZ_ = false;  // an own file's Ctrl-Z with text after it ends the reading
  std::string spill_;            // a line of readLineView() that crossed the buffer
  long line_ = 1;
  std::uint64_t limit_ = UINT64_MAX;  // limitTo()
  bool ended_ = false;                // the reading has reached its end once
  Extent extent_;
};

}  // namespace quorvale
