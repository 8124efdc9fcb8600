// Standard output and the requests to end as the system gives them to the
// console (console.h): console_posix.cpp and console_win32.cpp.
#pragma once

#include <cstddef>

namespace quorvale::console {

// Makes standard output and standard error write their bytes as they are:
// nothing on POSIX; on Windows both leave text mode, so that a line break
// stays "\n". Called first thing by main.
void prepareStandardStreams();

// Whether standard output is a terminal. On Windows: a console, which is
// then set to take UTF-8 and ANSI colour sequences (virtual-terminal mode).
bool openTerminalOutput();

// Writes `size` bytes to standard output: all of them, unless it is closed
// (a closed console loses output, not the run). Only a system call on
// POSIX, so that a signal handler may call it.
void writeStandardOutput(const char* data, std::size_t size);

// Has `handler` called with the signal's number when the process is asked
// to end: SIGTERM and SIGHUP on POSIX; SIGTERM, and the closing of the
// console window, logging off and shutting down (as SIGTERM) on Windows.
void onRequestsToEnd(void (*handler)(int));

}  // namespace quorvale::console
