#include "fs/text_copy.h"

#include <fcntl.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <vector>

#include "common/failure.h"
#include "common/parallel.h"
#include "common/text.h"
#include "fs/text_pieces.h"

namespace quorvale {

namespace {

// A line of kMaxText characters and its CR LF: the most from one LF to the next.
constexpr std::uint64_t kLongestLineStep = kMaxText + 2;

// The check of a stretch [a, b) of a file of `size` bytes, given the bytes
// `w` of [w0, w1): w0 is kLongestLineStep bytes before a (or 0), w1 one
// byte after b (or the end). No Ctrl-Z, every CR followed by an LF, every
// LF after a CR, at most kMaxText characters before each CR LF, at least
// one LF, and the file's last byte an LF when the stretch ends the file.
bool checkStretch(const char* w, std::uint64_t w0, std::uint64_t a, std::uint64_t b,
                  std::uint64_t size, std::uint64_t& lastLineEnd) {
  if (a >= b) return false;
  auto at = [w, w0](std::uint64_t p) { return w[p - w0]; };
  // The LF before the stretch; none within reach means the line that runs
  // into it is too long (unless the file starts within reach).
  std::int64_t previous = w0 > 0 ? static_cast<std::int64_t>(w0) - 1 : -1;
  for (std::uint64_t p = a; p > w0; --p) {
    if (at(p - 1) == '\n') {
      previous = static_cast<std::int64_t>(p - 1);
      break;
    }
  }
  bool lineEnd = false;
  std::uint64_t p = a;
#if defined(__SSE2__)
  // Sixty-four bytes at a time: masks of their LFs, CRs and Ctrl-Zs. The
  // LFs must be exactly the bytes after the CRs (the byte before the block
  // included), and each LF within reach of the one before it.
  auto maskOf = [](const char* q, char c) {
    const __m128i wanted = _mm_set1_epi8(c);
    std::uint64_t mask = 0;
    for (int part = 0; part < 4; ++part) {
      __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16 * part));
      mask |= static_cast<std::uint64_t>(
                  static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted))))
              << (16 * part);
    }
    return mask;
  };
  bool crBefore = a > 0 && at(a - 1) == '\r';
  for (; p + 64 <= b; p += 64) {
    const char* q = w + (p - w0);
    std::uint64_t lf = maskOf(q, '\n');
    std::uint64_t cr = maskOf(q, '\r');
    if (maskOf(q, kCtrlZ) != 0) return false;
    if (lf != ((cr << 1) | (crBefore ? 1 : 0))) return false;
    crBefore = (cr >> 63) != 0;
    for (; lf != 0; lf &= lf - 1) {
      std::int64_t lineFeed = static_cast<std::int64_t>(p) + __builtin_ctzll(lf);
      if (lineFeed - previous > static_cast<std::int64_t>(kLongestLineStep)) return false;
      previous = lineFeed;
      lineEnd = true;
    }
  }
  if (lineEnd) lastLineEnd = static_cast<std::uint64_t>(previous) + 1;
  // A CR that ends the blocks must be followed by an LF.
  if (crBefore && (p >= size || at(p) != '\n')) return false;
#endif
  for (; p < b; ++p) {
    char c = at(p);
    if (c != '\r' && c != '\n' && c != kCtrlZ) continue;
    if (c == kCtrlZ) return false;
    if (c == '\r') {
      if (p + 1 >= size || at(p + 1) != '\n') return false;
      continue;
    }
    if (p == 0 || at(p - 1) != '\r') return false;
    if (static_cast<std::int64_t>(p) - previous > static_cast<std::int64_t>(kLongestLineStep)) {
      return false;
    }
    previous = static_cast<std::int64_t>(p);
    lineEnd = true;
    lastLineEnd = p + 1;
  }
  if (!lineEnd) return false;
  return b < size || at(b - 1) == '\n';
}

struct Stretch {
  bool needsNoChange = false;
  std::uint64_t lastLineEnd = 0;
  std::exception_ptr failure;       // of its check
  std::exception_ptr writeFailure;  // of writing it where it stands
};

// Copies lines from where `reader` stands until it stands at or after
// `stop` (or the text ends).
void copyLines(TextReader& reader, OutputFile& out, std::uint64_t stop) {
  std::string line;
  while (!reader.atEnd() && reader.offset() < stop) {
    std::string_view lines = reader.readDosLines();
    if (!lines.empty()) {
      out.write(lines);
      continue;
    }
    reader.readLine(line);
    out.writeLine(line);
  }
}

