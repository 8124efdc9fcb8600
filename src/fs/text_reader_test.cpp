#include "fs/text_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/failure.h"
#include "fs/phase_context.h"
#include "program_fixture.h"

namespace quorvale {
namespace {

// These tests change files in place, as a tool outside a run would.
Stage stage = Stage::inPlace();

// Reads every line the way the caller-log loop does: readLine while not at
// the end, noting atEnd() after each read.
struct LineRead {
  std::string line;
  bool endAfter;
};

std::vector<LineRead> readAllLines(const std::string& bytes) {
  TextReader reader = TextReader::fromBytes(bytes);
  std::vector<LineRead> lines;
  while (!reader.atEnd()) {
    std::string line = reader.readLine();
    lines.push_back({line, reader.atEnd()});
  }
  return lines;
}

struct EndCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> lines;
};

TEST(TextReader, LineEndsAndEndOfFile) {
  const EndCase cases[] = {
      {"empty file", "", {}},
      {"CR LF with final line end", "a\r\nb\r\n", {"a", "b"}},
      {"CR LF without final line end", "a\r\nb", {"a", "b"}},
      {"lone LF", "a\nb\n", {"a", "b"}},
      {"lone CR", "a\rb\r", {"a", "b"}},
      {"mixed", "a\r\n\nb\rc", {"a", "", "b", "c"}},
      {"CR CR LF is two line ends", "a\r\r\nb", {"a", "", "b"}},
      {"empty lines count", "\r\n\r\n", {"", ""}},
      {"Ctrl-Z ends the file",
       "a\r\nb\x1a"
       "c\r\n",
       {"a", "b"}},
      {"Ctrl-Z right after a line end", "a\r\n\x1a", {"a"}},
      {"Ctrl-Z first",
       "\x1a"
       "a\r\n",
       {}},
  };
  for (const EndCase& c : cases) {
    std::vector<LineRead> got = readAllLines(c.bytes);
    ASSERT_EQ(got.size(), c.lines.size()) << c.what;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].line, c.lines[i]) << c.what << " line " << i;
      // The end is reached right after the last line, with or without its line end.
      EXPECT_EQ(got[i].endAfter, i + 1 == got.size()) << c.what << " line " << i;
    }
  }
}

TEST(TextReader, ReadLineAtEndGivesEmptyLine) {
  TextReader reader = TextReader::fromBytes("x");
  EXPECT_EQ(reader.readLine(), "x");
  EXPECT_TRUE(reader.atEnd());
  EXPECT_EQ(reader.readLine(), "");
  EXPECT_EQ(reader.readField(5), "");
  EXPECT_EQ(reader.readIntegerIfAny(), std::nullopt);
}

TEST(TextReader, LongLinesAreCutAndTheRestSkipped) {
  std::string longLine(300, 'x');
  longLine[254] = 'y';
  longLine[255] = 'z';
  TextReader reader = TextReader::fromBytes(longLine + "\r\nnext\r\n");
  std::string first = reader.readLine();
  EXPECT_EQ(first.size(), 255u);
  EXPECT_EQ(first.back(), 'y');
  EXPECT_EQ(reader.readLine(), "next");
}

TEST(TextReader, LongLineAcrossBufferBoundaryInAFile) {
  // A file larger than the reader's buffer, with a CR LF split across two reads.
  char path[] = "/tmp/quorvale-reader-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  std::string bytes(65535, 'a');
  bytes += "\r\nb\r\n";
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fd);
  std::optional<TextReader> reader = TextReader::open(stage, path, path);
  ASSERT_TRUE(reader.has_value());
  EXPECT_EQ(reader->readLine().size(), 255u);
  EXPECT_EQ(reader->readLine(), "b");
  EXPECT_TRUE(reader->atEnd());
  unlink(path);
}

// The number of file descriptors the process has open.
std::size_t openDescriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

