/*
 * Splits the process's own command line into UTF-16 texts and converts each to UTF-8.
 */
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "fs/path_rules.h"
#include "run/program_arguments.h"

namespace quorvale {

std::vector<std::string> programArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  // argc and argv serve only when the split fails; their texts then stay unconverted.
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  for (int n = 0; n < count; ++n) {
    arguments.push_back(utf8FromUtf16(reinterpret_cast<const char16_t*>(wide[n])));
  }
  ::LocalFree(wide);
  return arguments;
}

}  // namespace quorvale
