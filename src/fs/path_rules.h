// The rules of host paths on the two kinds of system the program runs on.
//
// On POSIX systems '/' alone separates components and a path is absolute
// when it begins with '/'. On Windows both '\' and '/' separate; a path is
// absolute when it is fully qualified: a drive letter, a colon and a
// separator ("C:\TRIBBS", "c:/tribbs"), or a UNC path ("\\server\share\x",
// also "\\?\C:\x"); "C:TRIBBS" (relative to drive C's current directory) and
// "\TRIBBS" (the current drive's root) are not. Paths are UTF-8 inside the
// program and UTF-16 only where a Windows call takes them.
//
// Each function takes the style explicitly, so that both rule sets are
// tested on any machine; kHostPathStyle is the style of the build.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvale {

enum class PathStyle { kPosix, kWindows };

#ifdef _WIN32
inline constexpr PathStyle kHostPathStyle = PathStyle::kWindows;
#else
inline constexpr PathStyle kHostPathStyle = PathStyle::kPosix;
#endif

// Whether `c` separates two components of a path of `style`.
constexpr bool isPathSeparator(char c, PathStyle style) {
  return c == '/' || (style == PathStyle::kWindows && c == '\\');
}

// The separator that `style` writes between a directory and a name.
constexpr char preferredSeparator(PathStyle style) {
  return style == PathStyle::kWindows ? '\\' : '/';
}

// The drive letter (upper case) that `text` begins with ("C:..."), else 0.
char leadingDriveLetter(std::string_view text);

// How many leading bytes of `path` are its root: "/" on POSIX; on Windows
// "C:\", "C:" (drive-relative), "\" (current drive's root),
// "\\server\share\" or "\\?\C:\"; 0 for a relative path.
std::size_t pathRootLength(std::string_view path, PathStyle style);

// Whether `path` names the same file whatever the current directory (and,
// on Windows, the current drive) is.
bool isAbsolutePath(std::string_view path, PathStyle style);

// The directory part of `path`: "." for a bare name, the root for a name
// just under it ("/", "C:\"), else everything before the last separator.
std::string parentPath(std::string_view path, PathStyle style);

// The last component of `path` (after its last separator and its root).
std::string_view lastComponent(std::string_view path, PathStyle style);

// `directory` and `name` joined by one separator of `style` (none is added
// after a root such as "/" or "C:\" or one already there; a directory of
// "." or "" gives `name` alone; "C:" + "x" is "C:x").
std::string joinPath(std::string_view directory, std::string_view name, PathStyle style);

// UTF-8 to UTF-16; a byte that is no part of a well-formed sequence becomes
// U+FFFD and makes `valid` (when given) false.
std::u16string utf16FromUtf8(std::string_view text, bool* valid = nullptr);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf8FromUtf16(std::u16string_view text);

}  // namespace quorvale
