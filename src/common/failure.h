// Failure: the one error path of the program.
//
// A failure that the run cannot recover from is thrown as a Failure and
// caught by main(), which writes its message as one line on standard error
// and exits with its code. Data files are always written to a temporary file
// and renamed into place, so unwinding never leaves one half-written.
#pragma once

#include <stdexcept>
#include <string>

namespace quorvale {

struct Failure : std::runtime_error {
  Failure(const std::string& message, int code) : std::runtime_error(message), exitCode(code) {}
  int exitCode;
};

// Exit code of a failure that stops the run (a file that cannot be read or
// written, a number that does not fit, an unmapped drive, ...).
constexpr int kFailureExitCode = 2;

// Exit code of a run that ends because a file it cannot do without is
// missing ("QUORVALE.CFG", the bulletin menu), after the console has said so.
constexpr int kMissingFileExitCode = 1;

// Ends the run with exit code 1; `message` (naming what was looked for and
// where) goes to standard error, as every failure's does.
[[noreturn]] void endRunForMissingFile(const std::string& message);

// Stops the run with a message naming the file (or thing) and the reason.
[[noreturn]] void fail(const std::string& message, int exitCode = kFailureExitCode);

// "what: " and the system's text for errno, the reason of a failed call.
std::string reason(const char* what);

// Stops the run because `path` could not be handled: "path: reason".
[[noreturn]] void failFile(const std::string& path, const std::string& reason);

}  // namespace quorvale
