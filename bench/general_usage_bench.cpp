// Times the general usage phase over a store with every counter set and a
// long new-users file, as a board run with /A for years would have.
//
//   build/bench/general_usage_bench [names] [rounds]

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "board/general_stats.h"
#include "board/new_users.h"
#include "bulletin/general_usage.h"
#include "common/console.h"
#include "fs/phase_context.h"

namespace {

// These tests change files in place, as a tool outside a run would.
quorvale::Stage stage = quorvale::Stage::inPlace();
quorvale::WorkPool onCaller(1);  // one job: everything on the calling thread
quorvale::PhaseContext context{stage, onCaller};

// Builds a throwaway board in a fresh temporary directory, moves into it and times repeated runs
// of runGeneralUsagePhase there. The configuration, counter store and new-users file are written
// once, under relative names, so the change of directory has to come first. Console output is
// captured in a string while the rounds run, and the capture ends before the figures are printed.
void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quorvale;
  const long names = argc > 1 ? std::atol(argv[1]) : 100000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 20;

  std::string pattern = (std::filesystem::temp_directory_path() / "quorvale-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  std::filesystem::current_path(pattern);

  writeFile("QUORVALE.CFG", "Bench Board\r\nSys Op\r\nBULLETIN.ANS\r\nBULLETIN.BBS\r\nTRIBBS\r\n");
  GeneralStats stats;
  for (int n = 1; n <= kCounterCount; ++n) counter(stats, n) = 1000 + n;
  for (int k = 0; k < kSpeedRows; ++k) stats.speedCounts[static_cast<std::size_t>(k)] = 10 + k;
  for (int h = 0; h < kHours; ++h) stats.hourCounts[static_cast<std::size_t>(h)] = 20 + h;
  stats.firstDate = "01-01-96 00:01";
  stats.lastDate = "12-31-96 23:59";
  writeFile(kStoreFile, formatStats(stats));
  std::string users;
  for (long i = 0; i < names; ++i) {
    std::string name = "USER NUMBER " + std::to_string(i);
    users += std::string(31 - name.size(), ' ') + name + "\r\n";
  }
  writeFile(kNewUsersFile, users);

  std::string consoleSink;
  console::captureInto(&consoleSink);
  double best = 1e30;
  double total = 0;
  for (int r = 0; r < rounds; ++r) {
    auto start = std::chrono::steady_clock::now();
    runGeneralUsagePhase(context);
    double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    best = ms < best ? ms : best;
    total += ms;
  }
  console::captureInto(nullptr);
  auto size = std::filesystem::file_size("BULLETIN.ANS");
  std::printf(
      "general usage phase, %ld new users, %d rounds: best %.2f ms, mean %.2f ms, ANSI file %ju "
      "bytes\n",
      names, rounds, best, total / rounds, static_cast<std::uintmax_t>(size));
  std::filesystem::current_path("/");
  std::filesystem::remove_all(pattern);
  return 0;
}
