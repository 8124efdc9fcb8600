/*
 * Connects the program's output and its shutdown to the Windows console. onRequestsToEnd() stores
 * one handler for both SIGTERM and console events, and consoleEvent() later fetches it. The store
 * is atomic because Windows runs console handlers on a separate thread.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdio>

#include "common/console_output.h"

namespace quorvale::console {

namespace {

// The handler of onRequestsToEnd(), for the console's own events.
std::atomic<void (*)(int)> endHandler{nullptr};

BOOL WINAPI consoleEvent(DWORD event) {
  if (event != CTRL_CLOSE_EVENT && event != CTRL_LOGOFF_EVENT && event != CTRL_SHUTDOWN_EVENT) {
    return FALSE;
  }
  void (*handler)(int) = endHandler.load();
  if (handler != nullptr) handler(SIGTERM);
  // FALSE passes the event on to the next handler, finally the system's default one, so the stored
  // handler must finish its work before returning.
  return FALSE;
}

}  // namespace

void prepareStandardStreams() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

bool openTerminalOutput() {
  HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (output == INVALID_HANDLE_VALUE || !::GetConsoleMode(output, &mode)) return false;
  ::SetConsoleMode(output, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  ::SetConsoleOutputCP(CP_UTF8);
  return true;
}

void writeStandardOutput(const char* data, std::size_t size) {
  HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  std::size_t done = 0;
  while (done < size) {
    DWORD put = 0;
    // WriteFile takes a 32-bit length, so larger output goes in pieces of at most 1 GiB.
    DWORD want = static_cast<DWORD>(size - done < (1u << 30) ? size - done : (1u << 30));
    if (!::WriteFile(output, data + done, want, &put, nullptr) || put == 0) break;
    done += put;
  }
}

void onRequestsToEnd(void (*handler)(int)) {
  // Stored before registration, so an early event already finds it.
  endHandler.store(handler);
  std::signal(SIGTERM, handler);
  ::SetConsoleCtrlHandler(consoleEvent, TRUE);
}

}  // namespace quorvale::console
