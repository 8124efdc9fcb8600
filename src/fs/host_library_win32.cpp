/*
 * Names a versioned DLL, loads it by its UTF-8 name through the wide-character call, and finds
 * symbols in the handle that the load gave.
 */
#include <windows.h>

#include "fs/host_file.h"
#include "fs/host_library.h"
#include "fs/path_rules.h"

namespace quorvale::host {

std::string libraryFileName(const std::string& name, int version) {
  return "lib" + name + "-" + std::to_string(version) + ".dll";
}

void* loadLibrary(const std::string& fileName, std::string& error) {
  std::u16string wide = utf16FromUtf8(fileName);
  // wchar_t has 16 bits on Windows, so the UTF-16 units pass unchanged.
  HMODULE library = ::LoadLibraryW(reinterpret_cast<const wchar_t*>(wide.c_str()));
  if (library == nullptr) error = lastErrorText();
  return reinterpret_cast<void*>(library);
}

void* librarySymbol(void* library, const char* symbol) {
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), symbol));
}

}  // namespace quorvale::host
