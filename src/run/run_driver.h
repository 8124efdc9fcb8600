// The run driver: the program's one control flow, from the banner to the
// hand-over of the caller log.
#pragma once

#include <string>
#include <vector>

namespace quorvale {

// Runs the program with the DOS-style arguments (the GNU options already
// taken out) and returns the exit code. Failures are thrown as Failure.
int runQuorvale(const std::vector<std::string>& args);

}  // namespace quorvale
