/*
 * Builds and throws the Failure that unwinds to main(); failFile() goes through fail(), so its
 * exit code is 2.
 */
#include "common/failure.h"

namespace quorvale {

void fail(const std::string& message, int exitCode) {
  throw Failure(message, exitCode);
}

void endRunForMissingFile(const std::string& message) {
  throw Failure(message, kMissingFileExitCode);
}

void failFile(const std::string& path, const std::string& reason) {
  fail(path + ": " + reason);
}

}  // namespace quorvale
