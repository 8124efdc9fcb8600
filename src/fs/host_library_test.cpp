/*
 * Checks how library names are built, then loads a library that the system itself brings along, so
 * nothing has to be installed for the test.
 */
#include "fs/host_library.h"

#include <gtest/gtest.h>

namespace quorvale::host {
namespace {

TEST(HostLibrary, NamesLoadsAndFindsSymbols) {
#ifdef _WIN32
  EXPECT_EQ(libraryFileName("ansilove", 1), "libansilove-1.dll");
  const std::string present = "kernel32.dll";
  const char* symbol = "GetCurrentProcessId";
#else
  EXPECT_EQ(libraryFileName("ansilove", 1), "libansilove.so.1");
  const std::string present = "libc.so.6";
  const char* symbol = "getpid";
#endif
  std::string error;
  void* library = loadLibrary(present, error);
  ASSERT_NE(library, nullptr) << error;
  EXPECT_NE(librarySymbol(library, symbol), nullptr);
  EXPECT_EQ(librarySymbol(library, "quorvale_no_such_function"), nullptr);
  // The file name is built by libraryFileName, so both functions work together here. `error` was
  // not needed until now and must hold a reason afterwards.
  EXPECT_EQ(loadLibrary(libraryFileName("quorvale-none", 9), error), nullptr);
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace quorvale::host
