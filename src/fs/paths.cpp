#include "fs/paths.h"

#include <cctype>
#include <optional>
#include <utility>
#include <vector>

#include "common/failure.h"
#include "fs/host_file.h"
#include "fs/path_rules.h"

namespace quorvale {

namespace {

DriveMap& driveMap() {
  static DriveMap map;
  return map;
}

char lowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  }
  return true;
}

// Whether a directory entry exists as the run sees it: a file the run has
// staged does, one it has deleted does not (stage.h).
bool exists(const Stage& stage, const std::string& path) {
  switch (stage.state(path)) {
    case StagedState::kStaged:
      return true;
    case StagedState::kDeleted:
      return false;
    case StagedState::kUntouched:
      break;
  }
  return host::entryExists(path);
}

// The separator that host paths are joined with.
constexpr char kSeparator = preferredSeparator(kHostPathStyle);

// The entry of `directory` that matches `component` by the rule above, or
// the component as written. A staged file counts under its own name.
std::string matchComponent(const Stage& stage, const std::string& directory,
                           const std::string& component) {
  std::string exact = directory.empty() ? component : directory + kSeparator + component;
  if (component == "." || component == "..") return component;
  if (kHostPathStyle == PathStyle::kWindows && stage.state(exact) == StagedState::kUntouched) {
    // Windows finds the entry whatever the case: its stored spelling wins.
    if (std::optional<std::string> stored = host::storedName(exact)) return *stored;
  } else if (exists(stage, exact)) {
    return component;
  }
  std::optional<std::vector<std::string>> entries =
      host::listDirectory(directory.empty() ? "." : directory);
  if (!entries) return component;
  std::string best;
  bool found = false;
  const std::string_view staged = kStagedSuffix;
  for (const std::string& entry : *entries) {
    std::string_view name(entry);
    if (name.ends_with(staged)) name.remove_suffix(staged.size());
    if (!equalIgnoringCase(name, component) || (found && name >= best)) continue;
    std::string candidate(name);
    if (exists(stage, directory.empty() ? candidate : directory + kSeparator + candidate)) {
      best = std::move(candidate);
      found = true;
    }
  }
  return found ? best : component;
}

}  // namespace

void setDriveMap(DriveMap map) {
  driveMap() = std::move(map);
}

bool parseDriveMapping(std::string_view text, char& drive, std::string& directory) {
  if (text.size() < 4 || text[1] != ':' || text[2] != '=') return false;
  char letter = text[0];
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') return false;
  drive = letter;
  directory = std::string(text.substr(3));
  return true;
}

std::string dosJoin(std::string_view directory, std::string_view name) {
  std::string out(directory);
  out += '\\';
  out += name;
  return out;
}

std::string hostPath(const Stage& stage, std::string_view dosPath) {
  std::string text(dosPath);
  std::string root;  // "" for relative paths, else the host directory to start from
  bool absolute = false;
  bool confined = false;  // a drive mapped to a directory: ".." stays inside it
  if (text.size() >= 2 && text[1] == ':' &&
      ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'))) {
    char drive = text[0] >= 'a' ? static_cast<char>(text[0] - 'a' + 'A') : text[0];
    auto mapped = driveMap().find(drive);
    if (mapped != driveMap().end()) {
      root = mapped->second.empty() ? std::string(1, kSeparator) : mapped->second;
      confined = root.size() != 1 || !isPathSeparator(root[0], kHostPathStyle);
    } else if (kHostPathStyle == PathStyle::kWindows) {
      // On Windows the drive is there itself: "C:\".
      root = std::string(1, drive) + ':' + kSeparator;
    } else {
      fail(std::string("path \"") + text + "\" names drive " + drive +
           ": which is not mapped; give it a host directory with --drive " + drive +
           ":=/path/to/dir");
    }
    absolute = true;
    text = text.substr(2);
  } else if (!text.empty() && (text[0] == '\\' || text[0] == '/')) {
    root.assign(1, kSeparator);
    absolute = true;
  }

  std::vector<std::string> components;
  std::string current;
  for (char c : text) {
    if (c == '\\' || c == '/') {
      if (!current.empty()) components.push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) components.push_back(std::move(current));

  // A drive's path stays inside the drive's directory, as DOS keeps it on
  // the drive: a ".." that would leave it stops the run.
  int depth = 0;
  for (const std::string& component : components) {
    if (component == "..") --depth;
    if (component != "." && component != "..") ++depth;
    if (depth < 0 && confined) {
      fail("path \"" + std::string(dosPath) + "\" leaves the directory of drive " +
           static_cast<char>(std::toupper(static_cast<unsigned char>(dosPath[0]))) + ": (" + root +
           ") by \"..\"");
    }
  }
  std::string path = absolute ? root : "";
  for (const std::string& component : components) {
    std::string matched = matchComponent(stage, path, component);
    if (path.empty()) {
      path = matched;
    } else if (isPathSeparator(path.back(), kHostPathStyle)) {
      path += matched;
    } else {
      path += kSeparator + matched;
    }
  }
  if (path.empty()) path = absolute ? root : ".";
  return path;
}

}  // namespace quorvale
