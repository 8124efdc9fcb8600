// Host paths for the DOS-style names that the program and its
// configuration use.
//
// Every backslash (and slash) is a separator. Each component is matched
// against the existing directory entries ignoring the case of the letters
// a-z: an exact-case entry wins, else the first matching entry in byte
// order; a component with no match is used as written, so a new file gets
// the spelling the program gives it. A path that begins with a drive letter
// ("C:\TRIBBS") is looked up in the drive map (see setDriveMap); on Windows
// a drive that is not mapped is that drive itself. Host paths are joined
// with the host's separator ('\\' on Windows).
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "fs/stage.h"

namespace quorvale {

// Drive letter (upper case) -> host directory, as DOSBox's "mount" in reverse.
using DriveMap = std::map<char, std::string>;

// Sets the drive map used by hostPath() for the rest of the run.
void setDriveMap(DriveMap map);

// Parses a "--drive" value of the form "C:=/srv/dos/c"; false when malformed.
bool parseDriveMapping(std::string_view text, char& drive, std::string& directory);

// Resolves a DOS-style path text to a host path, the directory entries as
// `stage` shows them (a file it has staged exists, one it has deleted does
// not). A path with an unmapped drive letter stops the run (except on
// Windows) with a message that says how to map it; so does one whose ".." would leave the
// directory a drive is mapped to.
std::string hostPath(const Stage& stage, std::string_view dosPath);

// Joins a DOS-style directory text and a relative name with one backslash
// ("C:\TRIBBS" + "Mwork\Callers.log").
std::string dosJoin(std::string_view directory, std::string_view name);

}  // namespace quorvale
