/*
 * Splits and joins paths by their text alone and converts them between UTF-8 and UTF-16; nothing
 * here asks the file system. pathRootLength measures the prefix that may not be cut, and
 * parentPath and lastComponent strip separators and names from the end only down to it. The two
 * converters go through one code point at a time, which the append helpers encode, and put U+FFFD
 * in place of malformed input instead of failing.
 */
#include "fs/path_rules.h"

namespace quorvale {

namespace {

bool isLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The length of "\\server\share\" from `at`, the server's first byte: the
// server and the share, each with the separator that ends it.
std::size_t serverShareEnd(std::string_view path, std::size_t at) {
  // A path that ends early just stops the count: in "//server/share" the server ends at 9 with its
  // separator, the share at 14 without one.
  for (int part = 0; part < 2; ++part) {
    while (at < path.size() && !isPathSeparator(path[at], PathStyle::kWindows)) ++at;
    if (at < path.size()) ++at;
  }
  return at;
}

// The root of a path that begins with two separators: "\\server\share\",
// or "\\?\" (or "\\.\") and the drive or "UNC\server\share\" after it.
std::size_t uncRootLength(std::string_view path) {
  if (path.size() < 4 || (path[2] != '?' && path[2] != '.') ||
      !isPathSeparator(path[3], PathStyle::kWindows)) {
    return serverShareEnd(path, 2);
  }
  std::string_view rest = path.substr(4);
  if (leadingDriveLetter(rest) != 0) {
    // "\\?\C:\" gives 4 + 3 = 7, and "\\?\C:" without the last separator gives 6.
    return 4 + (rest.size() >= 3 && isPathSeparator(rest[2], PathStyle::kWindows) ? 3 : 2);
  }
  if (rest.size() >= 4 && (rest.substr(0, 3) == "UNC" || rest.substr(0, 3) == "unc") &&
      isPathSeparator(rest[3], PathStyle::kWindows)) {
    // The server starts at 8, after the four bytes of "\\?\" and the four of "UNC\".
    return serverShareEnd(path, 8);
  }
  return 4;
}

void appendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    // The lead byte's high bits tell the length and each later byte carries six bits: 0xE9 gives
    // 0xC3 0xA9.
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

void appendUtf16(std::u16string& out, char32_t code) {
  if (code < 0x10000) {
    out.push_back(static_cast<char16_t>(code));
  } else {
    // Twenty bits remain, ten for each surrogate: 0x1F600 leaves 0xF600, which gives 0xD83D and
    // 0xDE00.
    code -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 | (code >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 | (code & 0x3FF)));
  }
}

}  // namespace

char leadingDriveLetter(std::string_view text) {
  if (text.size() < 2 || text[1] != ':' || !isLetter(text[0])) return 0;
  return text[0] >= 'a' ? static_cast<char>(text[0] - 'a' + 'A') : text[0];
}

std::size_t pathRootLength(std::string_view path, PathStyle style) {
  if (path.empty()) return 0;
  if (style == PathStyle::kPosix) return path[0] == '/' ? 1 : 0;
  if (leadingDriveLetter(path) != 0) {
    return path.size() >= 3 && isPathSeparator(path[2], style) ? 3 : 2;
  }
  if (path.size() >= 2 && isPathSeparator(path[0], style) && isPathSeparator(path[1], style)) {
    return uncRootLength(path);
  }
  return isPathSeparator(path[0], style) ? 1 : 0;
}

bool isAbsolutePath(std::string_view path, PathStyle style) {
  if (style == PathStyle::kPosix) return !path.empty() && path[0] == '/';
  std::size_t root = pathRootLength(path, style);
  // A drive's root is 3 only with the separator; "C:" and "C:x" have 2 and depend on the drive's
  // current directory.
  if (leadingDriveLetter(path) != 0) return root == 3;
  return root >= 2;  // "\\server\share" or "\\?\..."
}

