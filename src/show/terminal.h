// The terminal under --show: its size, one key read at a more-prompt, and
// the terminal put back as it was on every way out.
//
// While a key is awaited the keyboard is in non-canonical, no-echo mode
// (signals such as Ctrl-C still work); the mode found before is put back
// after the key, by finishTerminal() and by the handlers of SIGINT, SIGTERM
// and SIGHUP that startTerminal() installs, which also reset the colours
// when colour was written and then end the program by the same signal.
// This is the only part of --show that touches the operating system:
// terminal_posix.cpp (termios) and terminal_win32.cpp (the console's input
// and screen buffer; Ctrl-C and the console's closing put it back through
// a console handler). File numbers 0, 1 and 2 are the standard streams on
// both.
#pragma once

#include <string_view>

namespace quorvale::terminal {

// Standard output's file number.
constexpr int kStandardOutput = 1;

struct Size {
  int rows = 25;
  int columns = 80;
};

bool isTerminal(int fd);

// The window size of the terminal on `fd` (TIOCGWINSZ); 25 by 80 where it
// is not known.
Size windowSize(int fd);

// Installs the signal handlers; `colour`: colour sequences will be written
// to standard output, so every way out resets the colours.
void startTerminal(bool colour);

// The keyboard: standard input when it is a terminal, else /dev/tty (the
// console's input, CONIN$, on Windows); -1 when there is none.
int openKeyboard();

// Closes a keyboard that openKeyboard() opened (not standard input).
void closeKeyboard(int keyboard);

// Writes `prompt` once the keyboard is in the prompt's mode, waits for one
// key on `keyboard` and returns its first byte, dropping the rest of the
// key's bytes (an arrow key sends several); -1 at the end of input or on an
// error.
int awaitKey(int keyboard, std::string_view prompt);

// Writes all bytes to standard output; a failure stops the program.
void writeOut(std::string_view bytes);

// Puts the terminal back and removes the signal handlers; the colours are
// reset too unless `coloursAreReset` (the output ended with a reset).
void finishTerminal(bool coloursAreReset);

}  // namespace quorvale::terminal
