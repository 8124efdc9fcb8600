#include "common/text_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_fixture.h"

namespace quorvale {
namespace {

// Lines of every length around the reader's 64 KiB buffer, with each kind
// of line end, read as views: each view must still hold its line after the
// reader has looked ahead for the end of the file.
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
      TextReader reader = TextReader::openOrFail(dir.file("log"), "log");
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

}  // namespace
}  // namespace quorvale
