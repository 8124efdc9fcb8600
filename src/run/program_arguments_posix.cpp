/*
 * Copies the first argc entries, leaving out argv's closing null.
 */
#include "run/program_arguments.h"

namespace quorvale {

std::vector<std::string> programArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

}  // namespace quorvale
