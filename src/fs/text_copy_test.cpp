#include "fs/text_copy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fs/phase_context.h"
#include "program_fixture.h"

namespace quorvale {
namespace {

// These tests change files in place, as a tool outside a run would.
Stage stage = Stage::inPlace();

// What appending `text` (up to byte `length`) gives, copied by stretches or
// line by line; `inPlace`: to a target opened as the commit opens the main
// log (cut back to its first line, synced, each stretch sent to the disk).
std::string appended(const std::string& text, bool byStretches, unsigned jobs,
                     std::uint64_t stretchBytes, std::uint64_t length = UINT64_MAX,
                     bool inPlace = false) {
  testing::TempDir dir;
  dir.write("source", text);
  dir.write("target", inPlace ? "old\r\nnot yet counted\r\n" : "old\r\n");
  OutputFile out = inPlace ? OutputFile::appendAt(dir.file("target"), 5)
                           : OutputFile::append(stage, dir.file("target"), false);
  if (byStretches) {
    WorkPool pool(jobs);
    appendDosText(stage, dir.file("source"), "source", out, pool, jobs, stretchBytes, length);
  } else {
    TextReader reader = TextReader::openOrFail(stage, dir.file("source"), "source");
    reader.limitTo(length);
    appendDosTextByLines(reader, out);
  }
  out.commit();
  return dir.read("target");
}

std::string lines(std::size_t count, std::size_t width) {
  std::string text;
  for (std::size_t n = 0; n < count; ++n) {
    std::string line = "line " + std::to_string(n) + " ";
    line.resize(width, static_cast<char>('a' + n % 26));
    text += line + "\r\n";
  }
  return text;
}

TEST(TextCopy, StretchesGiveWhatLineByLineGives) {
  const std::string clean = lines(40, 30) + std::string(255, 'M') + "\r\n" + lines(5, 3);
  const std::vector<std::pair<const char*, std::string>> texts = {
      {"empty", ""},
      {"clean lines", clean},
      {"a line of 256 characters", clean + std::string(256, 'L') + "\r\n" + clean},
      {"a line of 600 characters", clean + std::string(600, 'L') + "\r\n" + clean},
      {"lone LF", clean + "lf\n" + clean},
      {"lone CR", clean + "cr\r" + clean},
      {"LF CR", clean + "\n\r" + clean},
      {"CR CR LF", clean + "x\r\r\n" + clean},
      {"no line end at the end", clean + "last"},
      {"a CR at the very end", clean + "last\r"},
      {"a Ctrl-Z in the middle", clean + "\x1a" + clean},
      {"a Ctrl-Z in a line", clean +
                                 "ab\x1a"
                                 "cd\r\n" +
                                 clean},
      {"a Ctrl-Z at the end", clean + "\x1a"},
      {"only line ends", "\r\n\r\n\n\r\r\n"},
      {"a first line too long", std::string(300, 'F') + "\r\n" + clean},
      {"a lone CR at the end of the last block of a stretch",
       std::string(200, 'a') + "\r\n" + std::string(53, 'b') + "\rx\r\n" + clean},
  };
  for (const auto& [what, text] : texts) {
    std::string want = appended(text, false, 1, 0);
    for (std::uint64_t stretch : {1, 2, 3, 7, 64, 257, 258, 1000, 1 << 20}) {
      for (unsigned jobs : {1u, 3u}) {
        EXPECT_EQ(appended(text, true, jobs, stretch), want)
            << what << ", stretches of " << stretch << " on " << jobs;
      }
      EXPECT_EQ(appended(text, true, 3, stretch, UINT64_MAX, true), want)
          << what << ", stretches of " << stretch << " in place";
    }
  }
}

// The copy of the counted bytes of a log that has grown since: it ends at
// the counted length as at the end of the file, wherever that falls (after
// a line end, within a line, just after a CR, before a Ctrl-Z).
TEST(TextCopy, StretchesEndAtTheCountedLengthAsLineByLine) {
  const std::string text = lines(60, 40) + "x\r\n\x1a" + lines(30, 20);
  const std::size_t ctrlZ = text.find('\x1a');
  for (std::uint64_t length :
       {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{42}, std::uint64_t{43}, std::uint64_t{44},
        std::uint64_t{1000}, std::uint64_t{ctrlZ - 1}, std::uint64_t{ctrlZ},
        std::uint64_t{text.size()}}) {
    std::string want = appended(text, false, 1, 0, length);
    for (std::uint64_t stretch : {1, 64, 257, 1000, 1 << 20}) {
      for (unsigned jobs : {1u, 3u}) {
        EXPECT_EQ(appended(text, true, jobs, stretch, length), want)
            << "length " << length << ", stretches of " << stretch << " on " << jobs;
      }
    }
  }
  // The length cuts the last line short; nothing after it is copied.
  EXPECT_EQ(appended(text, true, 3, 64, 44), "old\r\n" + text.substr(0, 42) + "li\r\n");
}

TEST(TextCopy, WhichStretchesNeedNoChange) {
  const std::string clean = lines(20, 30);
  std::uint64_t end = 0;
  EXPECT_TRUE(stretchNeedsNoChange(clean, 0, clean.size(), end));
  EXPECT_EQ(end, clean.size());
  EXPECT_TRUE(stretchNeedsNoChange(clean, 100, 200, end));
  EXPECT_EQ(end, 200u - 200u % 32u);  // lines of 32 bytes: the last LF before 200
  const std::string longest = std::string(255, 'M') + "\r\n";
  EXPECT_TRUE(stretchNeedsNoChange(clean + longest, 0, clean.size() + longest.size(), end));

  const std::vector<std::pair<const char*, std::string>> changed = {
      {"a line of 256", clean + std::string(256, 'L') + "\r\n"},
      {"lone LF", clean + "x\n"},
      {"lone CR", clean + "x\ry\r\n"},
      {"Ctrl-Z", clean + "x\x1a\r\n"},
      {"no line end at the end", clean + "x"},
  };
  for (const auto& [what, text] : changed) {
    EXPECT_FALSE(stretchNeedsNoChange(text, 0, text.size(), end)) << what;
    EXPECT_FALSE(stretchNeedsNoChange(text, clean.size() - 10, text.size(), end)) << what;
  }
  // A stretch without a line end lies within a line that may be too long.
  EXPECT_FALSE(stretchNeedsNoChange(clean, 3, 10, end));
}

}  // namespace
}  // namespace quorvale
