/*
 * Copies a byte range of the caller log into a work file, line by line, and turns the bulletin
 * menu into a list of names.
 */
#include "board/tribbs_files.h"

#include "common/text.h"
#include "fs/files.h"

namespace quorvale {

namespace {

constexpr std::size_t kMenuNameWidth = 41;
constexpr std::size_t kMenuFillerLength = 25;  // a line of 25 blanks takes no number

bool isMenuFiller(const std::string& line) {
  return line.size() == kMenuFillerLength && line.find_first_not_of(' ') == std::string::npos;
}

}  // namespace

// A line that starts before `end` is copied whole, even if it runs past it.
void writeLastCall(Stage& stage, const std::string& hostPath, TextReader& log, std::uint64_t begin,
                   std::uint64_t end) {
  OutputFile file = OutputFile::replace(stage, hostPath, FileKind::kWork);
  log.seek(begin);
  while (log.offset() < end && !log.atEnd()) file.writeLine(log.readLineView());
  file.commit();
}

std::vector<std::string> readBulletinMenu(TextReader& menu) {
  std::vector<std::string> names;
  menu.skipLine();
  std::string line;
  while (!menu.atEnd() && names.size() < kMenuBulletins) {
    menu.readLine(line);
    if (isMenuFiller(line)) continue;
    std::string_view counted = leading(line, kMenuNameWidth);
    // Without a comma, find gives npos and all 41 characters stay; an empty line adds an empty
    // name and so still takes a number.
    names.emplace_back(counted.substr(0, counted.find(',')));
  }
  return names;
}

}  // namespace quorvale