TEST(TextReader, AMovedReaderReadsOnAndEachFileIsClosedOnce) {
  // A line that crosses the buffer edge is read into the reader's own copy
  // before the move; the reader moved into goes on where the first stopped,
  // and the file the target held before is closed by the move.
  testing::TempDir dir;
  std::string bytes(65530, 'a');
  bytes += "\r\nsecond line\r\nthird\r\n";
  dir.write("big.txt", bytes);
  dir.write("other.txt", "other\r\n");
  std::size_t before = openDescriptors();
  {
    TextReader target = TextReader::openOrFail(stage, dir.file("other.txt"), "other.txt");
    {
      TextReader reader = TextReader::openOrFail(stage, dir.file("big.txt"), "big.txt");
      EXPECT_EQ(reader.readLineView().size(), 255u);
      EXPECT_EQ(std::string(reader.readLineView()), "second line");
      EXPECT_EQ(openDescriptors(), before + 2);
      target = std::move(reader);
      EXPECT_EQ(openDescriptors(), before + 1);
    }
    EXPECT_EQ(openDescriptors(), before + 1);
    TextReader moved(std::move(target));
    EXPECT_EQ(moved.name(), "big.txt");
    EXPECT_EQ(moved.lineNumber(), 3);
    EXPECT_EQ(moved.offset(), 65530u + 2 + 13);
    EXPECT_EQ(std::string(moved.readLineView()), "third");
    EXPECT_TRUE(moved.atEnd());
    EXPECT_EQ(moved.byteSize(), bytes.size());
  }
  EXPECT_EQ(openDescriptors(), before);
}

TEST(TextReader, FieldsStopAtTheLineEndWithoutConsumingIt) {
  TextReader reader = TextReader::fromBytes("  JOHN DOE      5\r\nab\r\n");
  EXPECT_EQ(reader.readField(10), "  JOHN DOE");
  EXPECT_EQ(reader.readIntegerIfAny(), 5);
  reader.skipLine();
  EXPECT_EQ(reader.readField(12), "ab");
  EXPECT_FALSE(reader.atEnd());
  reader.skipLine();
  EXPECT_TRUE(reader.atEnd());
}

TEST(TextReader, IntegersSkipBlanksTabsAndLineEnds) {
  TextReader reader = TextReader::fromBytes(" 12\t-3\r\n\r\n  +7\n40000");
  EXPECT_EQ(reader.readIntegerIfAny(), 12);
  EXPECT_EQ(reader.readIntegerIfAny(), -3);
  EXPECT_EQ(reader.readIntegerIfAny(), 7);
  EXPECT_EQ(reader.readIntegerIfAny(), 40000);
  EXPECT_EQ(reader.readIntegerIfAny(), std::nullopt);
}

TEST(TextReader, AnIntegerThatIsNotOneStopsTheRunNamingTheFile) {
  const char* bad[] = {"abc", "12x", "-", "99999999999"};
  for (const char* token : bad) {
    TextReader reader = TextReader::fromBytes(std::string("1\r\n") + token + "\r\n", "DAT2.pas");
    EXPECT_EQ(reader.readIntegerIfAny(), 1);
    try {
      reader.readIntegerIfAny();
      ADD_FAILURE() << token << " was read as a number";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.exitCode, 2);
      EXPECT_NE(std::string(failure.what()).find("DAT2.pas: line 2"), std::string::npos)
          << failure.what();
    }
  }
}

