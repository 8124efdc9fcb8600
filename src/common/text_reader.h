// TextReader: reads DOS text files by the program's reading rules.
//
// A line ends at CR LF, at a lone LF or at a lone CR (logs moved to Linux
// lose their CRs). A Ctrl-Z byte (0x1A) ends the file, as on DOS. The end
// of the file is reached when no byte is left before the end or a Ctrl-Z.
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

namespace quorvale {

class TextReader {
 public:
  // A reader over bytes in memory; `name` is used in failure messages.
  static TextReader fromBytes(std::string bytes, std::string name = "(text)");

  // Opens a host file; returns nothing when the file does not exist or
  // cannot be opened for reading. `name` is used in failure messages. On a
  // thread that holds its output, a file it has replaced is read as replaced.
  static std::optional<TextReader> open(const std::string& hostPath, const std::string& name);

  // Like open(), but a file that cannot be opened stops the run.
  static TextReader openOrFail(const std::string& hostPath, const std::string& name);

  // A second reader of the same file (or bytes), at its start, with a
  // buffer and a position of its own. A file that can no longer be opened
  // stops the run.
  TextReader another() const;

  // The size of the file (or bytes) in bytes, Ctrl-Z and what follows it
  // included.
  std::uint64_t byteSize() const;

  TextReader(TextReader&& other) noexcept;
  TextReader& operator=(TextReader&& other) noexcept;
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;
  ~TextReader();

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

  // The rest of the current line, without its line end, when it lies whole
  // in the buffer followed by its line end or the end of the file; nothing
  // otherwise (then read it by fields). Nothing is consumed; the view is
  // valid until the next read.
  std::optional<std::string_view> currentLine();

  // Reads the next `width` characters of the current line, fewer if the
  // line or the file ends first; the line end is not consumed.
  std::string readField(std::size_t width);

  // Reads an integer after skipping blanks, tabs and line ends; gives 0 at
  // the end of the file. A token that is not an integer (or does not fit in
  // a Count) stops the run with a message naming the file and line.
  Count readInteger();

  // Skips the rest of the current line and its line end.
  void skipLine();

  const std::string& name() const { return name_; }

  // Number of the line the reader is on, counting from 1.
  long lineNumber() const { return line_; }

 private:
  TextReader() = default;
  int peek();
  bool fill();
  void consumeLineEnd();

  int fd_ = -1;
  std::string hostPath_;  // of a file: the one opened
  std::string name_;
  std::vector<char> buffer_;
  std::uint64_t bufferStart_ = 0;  // file offset of buffer_[0]
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool exhausted_ = false;  // no more bytes come from the source
  std::string spill_;       // a line of readLineView() that crossed the buffer
  long line_ = 1;
};

}  // namespace quorvale
