#include <windows.h>

#include <string>

#include "common/failure.h"
#include "fs/host_file.h"
#include "show/terminal.h"

namespace quorvale::terminal {

namespace {

constexpr char kResetColours[] = "\x1b[0m";

// The keyboard that is not standard input: the console's input (CONIN$),
// opened by openKeyboard(), named by this number.
constexpr int kConsoleKeyboard = 3;

// Read by the console's handler, which runs on a thread of its own.
volatile LONG gColour = 0;
volatile LONG gModeChanged = 0;
HANDLE gKeyboard = INVALID_HANDLE_VALUE;
HANDLE gConsoleInput = INVALID_HANDLE_VALUE;
DWORD gSavedMode = 0;

HANDLE handleOf(int fd) {
  switch (fd) {
    case 0:
      return ::GetStdHandle(STD_INPUT_HANDLE);
    case 1:
      return ::GetStdHandle(STD_OUTPUT_HANDLE);
    case 2:
      return ::GetStdHandle(STD_ERROR_HANDLE);
    case kConsoleKeyboard:
      return gConsoleInput;
    default:
      return INVALID_HANDLE_VALUE;
  }
}

void restore() {
  if (::InterlockedExchange(&gModeChanged, 0) != 0) ::SetConsoleMode(gKeyboard, gSavedMode);
  if (::InterlockedExchange(&gColour, 0) != 0) {
    DWORD put = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), kResetColours, sizeof kResetColours - 1, &put,
                nullptr);
  }
}

// Ctrl-C, Ctrl-Break and the console's closing: the terminal is put back,
// then the next handler (the default one ends the program) has the event.
BOOL WINAPI restoreOnEvent(DWORD) {
  restore();
  return FALSE;
}

}  // namespace

bool isTerminal(int fd) {
  DWORD mode = 0;
  HANDLE handle = handleOf(fd);
  return handle != INVALID_HANDLE_VALUE && handle != nullptr && ::GetConsoleMode(handle, &mode);
}

Size windowSize(int fd) {
  Size size;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (::GetConsoleScreenBufferInfo(handleOf(fd), &info)) {
    int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    int columns = info.srWindow.Right - info.srWindow.Left + 1;
    if (rows > 0) size.rows = rows;
    if (columns > 0) size.columns = columns;
  }
  return size;
}

void startTerminal(bool colour) {
  gColour = colour ? 1 : 0;
  ::SetConsoleCtrlHandler(restoreOnEvent, TRUE);
}

int openKeyboard() {
  if (isTerminal(0)) return 0;
  gConsoleInput =
      ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
  if (gConsoleInput == INVALID_HANDLE_VALUE) return -1;
  if (!isTerminal(kConsoleKeyboard)) {
    closeKeyboard(kConsoleKeyboard);
    return -1;
  }
  return kConsoleKeyboard;
}

void closeKeyboard(int keyboard) {
  if (keyboard != kConsoleKeyboard || gConsoleInput == INVALID_HANDLE_VALUE) return;
  ::CloseHandle(gConsoleInput);
  gConsoleInput = INVALID_HANDLE_VALUE;
}

void writeOut(std::string_view bytes) {
  HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  while (!bytes.empty()) {
    DWORD put = 0;
    DWORD want = static_cast<DWORD>(bytes.size() < (1u << 30) ? bytes.size() : (1u << 30));
    if (!::WriteFile(output, bytes.data(), want, &put, nullptr) || put == 0) {
      fail(host::failureReason("standard output"));
    }
    bytes.remove_prefix(put);
  }
}

int awaitKey(int keyboard, std::string_view prompt) {
  HANDLE input = handleOf(keyboard);
  DWORD mode = 0;
  if (!::GetConsoleMode(input, &mode)) return -1;
  gKeyboard = input;
  gSavedMode = mode;
  gModeChanged = 1;
  // One key at a time, not echoed; Ctrl-C still ends the program.
  if (!::SetConsoleMode(input, (mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT)) |
                                   ENABLE_PROCESSED_INPUT)) {
    gModeChanged = 0;
    return -1;
  }
  writeOut(prompt);
  int key = -1;
  while (key < 0) {
    INPUT_RECORD record;
    DWORD got = 0;
    if (!::ReadConsoleInputW(input, &record, 1, &got) || got == 0) break;
    if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
    const KEY_EVENT_RECORD& event = record.Event.KeyEvent;
    wchar_t c = event.uChar.UnicodeChar;
    if (c != 0) {
      // The first byte of the key's UTF-8, as a terminal sends it.
      key = c < 0x80 ? static_cast<int>(c) : (c < 0x800 ? 0xC0 | (c >> 6) : 0xE0 | (c >> 12));
      continue;
    }
    WORD v = event.wVirtualKeyCode;
    bool modifier = v == VK_SHIFT || v == VK_CONTROL || v == VK_MENU || v == VK_CAPITAL ||
                    v == VK_LWIN || v == VK_RWIN || v == VK_NUMLOCK || v == VK_SCROLL;
    // A key without a character (an arrow, a function key) sends an escape
    // sequence on a terminal: its first byte.
    if (!modifier) key = 0x1B;
  }
  ::FlushConsoleInputBuffer(input);
  ::SetConsoleMode(input, gSavedMode);
  gModeChanged = 0;
  return key;
}

void finishTerminal(bool coloursAreReset) {
  if (coloursAreReset) gColour = 0;
  restore();
  ::SetConsoleCtrlHandler(restoreOnEvent, FALSE);
}

}  // namespace quorvale::terminal
