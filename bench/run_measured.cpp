// Runs a program as a child process and reports its wall time, its peak
// memory (the maximum resident set size that the kernel reports for the
// child, in kilobytes) and its exit status. The child keeps this program's
// standard input, output and error; the report goes to REPORT_FILE:
//
//   seconds 4.487211
//   maxrss_kb 183240
//   exit 0
//
//   run_measured REPORT_FILE PROGRAM [ARGUMENT]...
//
// The exit code is the child's (128 + the signal when a signal ended it).

#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: run_measured REPORT_FILE PROGRAM [ARGUMENT]...\n");
    return 2;
  }
  std::FILE* report = std::fopen(argv[1], "w");
  if (report == nullptr) {
    std::fprintf(stderr, "run_measured: cannot create %s: %s\n", argv[1], std::strerror(errno));
    return 2;
  }

  auto start = std::chrono::steady_clock::now();
  pid_t child = ::fork();
  if (child < 0) {
    std::perror("run_measured: fork");
    return 2;
  }
  if (child == 0) {
    ::execvp(argv[2], argv + 2);
    std::fprintf(stderr, "run_measured: cannot run %s: %s\n", argv[2], std::strerror(errno));
    ::_exit(127);
  }

  int status = 0;
  struct rusage usage;
  std::memset(&usage, 0, sizeof usage);
  while (::wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::perror("run_measured: wait4");
      return 2;
    }
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);

  std::fprintf(report, "seconds %.6f\nmaxrss_kb %ld\nexit %d\n", seconds, usage.ru_maxrss, code);
  if (std::fclose(report) != 0) {
    std::fprintf(stderr, "run_measured: cannot write %s\n", argv[1]);
    return 2;
  }
  return code;
}
