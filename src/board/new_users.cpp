/*
 * Lays out and reads back a list of names, one to a line. Writing goes into a caller's buffer,
 * sized beforehand with newUserLineMost; reading calls readNewUserName once per line until the
 * reader is at its end. The two functions that read to the end take a missing file as an empty
 * list, while openNewUsers does not.
 */
#include "board/new_users.h"

#include <algorithm>

#include "fs/paths.h"

namespace quorvale {

namespace {

std::optional<TextReader> openNewUsersIfPresent(Stage& stage) {
  std::string path = hostPath(stage, kNewUsersFile);
  return TextReader::openIfPresent(stage, path, path, TextSource::kOwnFile);
}

}  // namespace

// A longer name is written whole: 40 characters need 40, "JOHN DOE" still needs 31.
std::size_t newUserLineMost(std::string_view name) {
  return std::max(name.size(), kNameFieldWidth);
}

char* putNewUserLine(char* p, std::string_view name) {
  return putUserName(p, name);
}

std::string readNewUserName(TextReader& names) {
  std::string name = names.readField(kNewUserNameLength);
  names.skipLine();
  return name;
}

TextReader openNewUsers(Stage& stage) {
  std::string path = hostPath(stage, kNewUsersFile);
  return TextReader::openOrFail(stage, path, path, TextSource::kOwnFile);
}

std::vector<std::string> readNewUsersIfAny(Stage& stage) {
  std::vector<std::string> names;
  if (std::optional<TextReader> reader = openNewUsersIfPresent(stage)) {
    while (!reader->atEnd()) names.push_back(readNewUserName(*reader));
  }
  return names;
}

void checkNewUsersFile(Stage& stage) {
  std::optional<TextReader> names = openNewUsersIfPresent(stage);
  // Runs of plain lines are passed whole; only reaching the end matters.
  while (names && !names->atEnd()) {
    // skipLine takes the line readDosLines gives nothing for, so the loop moves on.
    if (names->readDosLines().empty()) names->skipLine();
  }
}

}  // namespace quorvale
