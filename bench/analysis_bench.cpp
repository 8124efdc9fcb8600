// Times the caller-log analysis on a board's log against `wc -l` on the
// same file, in the same run, and prints both throughputs and their ratio.
//
//   analysis_bench BOARD_DIRECTORY [--repeat N]
//
// The analysis runs in the board directory, from an empty store, with its
// console output sent to /dev/null (as a run whose output goes to a file).
// Each figure is the best of N runs; the log is read once by `wc -l` first
// so that both read it from the page cache. Two more figures show where the
// time goes: reading the lines alone, and reading and splitting them.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/configuration.h"
#include "board/general_stats.h"
#include "callerlog/caller_log.h"
#include "callerlog/log_words.h"
#include "common/console.h"
#include "common/failure.h"
#include "fs/files.h"
#include "fs/paths.h"
#include "fs/phase_context.h"
#include "fs/text_reader.h"
#include "run/housekeeping.h"

namespace {

// These tests change files in place, as a tool outside a run would.
quorvale::Stage stage = quorvale::Stage::inPlace();

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs `wc -l path` as a child process; returns its seconds and its output.
double timeWordCount(const std::string& path, std::string& output) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) {
    std::perror("pipe");
    std::exit(2);
  }
  Clock::time_point start = Clock::now();
  pid_t pid = ::fork();
  if (pid < 0) {
    std::perror("fork");
    std::exit(2);
  }
  if (pid == 0) {
    ::dup2(pipeFds[1], STDOUT_FILENO);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    ::execlp("wc", "wc", "-l", path.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  output.clear();
  char chunk[256];
  ssize_t n;
  while ((n = ::read(pipeFds[0], chunk, sizeof chunk)) > 0)
    output.append(chunk, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  double seconds = secondsSince(start);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "analysis_bench: wc -l failed\n");
    std::exit(2);
  }
  while (!output.empty() && (output.back() == '\n' || output.back() == ' ')) output.pop_back();
  return seconds;
}

// One analysis from an empty store; returns its seconds.
double timeAnalysis(const quorvale::Configuration& config, const std::string& logPath,
                    quorvale::GeneralStats& stats) {
  using namespace quorvale;
  writeInitialStats(stage);
  replaceFile(stage, hostPath(stage, "NewUsers.dat"), "");
  int savedOut = ::dup(STDOUT_FILENO);
  int devNull = ::open("/dev/null", O_WRONLY);
  ::dup2(devNull, STDOUT_FILENO);
  ::close(devNull);
  Clock::time_point start = Clock::now();
  TextReader log = TextReader::openOrFail(stage, logPath, logPath);
  quorvale::WorkPool onCaller(1);
  quorvale::PhaseContext context{stage, onCaller};
  analyseCallerLog(context, log, config, stats);
  console::flush();
  double seconds = secondsSince(start);
  ::dup2(savedOut, STDOUT_FILENO);
  ::close(savedOut);
  return seconds;
}

// Reads every line of the log as a view (and, when `split`, splits it into
// words); returns the seconds. `sink` keeps the work from being optimised away.
double timeReading(const std::string& logPath, bool split, std::size_t& sink) {
  using namespace quorvale;
  Clock::time_point start = Clock::now();
  TextReader log = TextReader::openOrFail(stage, logPath, logPath);
  while (!log.atEnd()) {
    std::string_view line = log.readLineView();
    if (split) {
      WordList words = splitWords(line);
      sink += static_cast<std::size_t>(words.count) + words.word(2).size();
    } else {
      sink += line.size();
    }
  }
  return secondsSince(start);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quorvale;
  if (argc < 2) {
    std::fprintf(stderr, "usage: analysis_bench BOARD_DIRECTORY [--repeat N]\n");
    return 2;
  }
  int repeat = 3;
  if (argc >= 4 && std::strcmp(argv[2], "--repeat") == 0) repeat = std::atoi(argv[3]);
  if (repeat < 1) repeat = 1;
  if (::chdir(argv[1]) != 0) {
    std::fprintf(stderr, "analysis_bench: cannot enter %s: %s\n", argv[1], std::strerror(errno));
    return 2;
  }
  try {
    Configuration config = readConfiguration(stage);
    std::string logPath = analysedLogPath(stage, headLine(config, 5));
    struct stat info;
    if (::stat(logPath.c_str(), &info) != 0) failFile(logPath, "no caller log");
    double megabytes = static_cast<double>(info.st_size) / (1024.0 * 1024.0);

    std::string lines;
    timeWordCount(logPath, lines);  // brings the log into the page cache
    double bestWc = 1e30;
    double bestAnalysis = 1e30;
    double bestReading = 1e30;
    double bestSplitting = 1e30;
    std::size_t sink = 0;
    GeneralStats stats;
    for (int i = 0; i < repeat; ++i) {
      double wc = timeWordCount(logPath, lines);
      if (wc < bestWc) bestWc = wc;
      double analysis = timeAnalysis(config, logPath, stats);
      if (analysis < bestAnalysis) bestAnalysis = analysis;
      double reading = timeReading(logPath, false, sink);
      if (reading < bestReading) bestReading = reading;
      double splitting = timeReading(logPath, true, sink);
      if (splitting < bestSplitting) bestSplitting = splitting;
    }
    for (const char* name : {"Tem1.pas", "Tem2.pas", "Tem3.pas", "Tem4.pas", "Tem5.pas"}) {
      deleteFile(stage, hostPath(stage, name));
    }

    double analysisRate = megabytes / bestAnalysis;
    double wcRate = megabytes / bestWc;
    std::printf("caller log: %s, %.1f MB (wc -l: %s)\n", logPath.c_str(), megabytes, lines.c_str());
    std::printf("calls analysed: %d logons, %d new users\n", counter(stats, kLogons),
                counter(stats, kNewUsersAdded));
    std::printf("analysis: %8.3f s  %8.1f MB/s   (best of %d)\n", bestAnalysis, analysisRate,
                repeat);
    std::printf("wc -l:    %8.3f s  %8.1f MB/s   (best of %d)\n", bestWc, wcRate, repeat);
    std::printf("lines read:          %8.3f s  %8.1f MB/s\n", bestReading, megabytes / bestReading);
    std::printf("lines read and split: %7.3f s  %8.1f MB/s   (%zu)\n", bestSplitting,
                megabytes / bestSplitting, sink % 10);
    std::printf("analysis / wc -l: %.3f\n", analysisRate / wcRate);
  } catch (const Failure& failure) {
    std::fprintf(stderr, "analysis_bench: %s\n", failure.what());
    return 2;
  }
  return 0;
}
