// Benchmark of the user statistics phase: a board of 50,000 users and a
// caller log of 200,000 calls, in a temporary directory.
//
// Prints the time of the load, merge and save of "DAT1.pas", of the ten
// rankings and of the ten sections.

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "board/general_stats.h"
#include "common/console.h"
#include "common/failure.h"
#include "common/text.h"
#include "fs/files.h"
#include "fs/phase_context.h"
#include "users/top_users.h"
#include "users/user_bulletins.h"
#include "users/user_store.h"

namespace {

// These tests change files in place, as a tool outside a run would.
quorvale::Stage stage = quorvale::Stage::inPlace();
quorvale::WorkPool onCaller(1);  // one job: everything on the calling thread
quorvale::PhaseContext context{stage, onCaller};

using namespace quorvale;
using Clock = std::chrono::steady_clock;

constexpr int kBoardUsers = 50000;
constexpr int kCallLines = 200000;

// A fixed pseudo-random sequence, so every run measures the same data.
std::uint32_t nextRandom() {
  // The state lives across calls, so the board depends on the order and number of draws: one extra
  // draw shifts every later value. The unsigned product wraps modulo 2^32, and the shift drops the
  // low bits, which repeat soonest in such a generator, leaving values below 2^24.
  static std::uint32_t state = 12345;
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

std::string userName(int n) {
  std::string name = "CALLER " + std::to_string(n);
  return rightAligned(name, kNameFieldWidth);
}

// Appends one line's counts, each drawn from 0 to scale - 1, so a scale of 50 gives 0 to 49. The
// calls column is fixed at 1 but still uses up a draw, and the minutes column draws a second time
// for 0 to 119.
void appendCounts(std::string& out, std::uint32_t scale) {
  for (std::size_t k = 0; k < kUserCounts; ++k) {
    Count value = static_cast<Count>(nextRandom() % scale);
    if (k == countIndex(UserCount::kCalls)) value = 1;
    if (k == countIndex(UserCount::kOnlineMinutes)) value = static_cast<Count>(nextRandom() % 120);
    appendRightAligned(out, decimal(value), kUserCountWidth);
  }
  out += "\r\n";
}

void writeBoard() {
  std::string data = savedUserDataHeader();
  for (int n = 1; n <= kBoardUsers; ++n) {
    data += userName(n);
    appendCounts(data, 50);
  }
  replaceFile(stage, "DAT1.pas", data);

  // Nine calls in ten come from known users, the rest from new ones.
  std::string extract;
  for (int i = 0; i < kCallLines; ++i) {
    int n = static_cast<int>(nextRandom() % (kBoardUsers + kBoardUsers / 9)) + 1;
    extract += userName(n);
    appendCounts(extract, 3);
  }
  replaceFile(stage, "Tem1.pas", extract);

  std::string config = "Board\r\nSysop\r\nBULL.ANS\r\nBULL.BBS\r\nTRIBBS\r\n";
  for (int line = 6; line <= 15; ++line) config += "LIST" + std::to_string(line) + "\r\n";
  replaceFile(stage, "QUORVALE.CFG", config);
  GeneralStats stats;
  counter(stats, kOnlineMinutesTotal) = 2000000000;
  replaceFile(stage, "Quorvale.Dat", formatStats(stats));
  replaceFile(stage, "BULL.ANS", "");
  replaceFile(stage, "BULL.BBS", "");
}

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quorvale-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(pattern);
  std::string console;
  console::captureInto(&console);
  int status = 0;
  try {
    writeBoard();

    Clock::time_point start = Clock::now();
    UserTable table = std::move(*readUserData(context, DataRead::kOrCreate));
    mergeUserExtract(context, table);
    saveUserData(context, table);
    std::size_t users = table.size();
    table = UserTable();
    double store = secondsSince(start);

    start = Clock::now();
    buildTopUserLists(context);
    double rankings = secondsSince(start);

    start = Clock::now();
    writeUserBulletins(context);
    double sections = secondsSince(start);

    console::captureInto(nullptr);
    std::printf("users: %d in DAT1.pas, %d call lines in Tem1.pas, %zu users after the merge\n",
                kBoardUsers, kCallLines, users);
    std::printf("load, merge and save of DAT1.pas: %8.3f s\n", store);
    std::printf("ten rankings:                     %8.3f s\n", rankings);
    std::printf("ten sections:                     %8.3f s\n", sections);
    std::printf("whole phase:                      %8.3f s\n", store + rankings + sections);
  } catch (const Failure& failure) {
    console::captureInto(nullptr);
    std::fprintf(stderr, "%s\n", failure.what());
    status = 2;
  }
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(pattern);
  return status;
}
