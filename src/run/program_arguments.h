// The program's arguments as UTF-8 texts, as the rest of the program takes
// every text: on POSIX systems argv as it is; on Windows the command line
// of the process in UTF-16, converted (argv there is in the ANSI code page,
// which cannot hold every file name).
#pragma once

#include <string>
#include <vector>

namespace quorvale {

// The arguments, the program's name first.
std::vector<std::string> programArguments(int argc, char** argv);

// Pointers to the texts of `arguments`, for a parser that takes argv; they
// stay valid while `arguments` is unchanged. The last one is nullptr.
std::vector<char*> argumentPointers(std::vector<std::string>& arguments);

}  // namespace quorvale