// Whether the stretch [a, b) of the open file `fd` of `size` bytes needs no
// change (checkStretch()); `window` receives the bytes read, from `w0` on.
// False when they cannot be read.
bool stretchStands(int fd, std::uint64_t a, std::uint64_t b, std::uint64_t size,
                   std::vector<char>& window, std::uint64_t& w0, std::uint64_t& lastLineEnd) {
  w0 = a - std::min(a, kLongestLineStep);
  std::uint64_t w1 = std::min(b + 1, size);
  window.resize(static_cast<std::size_t>(w1 - w0));
  std::size_t got = 0;
  while (got < window.size()) {
    ssize_t n = ::pread(fd, window.data() + got, window.size() - got, static_cast<off_t>(w0 + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return checkStretch(window.data(), w0, a, b, size, lastLineEnd);
}

}  // namespace

bool dosTextStands(const std::string& sourcePath, std::uint64_t length, std::uint64_t begin) {
  int fd = ::open(sourcePath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  bool stands = ::fstat(fd, &info) == 0;
  std::uint64_t size = stands ? std::min<std::uint64_t>(info.st_size, length) : 0;
  std::vector<char> window;
  for (std::uint64_t a = begin; stands && a < size; a += kStretchBytes) {
    std::uint64_t w0 = 0;
    std::uint64_t lastLineEnd = 0;
    stands = stretchStands(fd, a, std::min(a + kStretchBytes, size), size, window, w0, lastLineEnd);
  }
  ::close(fd);
  return stands;
}

bool stretchNeedsNoChange(std::string_view bytes, std::uint64_t begin, std::uint64_t end,
                          std::uint64_t& lastLineEnd) {
  return checkStretch(bytes.data(), 0, begin, end, bytes.size(), lastLineEnd);
}

void appendDosTextByLines(TextReader& source, OutputFile& out) {
  copyLines(source, out, UINT64_MAX);
}

void appendDosText(const Stage& stage, const std::string& sourcePath, const std::string& name,
                   OutputFile& out, WorkPool& pool, unsigned jobs, std::uint64_t stretchBytes,
                   std::uint64_t length, std::uint64_t begin) {
  TextReader reader = TextReader::openOrFail(stage, sourcePath, name);
  reader.limitTo(length);
  std::uint64_t size = std::min(reader.byteSize(), length);
  begin = std::min(begin, size);
  std::string readable = stage.readablePath(sourcePath).value_or(sourcePath);
  int fd = ::open(readable.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) failFile(name, std::string("cannot open for reading: ") + std::strerror(errno));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};

  // Each stretch is checked and, when it needs no change, written where it
  // stands in the target if every stretch before it needs no change either,
  // which is what almost every log gives: the copy runs on all `jobs`.
  // From the first stretch that needs a change on, the copy goes on in
  // order, reading that stretch line by line.
  std::uint64_t base = out.endOffset();
  const std::uint64_t span = size - begin;
  if (span > 0) out.reserveTo(base + span);
  stretchBytes = std::max<std::uint64_t>(stretchBytes, 1);
  std::size_t count = static_cast<std::size_t>((span + stretchBytes - 1) / stretchBytes);
  std::vector<Stretch> stretches(count);
  auto work = [&](std::size_t k) {
    Stretch& stretch = stretches[k];
    try {
      std::uint64_t a = begin + k * stretchBytes;
      std::uint64_t b = std::min(a + stretchBytes, size);
      std::vector<char> window;
      std::uint64_t w0 = 0;
      stretch.needsNoChange = stretchStands(fd, a, b, size, window, w0, stretch.lastLineEnd);
      if (!stretch.needsNoChange)
        return;  // a read error: read again line by line, which reports it
      try {
        out.writeAt(base + (a - begin), std::string_view(window.data() + (a - w0), b - a));
      } catch (...) {
        stretch.writeFailure = std::current_exception();
      }
    } catch (...) {
      stretch.failure = std::current_exception();
    }
  };
  // The stretches that need no change, up to the first that does, are
  // where they belong; from that one on the copy goes on in order (below)
  // once every stretch is checked.
  std::size_t first = count;  // the first stretch not yet where it belongs
  PieceSteps steps;
  steps.alone = work;
  steps.follows = [&](std::size_t k) { return first == count && stretches[k].needsNoChange; };
  steps.join = [&](std::size_t k) {
    if (stretches[k].writeFailure) std::rethrow_exception(stretches[k].writeFailure);
    return false;
  };
  steps.redo = [&](std::size_t k) {
    first = std::min(first, k);
    return false;
  };
  runPieces(pool, jobs, count, count, steps);
  std::uint64_t position = first == count ? size
                           : first == 0   ? begin
                                          : stretches[first - 1].lastLineEnd;
  if (first == count) {
    // Every byte stands where it belongs, in the room set aside for them:
    // what follows that room (another writer's lines) stays.
    out.moveTo(base + span);
    return;
  }
  out.cutTo(base + (position - begin));
  std::uint64_t copyTo = position;  // bytes from `position` to here go as they stand
  bool ended = false;
  auto copyAsTheyStand = [&] {
    if (copyTo > position) out.copyFrom(fd, name, position, copyTo - position);
    position = std::max(position, copyTo);
  };
  for (std::size_t k = first; k < count && !ended; ++k) {
    Stretch& stretch = stretches[k];
    if (stretch.failure) std::rethrow_exception(stretch.failure);
    if (stretch.needsNoChange) {
      copyTo = std::max(copyTo, stretch.lastLineEnd);
      continue;
    }
    copyAsTheyStand();
    reader.seek(position);
    copyLines(reader, out, std::min(begin + k * stretchBytes + stretchBytes, size));
    position = reader.offset();
    ended = reader.atEnd();
  }
  if (ended) return;
  copyAsTheyStand();
  // Whatever follows (a log that grew since it was measured) goes line by line.
  reader.seek(position);
  appendDosTextByLines(reader, out);
}

}  // namespace quorvale
