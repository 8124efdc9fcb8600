// Benchmark of the item phases on a large board: 100,000 files already in
// "DAT2.pas" and 300,000 downloads in this run, 5,000 doors, 500 conferences.
// Builds the board in a temporary directory, runs each phase once and prints
// its time; then times the exchange sort of the 100,000 downloads alone.
//
//   build/bench/items_bench

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "board/general_stats.h"
#include "common/console.h"
#include "common/text.h"
#include "fs/phase_context.h"
#include "fs/text_reader.h"
#include "items/item_phase.h"
#include "items/item_phases.h"

namespace {

// These tests change files in place, as a tool outside a run would.
quorvale::Stage stage = quorvale::Stage::inPlace();
quorvale::WorkPool onCaller(1);  // one job: everything on the calling thread
// Built from the two objects above, so it must stay below them: objects in one file are
// initialised in the order of their declarations.
quorvale::PhaseContext context{stage, onCaller};

using namespace quorvale;

constexpr int kStoredFiles = 100000;
// Inside this namespace the name hides quorvale::kDownloadLines, the description of an extract's
// lines; code outside the namespace has to qualify the one it means.
constexpr int kDownloadLines = 300000;
constexpr int kNewFiles = 20000;
constexpr int kDoors = 5000;
constexpr int kDoorLines = 60000;
constexpr int kConferences = 500;
constexpr int kMessageLines = 100000;

void writeFile(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string fileName(int i) {
  // "F", seven digits and ".ZIP" make exactly 12 characters, so numbers below 10,000,000 fit both
  // the field and the buffer.
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "F%07d.ZIP", i);
  return rightAligned(buffer, 12);
}

std::string doorName(int i) {
  return rightAligned("Door number " + std::to_string(i), 41);
}
std::string conferenceName(int i) {
  return rightAligned("Conference " + std::to_string(i), 41);
}

void buildBoard() {
  // The fixed seed repeats the same number sequence on every run. All the files below draw from
  // this one generator, so adding a draw changes the data that follows it.
  std::mt19937 random(20240601);
  std::vector<std::string> config = {"Bench Board", "Sys Op", "MAIN.ANS", "MAIN.BBS", "TRIBBS"};
  config.resize(15);
  for (const char* stem : {"DL", "DO", "DU", "CO", "BU"}) config.push_back(stem);
  std::string cfg;
  for (const std::string& line : config) cfg += line + "\r\n";
  writeFile("QUORVALE.CFG", cfg);

  GeneralStats stats;
  // The totals agree with the extracts written below, exactly for the line counts and roughly for
  // the rest: 40 * 60,000 door minutes against an average of 40.5 a line, and 99 * 50 bulletin
  // reads against an average of 49.5 a bulletin.
  counter(stats, kDownloadsCompleted) = kDownloadLines;
  counter(stats, kDoorsUsed) = kDoorLines;
  counter(stats, kDoorMinutesTotal) = 40 * kDoorLines;
  counter(stats, kMessagesEntered) = kMessageLines;
  counter(stats, kBulletinsRead) = 99 * 50;
  writeFile("Quorvale.Dat", formatStats(stats));
  writeFile("MAIN.ANS", "");
  writeFile("MAIN.BBS", "");

  // "DAT2.pas" in ranking form: counts falling from 5000 to 1.
  std::string dat2 = "   File Name|Count\r\n   ---------------\r\n";
  for (int i = 0; i < kStoredFiles; ++i) {
    // Integer division gives runs of equal counts, so the ranking meets many ties: i = 1 to 20 all
    // get 5000.
    dat2 += fileName(i) + " " + std::to_string(1 + (kStoredFiles - i) / 20) + "\r\n";
  }
  writeFile("DAT2.pas", dat2);
  std::string tem2;
  for (int i = 0; i < kDownloadLines; ++i) {
    // Numbers run from 0 to 119,999 and "DAT2.pas" holds those below 100,000, so about one line in
    // six names a file that the merge has to add.
    tem2 += fileName(static_cast<int>(random() % (kStoredFiles + kNewFiles))) + "\r\n";
  }
  writeFile("Tem2.pas", tem2);

  std::string dat3 =
      "                Door Name        Count    Min Used\r\n"
      "              ------------------------------------\r\n";
  for (int i = 0; i < kDoors; ++i) {
    dat3 += doorName(i) + " " + decimalField(1 + random() % 500, 12) +
            decimalField(1 + random() % 20000, 12) + "\r\n";
  }
  writeFile("DAT3.pas", dat3);
  std::string tem3;
  for (int i = 0; i < kDoorLines; ++i) {
    // Door numbers 5000 to 5099 are not in "DAT3.pas", so a few lines bring in new doors.
    tem3 += doorName(static_cast<int>(random() % (kDoors + 100))) +
            decimalField(1 + random() % 80, 9) + "\r\n";
  }
  writeFile("Tem3.pas", tem3);

  std::string dat4 =
      "                    Conf Name|Count\r\n                    ---------------\r\n";
  for (int i = 0; i < kConferences; ++i) {
    // Unlike the downloads, these counts are in no order, and some can be 0.
    dat4 += conferenceName(i) + " " + std::to_string(random() % 3000) + "\r\n";
  }
  writeFile("DAT4.pas", dat4);
  std::string tem4;
  for (int i = 0; i < kMessageLines; ++i) {
    tem4 += conferenceName(static_cast<int>(random() % (kConferences + 10))) + "\r\n";
  }
  writeFile("Tem4.pas", tem4);

  std::string tem5;
  std::string menu = "Bulletin menu\r\n";
  for (int k = 1; k <= 99; ++k) {
    // Line k of "Tem5.pas" is the count for bulletin k, so the counts and the menu entries are
    // built in step.
    tem5 += std::to_string(random() % 100) + "\r\n";
    menu += "Bulletin " + std::to_string(k) + ",B" + std::to_string(k) + "\r\n";
  }
  writeFile("Tem5.pas", tem5);
  writeFile("DAT5.pas", "");
  // An ofstream creates no directories, so this must come before the menu is written.
  std::filesystem::create_directories("TRIBBS/NWORK");
  writeFile("TRIBBS/NWORK/BULLETIN.MNU", menu);
}

template <typename Step>
double seconds(Step step) {
  auto start = std::chrono::steady_clock::now();
  step();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
  std::string pattern = (std::filesystem::temp_directory_path() / "items-bench-XXXXXX").string();
  // mkdtemp replaces the X's in place, so from here on pattern holds the real directory name.
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(pattern);
  // Collects the phases' console text, while the printf results still reach standard output. It
  // must outlive the capture, which ends near the bottom of main.
  std::string console;
  console::captureInto(&console);

  std::printf("building the board in %s\n", pattern.c_str());
  double build = seconds(buildBoard);
  std::printf("%-34s %8.3f s\n", "board built", build);
  std::printf("%-34s %8.3f s\n", "downloads (100,000 + 300,000 lines)",
              seconds([] { runItemPhase(context, kDownloadsPhase); }));
  std::printf("%-34s %8.3f s\n", "doors (5,000 + 60,000 lines)",
              seconds([] { runItemPhase(context, kDoorsPhase); }));
  std::printf("%-34s %8.3f s\n", "conferences (500 + 100,000 lines)",
              seconds([] { runItemPhase(context, kConferencesPhase); }));
  std::printf("%-34s %8.3f s\n", "bulletins read (99)",
              seconds([] { runItemPhase(context, kBulletinsReadPhase); }));
  std::printf("%-34s %8.3f s\n", "clean-up", seconds([] { runCleanUp(context); }));

  // The exchange sort alone, on the saved downloads (loaded highest first,
  // so the sort turns the table round) and on the same entries shuffled.
  TextReader saved = TextReader::openOrFail(stage, "DAT2.pas", "DAT2.pas");
  ItemTable table = readItemEntries(saved, quorvale::kDownloadLines);
  // Copied before the first sort, because rankItems reorders the table it is given.
  ItemTable shuffled = table;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
  std::printf("%-34s %8.3f s  (%zu entries)\n", "exchange sort, saved order",
              seconds([&] { rankItems(table, RankKey::kCount); }), table.size());
  std::printf("%-34s %8.3f s\n", "exchange sort, shuffled",
              seconds([&] { rankItems(shuffled, RankKey::kCount); }));

  console::captureInto(nullptr);
  // Leaves the temporary directory before removing it.
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(pattern);
  return 0;
}
