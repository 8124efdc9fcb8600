// A scratch directory for the fuzz targets that need files: made once per
// process and removed at exit. Each input is run inside it (ScratchVisit),
// and the fuzzer's own directory is current again between inputs, so that
// relative corpus paths keep working. It lies in /dev/shm when there is one,
// so that the syncs of replaced files cost nothing.
#pragma once

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

// Stops the fuzzer with a message when an invariant does not hold.
#define FUZZ_CHECK(condition)                                                            \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (false)

namespace quorvale::fuzzing {

struct Directories {
  std::string scratch;
  std::string home;  // the directory the fuzzer was started in
};

inline Directories& directories() {
  static Directories d;
  return d;
}

inline void makeScratchDirectory() {
  Directories& d = directories();
  char here[PATH_MAX];
  FUZZ_CHECK(::getcwd(here, sizeof here) != nullptr);
  d.home = here;
  d.scratch = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
  d.scratch += "/quorvale-fuzz-XXXXXX";
  FUZZ_CHECK(::mkdtemp(d.scratch.data()) != nullptr);
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(directories().scratch, ignored);
  });
}

// Lines 1 to 20 of the configuration of the fuzzed board: the main bulletin
// in the scratch directory, the TriBBS directory "TRIBBS", no list bulletins.
// Each target appends the door pairs it needs.
inline constexpr const char* kBoardHeadLines =
    "Board\r\nSysop\r\nBULLETIN.ANS\r\nBULLETIN.BBS\r\nTRIBBS\r\n\r\n\r\n\r\n\r\n\r\n"
    "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n";

// The scratch directory is the current one for the life of the object.
struct ScratchVisit {
  ScratchVisit() { FUZZ_CHECK(::chdir(directories().scratch.c_str()) == 0); }
  ~ScratchVisit() { FUZZ_CHECK(::chdir(directories().home.c_str()) == 0); }
  ScratchVisit(const ScratchVisit&) = delete;
  ScratchVisit& operator=(const ScratchVisit&) = delete;
};

}  // namespace quorvale::fuzzing
