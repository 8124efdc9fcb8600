// Libraries loaded while the program runs (dlopen on POSIX systems,
// LoadLibrary on Windows), for what only some runs need.
#pragma once

#include <string>

namespace quorvale::host {

// The file name under which the system finds version `version` of the
// library `name`: "libNAME.so.VERSION" on POSIX, "libNAME-VERSION.dll" (as
// MinGW builds name them) on Windows.
std::string libraryFileName(const std::string& name, int version);

// Loads the library of that file name, or gives nullptr and the reason in
// `error`.
void* loadLibrary(const std::string& fileName, std::string& error);

// The address of `symbol` in a loaded library, or nullptr.
void* librarySymbol(void* library, const char* symbol);

}  // namespace quorvale::host
