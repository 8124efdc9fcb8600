// Giving back the memory the program has freed, so that what it does next
// reuses the system's pages instead of adding to the process's peak. The
// POSIX build asks glibc to trim its heaps (freed_memory_posix.cpp); the
// Windows build has nothing to ask (freed_memory_win32.cpp).
#pragma once

namespace quorvale {

// Returns the freed memory of every heap of the C library to the system,
// where the library can.
void returnFreedMemory();

}  // namespace quorvale
