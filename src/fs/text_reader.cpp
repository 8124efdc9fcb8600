/*
 * Serves a DOS text from one buffer, in which [pos_, end_) is what is still to be read. The line,
 * field and number readers all get their bytes through fill(), directly or by way of peek(); it
 * loads the next block once the present one is used up and cuts end_ at a Ctrl-Z, so the readers
 * never meet one. Bytes in memory lie whole in the buffer with exhausted_ set from the start,
 * which keeps fill() away from the file. A refill overwrites the buffer, so the views handed out
 * last only until the next read. line_ moves on only when a line end is consumed or skipped.
 */
#include "fs/text_reader.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <utility>

#include "common/failure.h"
#include "common/text.h"
#include "common/text_fields.h"
#include "fs/files.h"

namespace quorvale {

namespace {

// Also the most that one view can span; a line longer than this is gathered by readLine() over
// several refills.
constexpr std::size_t kBufferSize = 1 << 16;

bool isLineEnd(char c) {
  return c == '\n' || c == '\r';
}

// True when [p, end) holds a byte that may not follow the Ctrl-Z that ends
// one of the program's own files: anything but Ctrl-Z, blanks and line ends.
bool holdsText(const char* p, const char* end) {
  for (; p < end; ++p) {
    if (*p != kCtrlZ && *p != ' ' && *p != '\t' && !isLineEnd(*p)) return true;
  }
  return false;
}

// The first CR or LF in [p, end), or end: where a line read from p ends.
const char* findLineEnd(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  // Whole blocks of 16 only, so that no load reaches past `end`; the plain loop below takes the
  // remaining bytes.
  while (end - p >= 16) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    int found =
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, lf), _mm_cmpeq_epi8(chunk, cr)));
    // Bit i of the mask stands for byte i: a CR at byte 5 and an LF at byte 6 give 0x60, whose
    // lowest set bit is 5. The count of trailing zeros is undefined for 0, hence the test.
    if (found != 0) return p + __builtin_ctz(static_cast<unsigned>(found));
    p += 16;
  }
#endif
  while (p < end && !isLineEnd(*p)) ++p;
  return p;
}

}  // namespace

// The buffer keeps all the bytes, those after a Ctrl-Z too, and only end_ is cut; byteSize() and
// rawBytes() rely on that. noteCtrlZ() has to run before the cut, as it needs the full length.
TextReader TextReader::fromBytes(std::string bytes, std::string name, TextSource source) {
  TextReader reader;
  reader.name_ = std::move(name);
  reader.source_ = source;
  reader.buffer_.assign(bytes.begin(), bytes.end());
  reader.end_ = reader.buffer_.size();
  const void* z =
      reader.end_ == 0 ? nullptr : std::memchr(reader.buffer_.data(), kCtrlZ, reader.end_);
  if (z != nullptr) {
    std::size_t at = static_cast<std::size_t>(static_cast<const char*>(z) - reader.buffer_.data());
    reader.noteCtrlZ(at, reader.end_);
    reader.end_ = at;
  }
  reader.exhausted_ = true;
  return reader;
}

std::optional<TextReader> TextReader::open(const Stage& stage, const std::string& hostPath,
                                           const std::string& name, TextSource source) {
  std::optional<std::string> path = stage.readablePath(hostPath);
  if (!path) {
    // Callers tell a missing file from one that cannot be opened by the host's last error, so a
    // file the stage does not show must set it as well.
    host::setNoEntryError();
    return std::nullopt;
  }
  host::File file = openRegularForReading(*path, name);
  if (!file.isOpen()) return std::nullopt;
  TextReader reader;
  reader.file_ = std::move(file);
  reader.hostPath_ = *path;
  reader.name_ = name;
  reader.source_ = source;
  reader.buffer_.resize(kBufferSize);
  return reader;
}

std::optional<TextReader> TextReader::openIfPresent(const Stage& stage, const std::string& hostPath,
                                                    const std::string& name, TextSource source) {
  std::optional<TextReader> reader = open(stage, hostPath, name, source);
  // Reads the error open() left behind; a host call put between the two could replace it.
  if (!reader && !host::lastErrorWasNoEntry()) {
    failFile(name, host::failureReason("cannot open for reading"));
  }
  return reader;
}

