#include "callerlog/extracts.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "board/user_line.h"
#include "common/parallel.h"
#include "fs/paths.h"
#include "fs/phase_context.h"
#include "program_fixture.h"

namespace quorvale {
namespace {

// These tests change files in place, as a tool outside a run would.
Stage stage = Stage::inPlace();

TEST(Extracts, LinesAreRightAlignedInTheirColumns) {
  testing::TempDir dir;
  testing::ScopedCurrentDirectory here(dir.path());
  dir.write("NewUsers.dat", "                          EARLY\r\n\x1a");
  Extracts out = openExtracts(stage);
  CallTally tally;
  tally.uploads = 1;
  tally.downloads = 22;
  tally.doors = -3;
  tally.calls = 1;
  tally.onlineMinutes = 1234567;
  tally.hangups = 9;
  writeUserLine(out, "JOHN DOE", tally);
  writeDownloadLine(out, "FILE.ZIP");
  writeDownloadLine(out, "AVERYLONGNAME.ZIP");
  writeDoorLine(out, "LORD", 20);
  writeConferenceLine(out, "Main Board");
  writeNewUser(out, "JOHN DOE");
  BulletinReads reads{};
  reads[0] = 4;
  reads[98] = 2;
  writeBulletinCounts(out, reads);
  closeExtracts(out);

  EXPECT_EQ(dir.read("Tem1.pas"), std::string(23, ' ') + "JOHN DOE" + "      1     22     -3" +
                                      "      0      0      0      0      1 1234567      9\r\n");
  // Read back by the reading rule of the user line, the wide value stays whole.
  TextReader tem1 = TextReader::fromBytes(dir.read("Tem1.pas"));
  std::string nameField;
  std::array<Count, kUserLineCounts> counts{};
  readUserLine(tem1, nameField, counts);
  EXPECT_TRUE(tem1.atEnd());
  EXPECT_EQ(counts[8], 1234567);
  EXPECT_EQ(counts[9], 9);
  EXPECT_EQ(dir.read("Tem2.pas"), "    FILE.ZIP\r\nAVERYLONGNAME.ZIP\r\n");
  EXPECT_EQ(dir.read("Tem3.pas"), std::string(37, ' ') + "LORD       20\r\n");
  EXPECT_EQ(dir.read("Tem4.pas"), std::string(31, ' ') + "Main Board\r\n");
  EXPECT_EQ(dir.read("NewUsers.dat"),
            std::string(26, ' ') + "EARLY\r\n" + std::string(23, ' ') + "JOHN DOE\r\n");
  std::string tem5 = "4\r\n";
  for (int k = 2; k <= 98; ++k) tem5 += "0\r\n";
  tem5 += "2\r\n";
  EXPECT_EQ(dir.read("Tem5.pas"), tem5);
}

TEST(Extracts, EmptyNamesGiveBlankFields) {
  // A download line whose word 3 is empty ("Downloaded file: " with a
  // trailing blank) hands on a name of no characters at all.
  testing::TempDir dir;
  testing::ScopedCurrentDirectory here(dir.path());
  Extracts out = openExtracts(stage);
  writeDownloadLine(out, std::string_view());
  writeConferenceLine(out, std::string_view());
  writeDoorLine(out, std::string_view(), 1);
  closeExtracts(out);
  EXPECT_EQ(dir.read("Tem2.pas"), std::string(12, ' ') + "\r\n");
  EXPECT_EQ(dir.read("Tem4.pas"), std::string(41, ' ') + "\r\n");
  EXPECT_EQ(dir.read("Tem3.pas"), std::string(41, ' ') + "        1\r\n");
}

// Each tap receives the lines of its extract file, and closing the
// extracts closes every tap: the merges beside the analysis read whole
// files, never wait for more and never fall back to reading the files.
TEST(Extracts, EachTapGetsTheLinesOfItsFileAndIsClosed) {
  testing::TempDir dir;
  testing::ScopedCurrentDirectory here(dir.path());
  WorkPool pool(3);
  struct Tap {
    const char* file;
    BlockStream* ExtractTaps::*tap;
  };
  const Tap taps[] = {{"Tem1.pas", &ExtractTaps::users},
                      {"Tem2.pas", &ExtractTaps::downloads},
                      {"Tem3.pas", &ExtractTaps::doors},
                      {"Tem4.pas", &ExtractTaps::conferences}};
  std::vector<std::unique_ptr<BlockStream>> streams;
  std::vector<std::string> folded(std::size(taps));
  ExtractTaps given;
  for (std::size_t k = 0; k < std::size(taps); ++k) {
    streams.push_back(std::make_unique<BlockStream>(1 << 16));
    startBlocks(
        *streams[k], pool, taps[k].file, [] {},
        [&folded, k](TextReader& reader) {
          while (!reader.atEnd()) folded[k] += reader.readLine() + "\r\n";
        });
    given.*taps[k].tap = streams[k].get();
  }
  Extracts out = openExtracts(stage, given);
  CallTally tally;
  tally.calls = 1;
  for (int k = 0; k < 3; ++k) {
    writeUserLine(out, "USER " + std::to_string(k), tally);
    writeDownloadLine(out, "FILE" + std::to_string(k) + ".ZIP");
    writeDoorLine(out, "DOOR " + std::to_string(k), k);
    writeConferenceLine(out, "Conference " + std::to_string(k));
  }
  writeBulletinCounts(out, BulletinReads{});
  closeExtracts(out);
  for (std::size_t k = 0; k < std::size(taps); ++k) {
    EXPECT_TRUE(finishBlocks(*streams[k])) << taps[k].file;
    EXPECT_EQ(folded[k], dir.read(taps[k].file)) << taps[k].file;
  }
}

}  // namespace
}  // namespace quorvale
