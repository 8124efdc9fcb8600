/*
 * Throws every fatal condition as a Failure, so destructors run on the way out; reason() reads
 * errno, so nothing may change it beforehand.
 */
#include "common/failure.h"

#include <cerrno>
#include <cstring>

namespace quorvale {

void fail(const std::string& message, int exitCode) {
  throw Failure(message, exitCode);
}

void endRunForMissingFile(const std::string& message) {
  throw Failure(message, kMissingFileExitCode);
}

std::string reason(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

void failFile(const std::string& path, const std::string& reason) {
  fail(path + ": " + reason);
}

}  // namespace quorvale