// Lines of every length around the reader's 64 KiB buffer, with each kind
// of line end, read as views: each view must still hold its line after the
// reader has looked ahead for the end of the file.
// In the program's own files a Ctrl-Z may close the file, but text after
// it means the file is damaged: the reader that reaches it stops the run
// naming the line, instead of dropping what follows. Any other file keeps
// the DOS rule.
TEST(TextReaderOwnFile, TextAfterACtrlZStopsTheReadingAtItsLine) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;  // read as any file: up to the Ctrl-Z
    std::size_t linesBeforeFailure;  // of those, read as an own file before it stops
    long failingLine;                // 0: an own file is read to the end too
  };
  const Case cases[] = {
      {"Ctrl-Z after the last line", "a\r\nb\r\n\x1a", {"a", "b"}, 2, 0},
      {"Ctrl-Z, line ends, blanks and more Ctrl-Z", "a\r\n\x1a\r\n \t\x1a\x1a\n", {"a"}, 1, 0},
      {"Ctrl-Z ending the last line", "a\r\nb\x1a", {"a", "b"}, 2, 0},
      {"Ctrl-Z only", "\x1a", {}, 0, 0},
      {"a line after the Ctrl-Z",
       "a\r\n\x1a"
       "b\r\n",
       {"a"},
       1,
       2},
      {"Ctrl-Z inside a line",
       "a\r\nbb\x1a"
       "b\r\nc\r\n",
       {"a", "bb"},
       1,
       2},
      {"Ctrl-Z first",
       "\x1a"
       "a",
       {},
       0,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextReader own = TextReader::fromBytes(c.bytes, "DAT9.pas", TextSource::kOwnFile);
    std::vector<std::string> lines;
    try {
      while (!own.atEnd()) lines.push_back(own.readLine());
      EXPECT_EQ(c.failingLine, 0);
    } catch (const Failure& failure) {
      EXPECT_EQ(std::string(failure.what()),
                "DAT9.pas: line " + std::to_string(c.failingLine) +
                    ": a Ctrl-Z (end-of-file mark) stands before more text: the file is damaged");
    }
    EXPECT_EQ(lines,
              std::vector<std::string>(c.lines.begin(),
                                       c.lines.begin() + static_cast<long>(c.linesBeforeFailure)));
    // Read as any file, the Ctrl-Z ends the file without a word.
    TextReader any = TextReader::fromBytes(c.bytes, "DAT9.pas");
    std::vector<std::string> anyLines;
    while (!any.atEnd()) anyLines.push_back(any.readLine());
    EXPECT_EQ(anyLines, c.lines);
  }
}

// Read from a file, the bytes after the Ctrl-Z are looked at to the end of
// the file, past the reader's buffer.
TEST(TextReaderOwnFile, WhatFollowsTheCtrlZIsSeenToTheEndOfTheFile) {
  testing::TempDir dir;
  const std::string head = std::string(70000, 'x') + "\r\nlast\r\n\x1a";
  dir.write("blanks", head + std::string(100000, ' ') + "\r\n");
  dir.write("text", head + std::string(100000, ' ') + "late text\r\n");
  TextReader blanks =
      TextReader::openOrFail(stage, dir.file("blanks"), "blanks", TextSource::kOwnFile);
  long lines = 0;
  while (!blanks.atEnd()) {
    blanks.skipLine();
    ++lines;
  }
  EXPECT_EQ(lines, 2);
  TextReader text = TextReader::openOrFail(stage, dir.file("text"), "text", TextSource::kOwnFile);
  try {
    while (!text.atEnd()) text.skipLine();
    ADD_FAILURE() << "the text after the Ctrl-Z went unseen";
  } catch (const Failure& failure) {
    EXPECT_STREQ(failure.what(),
                 "text: line 3: a Ctrl-Z (end-of-file mark) stands before more text: the file is "
                 "damaged");
  }
}

TEST(TextReaderView, ViewsOutlastTheLookAheadAcrossBufferEdges) {
  for (const char* end : {"\r\n", "\n", "\r"}) {
    for (int shift = 0; shift < 16; ++shift) {
      testing::TempDir dir;
      std::string bytes(65536 - 40 + shift, 'p');
      bytes += "\r\n";
      std::vector<std::string> expected = {std::string(65536 - 40 + shift, 'p').substr(0, 255)};
      for (int n = 0; n < 30; ++n) {
        std::string line =
            "line " + std::to_string(n) + std::string(static_cast<std::size_t>(n % 7), 'x');
        bytes += line + end;
        expected.push_back(line);
      }
      // Enough after the edge that a refill overwrites the end of the buffer.
      for (int n = 0; n < 700; ++n) {
        bytes += std::string(98, 'z') + end;
        expected.push_back(std::string(98, 'z'));
      }
      dir.write("log", bytes);
      TextReader reader = TextReader::openOrFail(stage, dir.file("log"), "log");
      std::vector<std::string> seen;
      while (!reader.atEnd()) {
        std::string_view view = reader.readLineView();
        reader.atEnd();
        seen.emplace_back(view);
      }
      EXPECT_EQ(seen, expected) << "shift " << shift;
    }
  }
}

