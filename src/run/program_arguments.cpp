/*
 * Builds an argv-style array that borrows the strings' own buffers: three texts give four
 * pointers.
 */
#include "run/program_arguments.h"

namespace quorvale {

std::vector<char*> argumentPointers(std::vector<std::string>& arguments) {
  std::vector<char*> pointers;
  pointers.reserve(arguments.size() + 1);
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace quorvale
