/*
 * Drives the terminal through POSIX calls, keeping what a signal handler needs in globals.
 * awaitKey() saves the keyboard's mode, switches to single-key input for one read and switches
 * back, with gModeChanged marking the span in between. The signal handlers and finishTerminal()
 * share restore(), which undoes what the flags say is outstanding and clears them, so a second run
 * does nothing.
 */
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "common/failure.h"
#include "show/terminal.h"

namespace quorvale::terminal {

namespace {

constexpr char kResetColours[] = "\x1b[0m";

// Read by the signal handlers, hence plain globals of simple types.
volatile sig_atomic_t gColour = 0;
volatile sig_atomic_t gModeChanged = 0;
// Meaningful, like gSavedMode, only while gModeChanged is set.
int gKeyboard = -1;
struct termios gSavedMode;

const int kRestoringSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Async-signal-safe: only tcsetattr and write.
void restore() {
  if (gModeChanged) {
    ::tcsetattr(gKeyboard, TCSANOW, &gSavedMode);
    gModeChanged = 0;
  }
  if (gColour) {
    ssize_t ignored = ::write(STDOUT_FILENO, kResetColours, sizeof kResetColours - 1);
    (void)ignored;
    gColour = 0;
  }
}

void restoreAndDie(int signalNumber) {
  restore();
  // With the default action back, the raised signal ends the process, so its parent sees death by
  // that signal.
  std::signal(signalNumber, SIG_DFL);
  std::raise(signalNumber);
}

}  // namespace

bool isTerminal(int fd) {
  return ::isatty(fd) == 1;
}

Size windowSize(int fd) {
  Size size;
  struct winsize window;
  if (::ioctl(fd, TIOCGWINSZ, &window) == 0) {
    if (window.ws_row > 0) size.rows = window.ws_row;
    if (window.ws_col > 0) size.columns = window.ws_col;
  }
  return size;
}

void startTerminal(bool colour) {
  gColour = colour ? 1 : 0;
  for (int signalNumber : kRestoringSignals) std::signal(signalNumber, restoreAndDie);
}

int openKeyboard() {
  if (isTerminal(STDIN_FILENO)) return STDIN_FILENO;
  int fd = ::open("/dev/tty", O_RDONLY | O_CLOEXEC);
  if (fd >= 0 && !isTerminal(fd)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void closeKeyboard(int keyboard) {
  if (keyboard > STDERR_FILENO) ::close(keyboard);
}

void writeOut(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail(std::string("standard output: ") + std::strerror(errno));
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

int awaitKey(int keyboard, std::string_view prompt) {
  struct termios mode;
  if (::tcgetattr(keyboard, &mode) != 0) return -1;
  gKeyboard = keyboard;
  gSavedMode = mode;
  mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  // read() blocks until at least one byte is there, with no timeout.
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  // Set after gKeyboard and gSavedMode are filled but before the mode changes, so a signal at
  // either side of tcsetattr() finds a complete record to restore.
  gModeChanged = 1;
  if (::tcsetattr(keyboard, TCSANOW, &mode) != 0) {
    gModeChanged = 0;
    return -1;
  }
  writeOut(prompt);
  unsigned char key = 0;
  ssize_t n;
  do n = ::read(keyboard, &key, 1);
  while (n < 0 && errno == EINTR);
  ::tcflush(keyboard, TCIFLUSH);
  ::tcsetattr(keyboard, TCSANOW, &gSavedMode);
  gModeChanged = 0;
  return n == 1 ? key : -1;
}

void finishTerminal(bool coloursAreReset) {
  if (coloursAreReset) gColour = 0;
  // The handlers stay installed until this is done, so a signal arriving meanwhile still puts the
  // terminal back.
  restore();
  for (int signalNumber : kRestoringSignals) std::signal(signalNumber, SIG_DFL);
}

}  // namespace quorvale::terminal
