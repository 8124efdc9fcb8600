#include "board/tribbs_files.h"

#include "common/files.h"

namespace quorvale {

void writeLastCall(const std::string& hostPath, TextReader& log, std::uint64_t begin,
                   std::uint64_t end) {
  OutputFile file = OutputFile::replace(hostPath, FileKind::kWork);
  log.seek(begin);
  while (log.offset() < end && !log.atEnd()) file.writeLine(log.readLineView());
  file.commit();
}

}  // namespace quorvale