std::string parentPath(std::string_view path, PathStyle style) {
  std::size_t root = pathRootLength(path, style);
  // Three passes drop trailing separators, the last name, then the separators before it: "a//b/"
  // shrinks from 5 to 4, to 3, to 1 and leaves "a". None goes below the root, so "C:\" stays
  // whole.
  std::size_t end = path.size();
  while (end > root && isPathSeparator(path[end - 1], style)) --end;
  while (end > root && !isPathSeparator(path[end - 1], style)) --end;
  if (end <= root) return root == 0 ? std::string(".") : std::string(path.substr(0, root));
  while (end > root && isPathSeparator(path[end - 1], style)) --end;
  return std::string(path.substr(0, end));
}

std::string_view lastComponent(std::string_view path, PathStyle style) {
  std::size_t root = pathRootLength(path, style);
  std::size_t end = path.size();
  while (end > root && isPathSeparator(path[end - 1], style)) --end;
  // When only the root is left, start equals end and the result is empty. The view points into the
  // caller's text and lives no longer than it.
  std::size_t start = end;
  while (start > root && !isPathSeparator(path[start - 1], style)) --start;
  return path.substr(start, end - start);
}

std::string joinPath(std::string_view directory, std::string_view name, PathStyle style) {
  if (directory.empty() || directory == ".") return std::string(name);
  std::string out(directory);
  // After a separator, and after "C:" (drive C's current directory), none is added.
  bool ended = isPathSeparator(out.back(), style) ||
               (style == PathStyle::kWindows && out.size() == 2 && leadingDriveLetter(out) != 0);
  if (!ended) out.push_back(preferredSeparator(style));
  out += name;
  return out;
}

std::u16string utf16FromUtf8(std::string_view text, bool* valid) {
  std::u16string out;
  // Enough for any input: a sequence of one to three bytes gives one unit, and one of four bytes
  // gives two.
  out.reserve(text.size());
  if (valid != nullptr) *valid = true;
  std::size_t at = 0;
  while (at < text.size()) {
    unsigned char lead = static_cast<unsigned char>(text[at]);
    // The count of bytes that must follow the lead byte; -1 marks a byte that can't start a
    // sequence, such as a stray continuation byte.
    int extra = lead < 0x80           ? 0
                : (lead >> 5) == 0x6  ? 1
                : (lead >> 4) == 0xE  ? 2
                : (lead >> 3) == 0x1E ? 3
                                      : -1;
    char32_t code = extra == 0   ? lead
                    : extra == 1 ? lead & 0x1F
                    : extra == 2 ? lead & 0x0F
                                 : lead & 0x07;
    // Checked before the loop reads ahead, so a sequence cut off by the end of the text is
    // rejected without reading past it.
    bool good = extra >= 0 && at + static_cast<std::size_t>(extra) < text.size();
    for (int n = 1; good && n <= extra; ++n) {
      unsigned char next = static_cast<unsigned char>(text[at + n]);
      if ((next & 0xC0) != 0x80) good = false;
      code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    static const char32_t kLeast[4] = {0, 0x80, 0x800, 0x10000};
    // `good` comes first because it rules out an `extra` of -1, which must not index kLeast.
    if (good && (code < kLeast[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))) {
      good = false;
    }
    if (!good) {
      if (valid != nullptr) *valid = false;
      out.push_back(u'\uFFFD');
      // Only one byte is skipped, so the bytes after it are tried again as the start of a
      // sequence: 0xC3 followed by "x" gives U+FFFD and keeps the "x".
      ++at;
      continue;
    }
    appendUtf16(out, code);
    at += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

std::string utf8FromUtf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    char32_t code = text[at];
    if (code >= 0xD800 && code <= 0xDBFF && at + 1 < text.size() && text[at + 1] >= 0xDC00 &&
        text[at + 1] <= 0xDFFF) {
      // 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step of `at` passes the
      // second half, which would otherwise be read as unpaired.
      code = 0x10000 + ((code - 0xD800) << 10) + (text[at + 1] - 0xDC00);
      ++at;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      code = 0xFFFD;
    }
    appendUtf8(out, code);
  }
  return out;
}

}  // namespace quorvale