TextReader TextReader::openOrFail(const Stage& stage, const std::string& hostPath,
                                  const std::string& name, TextSource source) {
  std::optional<TextReader> reader = open(stage, hostPath, name, source);
  if (!reader) failFile(name, host::failureReason("cannot open for reading"));
  return std::move(*reader);
}

TextReader TextReader::another(std::optional<TextSource> source) const {
  // The file this reader opened, whatever stage showed it.
  if (file_.isOpen()) {
    // The name is already that of the file opened, so it is not looked up through the original
    // stage a second time.
    TextReader reader = openOrFail(Stage::inPlace(), reopenName(), name_, source.value_or(source_));
    reader.limit_ = limit_;
    return reader;
  }
  TextReader reader;
  reader.name_ = name_;
  reader.source_ = source.value_or(source_);
  // Copies the bytes together with the cut end_, so the Ctrl-Z need not be searched for again; the
  // mark for text after it is dropped when the copy reads as kAnyFile.
  reader.buffer_ = buffer_;
  reader.end_ = end_;
  reader.exhausted_ = true;
  reader.textAfterCtrlZ_ = reader.source_ == TextSource::kOwnFile && textAfterCtrlZ_;
  return reader;
}

std::string TextReader::reopenName() const {
  if (!file_.isOpen()) return "";
  std::string name = quorvale::reopenName(file_);
  return name.empty() ? hostPath_ : name;
}

std::uint64_t TextReader::byteSize() const {
  if (!file_.isOpen()) return buffer_.size();
  std::optional<std::uint64_t> size = host::fileSize(file_);
  if (!size) failFile(name_, host::failureReason("cannot read"));
  return *size;
}

