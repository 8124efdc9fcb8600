/*
 * Names, loads and searches shared libraries through the dlopen family of calls.
 */
#include <dlfcn.h>

#include "fs/host_library.h"

namespace quorvale::host {

std::string libraryFileName(const std::string& name, int version) {
  return "lib" + name + ".so." + std::to_string(version);
}

void* loadLibrary(const std::string& fileName, std::string& error) {
  // RTLD_NOW makes a library with unresolved symbols fail here, not at a later call; RTLD_LOCAL
  // keeps its symbols from libraries loaded afterwards.
  void* library = ::dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) error = ::dlerror();
  return library;
}

void* librarySymbol(void* library, const char* symbol) {
  return ::dlsym(library, symbol);
}

}  // namespace quorvale::host
