/*
 * Serves the console through direct POSIX calls, keeping no state or buffer here.
 */
#include <unistd.h>

#include <csignal>

#include "common/console_output.h"

namespace quorvale::console {

void prepareStandardStreams() {}

bool openTerminalOutput() {
  return ::isatty(STDOUT_FILENO) == 1;
}

void writeStandardOutput(const char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(STDOUT_FILENO, data + done, size - done);
    if (n <= 0) break;
    // After a short write of 4 of 10 bytes, the next sends 6 from offset 4.
    done += static_cast<std::size_t>(n);
  }
}

// Process-wide: a later call replaces both handlers.
void onRequestsToEnd(void (*handler)(int)) {
  std::signal(SIGTERM, handler);
  std::signal(SIGHUP, handler);
}

}  // namespace quorvale::console