std::string TextReader::rawBytes(std::uint64_t offset, std::size_t size) const {
  if (!file_.isOpen()) {
    // Must come before the subtraction below, which would wrap for an offset past the end. With 10
    // bytes, offset 8 and size 5 give the last 2.
    if (offset >= buffer_.size()) return std::string();
    std::size_t at = static_cast<std::size_t>(offset);
    return std::string(buffer_.data() + at, std::min(size, buffer_.size() - at));
  }
  std::string bytes(size, '\0');
  std::size_t got = 0;
  // One read may give fewer bytes than asked for, so it goes on until `size` is reached or a read
  // gives none. The offsets are passed explicitly, which leaves readAt_ alone.
  while (got < size) {
    std::int64_t n = host::readAt(file_, offset + got, bytes.data() + got, size - got);
    if (n < 0) failFile(name_, host::failureReason("read error"));
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

// For an own file: whether the bytes after the Ctrl-Z at buffer_[at], in
// the buffer up to `filled` and then in the rest of the file, hold text.
void TextReader::noteCtrlZ(std::size_t at, std::size_t filled) {
  if (source_ != TextSource::kOwnFile) return;
  textAfterCtrlZ_ = holdsText(buffer_.data() + at + 1, buffer_.data() + filled);
  char rest[4096];
  // readAt_ already stands behind the block in the buffer, so the search goes on without a gap.
  // Moving it does no harm: the reader is exhausted from here on, and a seek() that leaves the
  // buffer sets it anew.
  while (!textAfterCtrlZ_ && file_.isOpen()) {
    std::int64_t n = host::readAt(file_, readAt_, rest, sizeof rest);
    if (n < 0) failFile(name_, host::failureReason("read error"));
    if (n == 0) break;
    readAt_ += static_cast<std::uint64_t>(n);
    textAfterCtrlZ_ = holdsText(rest, rest + n);
  }
}

void TextReader::failTextAfterCtrlZ() const {
  failFile(name_, "line " + std::to_string(line_) +
                      ": a Ctrl-Z (end-of-file mark) stands before more text: the file is damaged");
}

// Returns true exactly when a byte is ready at pos_. With unread bytes left it changes nothing, so
// it can be called before each access.
bool TextReader::fill() {
  if (pos_ < end_) return true;
  if (exhausted_) {
    // The lines before the Ctrl-Z have been handed out by now; the damage is reported only when
    // the reading tries to go past them.
    if (textAfterCtrlZ_) failTextAfterCtrlZ();
    return false;
  }
  // Needs the old end_, so it comes before the reset.
  bufferStart_ += end_;
  pos_ = 0;
  end_ = 0;
  std::size_t want = buffer_.size();
  // A limit reads as the end of the file: with a limit of 70000 and a block starting at 65536 only
  // 4464 bytes are asked for, and at the limit itself none, which takes the path of a read that
  // gives nothing.
  if (limit_ - bufferStart_ < want) want = static_cast<std::size_t>(limit_ - bufferStart_);
  while (true) {
    std::int64_t n = want == 0 ? 0 : host::readAt(file_, readAt_, buffer_.data(), want);
    if (n < 0) failFile(name_, host::failureReason("read error"));
    readAt_ += static_cast<std::uint64_t>(n);
    if (n == 0) {
      exhausted_ = true;
      noteEnd(false);
      return false;
    }
    end_ = static_cast<std::size_t>(n);
    break;
  }
  const void* z = std::memchr(buffer_.data(), kCtrlZ, end_);
  if (z != nullptr) {
    std::size_t at = static_cast<std::size_t>(static_cast<const char*>(z) - buffer_.data());
    noteCtrlZ(at, end_);
    end_ = at;
    exhausted_ = true;
    noteEnd(true);
    // With the Ctrl-Z first in the block there is no text left to hand out before the failure, so
    // it is raised at once.
    if (end_ == 0 && textAfterCtrlZ_) failTextAfterCtrlZ();
    return end_ > 0;
  }
  return true;
}

// Keeps the first end only, so seeking back and reading to an end again does not change the
// extent. A Ctrl-Z at index 10 of a block starting at 65536 gives a length of 65546.
void TextReader::noteEnd(bool atCtrlZ) {
  if (ended_) return;
  ended_ = true;
  extent_.length = bufferStart_ + end_;
  extent_.atCtrlZ = atCtrlZ;
}

int TextReader::peek() {
  if (!fill()) return -1;
  // Through unsigned char, so that byte 0xFF gives 255 and cannot be taken for the -1 of the end.
  return static_cast<unsigned char>(buffer_[pos_]);
}

void TextReader::consumeLineEnd() {
  int c = peek();
  if (c == '\r') {
    ++pos_;
    // This peek() may refill the buffer, so a CR LF cut by a block's edge still counts as one line
    // end. LF CR counts as two.
    if (peek() == '\n') ++pos_;
    ++line_;
  } else if (c == '\n') {
    ++pos_;
    ++line_;
  }
}

void TextReader::readLine(std::string& line) {
  line.clear();
  while (fill()) {
    const char* start = buffer_.data() + pos_;
    std::size_t available = end_ - pos_;
    std::size_t length = static_cast<std::size_t>(findLineEnd(start, start + available) - start);
    // What exceeds kMaxText is dropped here, yet pos_ moves over the full length, so the next read
    // starts at the next line.
    if (line.size() < kMaxText) line.append(start, std::min(length, kMaxText - line.size()));
    pos_ += length;
    if (length < available) {
      consumeLineEnd();
      return;
    }
  }
}

std::string_view TextReader::readLineView() {
  if (fill()) {
    const char* start = buffer_.data() + pos_;
    std::size_t available = end_ - pos_;
    std::size_t length = static_cast<std::size_t>(findLineEnd(start, start + available) - start);
    // The line end and a byte after it must lie in the buffer: a CR LF is
    // then not cut in two, and looking at the reader after this read cannot
    // refill the buffer under the view. Any other line is copied.
    std::size_t next = length + 1;
    // For "ab", CR LF, "cd" the length is 2 and `next` goes from 3 to 4; 4 is below the 6 bytes
    // available, so "ab" is returned in place. Were the buffer to end after the LF, 4 would not be
    // below 4 and the line would be copied.
    if (next < available && start[length] == '\r' && start[next] == '\n') ++next;
    if (next < available) {
      pos_ += next;
      ++line_;
      return std::string_view(start, std::min(length, kMaxText));
    }
  }
  readLine(spill_);
  return spill_;
}

std::string_view TextReader::readDosLines() {
  if (!fill()) return {};
  const char* start = buffer_.data() + pos_;
  std::size_t available = end_ - pos_;
  std::size_t taken = 0;
  long lines = 0;
  while (true) {
    std::size_t stop =
        static_cast<std::size_t>(findLineEnd(start + taken, start + available) - start);
    // `stop` equals `available` when no line end was found, and a CR as the last byte has its LF
    // out of sight; the first test ends the run for both before start[stop + 1] is read. The line
    // that ends the run stays unread.
    if (stop + 1 >= available || start[stop] != '\r' || start[stop + 1] != '\n' ||
        stop - taken > kMaxText) {
      break;
    }
    taken = stop + 2;
    ++lines;
  }
  pos_ += taken;
  line_ += lines;
  return std::string_view(start, taken);
}

void TextReader::seek(std::uint64_t offset) {
  // An offset equal to the buffer's end counts as inside: the next fill() loads on from there, or
  // reports the end if the reader is exhausted.
  if (offset >= bufferStart_ && offset - bufferStart_ <= end_) {
    pos_ = static_cast<std::size_t>(offset - bufferStart_);
    return;
  }
  if (!file_.isOpen()) {
    pos_ = end_;  // text in memory lies whole in the buffer: past it is its end
    return;
  }
  readAt_ = offset;
  bufferStart_ = offset;
  // An empty buffer makes the next fill() load from `offset` and add nothing to bufferStart_.
  // Clearing exhausted_ lets a reader that had reached its end read again.
  pos_ = 0;
  end_ = 0;
  exhausted_ = false;
  textAfterCtrlZ_ = false;
}

std::string TextReader::readLine() {
  std::string line;
  readLine(line);
  return line;
}

std::string TextReader::readField(std::size_t width) {
  std::string field;
  while (field.size() < width) {
    int c = peek();
    if (c < 0 || isLineEnd(static_cast<char>(c))) break;
    field.push_back(static_cast<char>(c));
    ++pos_;
  }
  return field;
}

std::optional<Count> TextReader::readIntegerIfAny() {
  while (true) {
    int c = peek();
    if (c < 0) return std::nullopt;
    if (isBlank(static_cast<char>(c))) {
      ++pos_;
    } else if (isLineEnd(static_cast<char>(c))) {
      consumeLineEnd();
    } else {
      break;
    }
  }
  // The token runs to the next blank, tab, line end or the end of the file.
  char token[kMostIntegerWord];
  std::size_t length = 0;
  bool tooLong = false;
  while (true) {
    int c = peek();
    if (c < 0 || isBlank(static_cast<char>(c)) || isLineEnd(static_cast<char>(c))) break;
    if (length < sizeof token) {
      token[length++] = static_cast<char>(c);
    } else {
      // A word too long for `token` is still consumed to its end, then refused below rather than
      // read as a shortened number.
      tooLong = true;
    }
    ++pos_;
  }
  std::optional<Count> value =
      tooLong ? std::nullopt : integerOfWord(std::string_view(token, length));
  if (!value) {
    failFile(name_, "line " + std::to_string(line_) + ": \"" +
                        std::string(leading(std::string_view(token, length), 20)) +
                        "\" is not a number in the range of a count");
  }
  return value;
}

void TextReader::skipHeaderLines(int count) {
  if (atEnd()) return;
  for (int i = 0; i < count; ++i) {
    long line = line_;
    skipLine();
    if (line_ == line) {
      failFile(name_, "line " + std::to_string(line) + ": the file ends inside its " +
                          std::to_string(count) + " header lines: the file is damaged");
    }
  }
}

// Moves as readLine() does, but keeps nothing; a last line without a line end is skipped without
// counting it.
void TextReader::skipLine() {
  while (fill()) {
    const char* start = buffer_.data() + pos_;
    std::size_t available = end_ - pos_;
    std::size_t i = 0;
    while (i < available && !isLineEnd(start[i])) ++i;
    pos_ += i;
    if (i < available) {
      consumeLineEnd();
      return;
    }
  }
}

}  // namespace quorvale
