#include "common/failure.h"

namespace quorvale {

void fail(const std::string& message, int exitCode) {
  throw Failure(message, exitCode);
}

void failFile(const std::string& path, const std::string& reason) {
  fail(path + ": " + reason);
}

}  // namespace quorvale