// Copying a text by readDosLines() where it gives lines and readLine()
// elsewhere gives the bytes of copying it line by line with CR LF.
std::string copyByRuns(TextReader& reader) {
  std::string out;
  std::string line;
  while (!reader.atEnd()) {
    std::string_view lines = reader.readDosLines();
    if (!lines.empty()) {
      out += lines;
      continue;
    }
    reader.readLine(line);
    out += line + "\r\n";
  }
  return out;
}

std::string copyByLines(TextReader& reader) {
  std::string out;
  while (!reader.atEnd()) out += reader.readLine() + "\r\n";
  return out;
}

TEST(TextReaderRuns, CopyingRunsOfLinesGivesTheLineByLineCopy) {
  const std::string cases[] = {
      "",
      "a\r\nb\r\n",
      "a\r\nb",
      "a\nb\r\nc\rd\r\n",
      "a\r\r\nb\r\n",
      "\r\n\r\n\n",
      "a\r\nb\x1a"
      "c\r\n",
      std::string(255, 'k') + "\r\n" + std::string(256, 'm') + "\r\nshort\r\n",
      "tab\tand\x01control\r\n\xc4\xcd\r\n",
      "ends with CR\r",
  };
  for (const std::string& bytes : cases) {
    TextReader runs = TextReader::fromBytes(bytes);
    TextReader lines = TextReader::fromBytes(bytes);
    EXPECT_EQ(copyByRuns(runs), copyByLines(lines)) << ::testing::PrintToString(bytes);
  }

  // In a file, lines cross the edges of the reader's buffer, and a CR LF
  // falls on an edge for some of the shifts.
  for (int shift = 0; shift < 6; ++shift) {
    std::string bytes;
    for (int n = 0; bytes.size() < 200000; ++n) {
      bytes += "line " + std::to_string(n) + std::string(static_cast<std::size_t>(shift), 's');
      if (n % 997 == 3) bytes += std::string(300, 'L');
      bytes += n % 1500 == 9 ? "\n" : (n % 1700 == 11 ? "\r" : "\r\n");
    }
    testing::TempDir dir;
    dir.write("log", bytes);
    TextReader runs = TextReader::openOrFail(stage, dir.file("log"), "log");
    TextReader lines = TextReader::openOrFail(stage, dir.file("log"), "log");
    std::string byRuns = copyByRuns(runs);
    EXPECT_EQ(byRuns, copyByLines(lines)) << "shift " << shift;
    EXPECT_EQ(runs.lineNumber(), lines.lineNumber()) << "shift " << shift;
  }
}

// The extent read: where the reading first ended, even when the reader went
// back over the bytes (as the analysis does for its last entry) or the file
// grew after the end was reached.
TEST(TextReaderExtent, TheBytesCounted) {
  struct Case {
    const char* what;
    std::string bytes;
    std::uint64_t counted;
    bool atCtrlZ;
  };
  const std::string big(200000, 'b');
  const Case cases[] = {
      {"empty", "", 0, false},
      {"to the end", "one\r\ntwo\r\n", 10, false},
      {"to a Ctrl-Z", "one\r\n\x1atwo\r\n", 5, true},
      {"across buffers", big + "\r\nend", big.size() + 5, false},
      {"a Ctrl-Z past the first buffer", big + "\x1a" + big, big.size(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir dir;
    dir.write("log", c.bytes);
    TextReader reader = TextReader::openOrFail(stage, dir.file("log"), "log");
    while (!reader.atEnd()) reader.readLine();
    dir.write("log", c.bytes + "grown later\r\n");
    reader.seek(0);
    while (!reader.atEnd()) reader.readLine();
    TextReader::Extent extent = reader.extentRead();
    EXPECT_EQ(extent.length, c.counted);
    EXPECT_EQ(extent.atCtrlZ, c.atCtrlZ);
  }
}

TEST(TextReaderExtent, ALimitEndsTheReading) {
  testing::TempDir dir;
  dir.write("log", "one\r\ntwo\r\nthree\r\n");
  TextReader reader = TextReader::openOrFail(stage, dir.file("log"), "log");
  reader.limitTo(7);
  EXPECT_EQ(reader.readLine(), "one");
  EXPECT_EQ(reader.readLine(), "tw");
  EXPECT_TRUE(reader.atEnd());
}

}  // namespace
}  // namespace quorvale
