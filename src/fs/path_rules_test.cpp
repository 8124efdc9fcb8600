/*
 * Checks the path rules with tables of literal cases, each run through the functions under test in
 * a loop. Both styles are passed explicitly, so the same POSIX and Windows rows run on every host.
 * The path tests cover roots, separators, splitting and joining; the last two cover text
 * conversion, first well-formed text in both directions, then malformed input and its replacement
 * characters.
 */
#include "fs/path_rules.h"

#include <gtest/gtest.h>

namespace quorvale {
namespace {

constexpr PathStyle kPosix = PathStyle::kPosix;
constexpr PathStyle kWindows = PathStyle::kWindows;

TEST(PathRules, RootsAndWhatIsAbsolute) {
  struct Case {
    const char* path;
    PathStyle style;
    // The expected root in bytes, counted after C++ escapes are resolved: "C:\\" is three bytes.
    std::size_t root;
    bool absolute;
  };
  // The UNC rows add up by parts: "\\server\share\" is 2 + 7 + 6 = 15, the form without a last
  // separator is 14, and "\\?\UNC\server\share\" is 8 + 7 + 6 = 21.
  const Case cases[] = {
      {"/srv/tribbs", kPosix, 1, true},
      {"srv/tribbs", kPosix, 0, false},
      {"C:\\TRIBBS", kPosix, 0, false},  // a drive letter means nothing to POSIX
      {"\\TRIBBS", kPosix, 0, false},
      {"", kPosix, 0, false},
      {"C:\\TRIBBS", kWindows, 3, true},
      {"c:/tribbs", kWindows, 3, true},
      {"C:\\", kWindows, 3, true},
      {"C:TRIBBS", kWindows, 2, false},  // relative to drive C's current directory
      {"C:", kWindows, 2, false},
      {"\\TRIBBS", kWindows, 1, false},  // the current drive's root
      {"/tribbs", kWindows, 1, false},
      {"TRIBBS\\MWORK", kWindows, 0, false},
      {"\\\\server\\share\\TRIBBS", kWindows, 15, true},
      {"//server/share", kWindows, 14, true},
      {"\\\\?\\C:\\TRIBBS", kWindows, 7, true},
      {"\\\\?\\UNC\\server\\share\\x", kWindows, 21, true},
      {"1:\\x", kWindows, 0, false},
      {"", kWindows, 0, false},
  };
  for (const Case& c : cases) {
    // Names the row in a failure message, since all rows share the same two checks.
    SCOPED_TRACE(c.path);
    EXPECT_EQ(pathRootLength(c.path, c.style), c.root);
    EXPECT_EQ(isAbsolutePath(c.path, c.style), c.absolute);
  }
}

TEST(PathRules, SeparatorsAndDriveLetters) {
  EXPECT_TRUE(isPathSeparator('/', kPosix));
  EXPECT_FALSE(isPathSeparator('\\', kPosix));
  EXPECT_TRUE(isPathSeparator('/', kWindows));
  EXPECT_TRUE(isPathSeparator('\\', kWindows));
  EXPECT_FALSE(isPathSeparator(':', kWindows));
  EXPECT_EQ(preferredSeparator(kPosix), '/');
  EXPECT_EQ(preferredSeparator(kWindows), '\\');
  EXPECT_EQ(leadingDriveLetter("c:\\tribbs"), 'C');
  EXPECT_EQ(leadingDriveLetter("Z:"), 'Z');
  EXPECT_EQ(leadingDriveLetter("Z"), 0);
  // Only the first two bytes count, so a drive after the "\\?\" prefix is not reported;
  // pathRootLength looks past the prefix itself.
  EXPECT_EQ(leadingDriveLetter("\\\\?\\C:\\x"), 0);
  EXPECT_EQ(leadingDriveLetter("::"), 0);
}

TEST(PathRules, ParentAndLastComponent) {
  struct Case {
    const char* path;
    PathStyle style;
    const char* parent;
    const char* last;
  };
  // Rows that consist of a root alone expect the root as parent and an empty last component.
  // "C:TRIBBS" expects "C:" without a separator, because "C:\" would name another directory.
  const Case cases[] = {
      {"a/b/c.txt", kPosix, "a/b", "c.txt"},
      {"/c.txt", kPosix, "/", "c.txt"},
      {"c.txt", kPosix, ".", "c.txt"},
      {"a//b/", kPosix, "a", "b"},
      {"/", kPosix, "/", ""},
      {"a\\b", kPosix, ".", "a\\b"},  // a backslash is part of a POSIX name
      {"C:\\TRIBBS\\CALLERS.LOG", kWindows, "C:\\TRIBBS", "CALLERS.LOG"},
      {"C:\\TRIBBS", kWindows, "C:\\", "TRIBBS"},
      {"C:/TRIBBS/MWORK\\X", kWindows, "C:/TRIBBS/MWORK", "X"},
      {"C:TRIBBS", kWindows, "C:", "TRIBBS"},
      {"C:\\", kWindows, "C:\\", ""},
      {"\\\\server\\share\\x.txt", kWindows, "\\\\server\\share\\", "x.txt"},
      {"MWORK\\X", kWindows, "MWORK", "X"},
      {"X", kWindows, ".", "X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(parentPath(c.path, c.style), c.parent);
    EXPECT_EQ(lastComponent(c.path, c.style), c.last);
  }
}

TEST(PathRules, Join) {
  struct Case {
    const char* directory;
    const char* name;
    PathStyle style;
    const char* joined;
  };
  // The directory's own separators stay as written, so "C:/TRIBBS/" keeps its slashes; the
  // preferred separator appears only where one is added.
  const Case cases[] = {
      {"/srv/tribbs", "QUORVALE.CFG", kPosix, "/srv/tribbs/QUORVALE.CFG"},
      {"/", "x", kPosix, "/x"},
      {"dir/", "x", kPosix, "dir/x"},
      {".", "x", kPosix, "x"},
      {"", "x", kWindows, "x"},
      {"C:\\TRIBBS", "QUORVALE.CFG", kWindows, "C:\\TRIBBS\\QUORVALE.CFG"},
      {"C:/TRIBBS/", "x", kWindows, "C:/TRIBBS/x"},
      {"C:\\", "x", kWindows, "C:\\x"},
      {"C:", "x", kWindows, "C:x"},
      {"\\\\server\\share", "x", kWindows, "\\\\server\\share\\x"},
  };
  for (const Case& c : cases) {
    // The first operand must be a std::string, as two character pointers can't be added.
    SCOPED_TRACE(std::string(c.directory) + " + " + c.name);
    EXPECT_EQ(joinPath(c.directory, c.name, c.style), c.joined);
  }
}

TEST(PathRules, Utf16AtTheEdge) {
  struct Case {
    const char* utf8;
    std::u16string utf16;
  };
  const Case cases[] = {
      {"C:\\TRIBBS", u"C:\\TRIBBS"},       {"", u""}, {"caf\xC3\xA9", u"caf\u00E9"},
      {"\xE2\x96\x91", u"\u2591"},          // a CP437 shade, as it is written in UTF-8
      {"\xF0\x9F\x98\x80", u"\U0001F600"},  // outside the basic plane: a surrogate pair
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    // Starts as the opposite of what is expected, so the check below passes only if the converter
    // sets it.
    bool valid = false;
    EXPECT_EQ(utf16FromUtf8(c.utf8, &valid), c.utf16);
    EXPECT_TRUE(valid);
    // The way back must give the same bytes, which holds only for well-formed input; the malformed
    // rows of the next test go one way.
    EXPECT_EQ(utf8FromUtf16(c.utf16), c.utf8);
  }
}

TEST(PathRules, MalformedTextBecomesReplacementCharacters) {
  struct Case {
    const char* utf8;
    std::u16string utf16;
  };
  // A rejected sequence gives one U+FFFD for each of its bytes, as the converter moves on by a
  // single byte: after 0xED fails, 0xA0 and 0x80 fail as stray continuation bytes, three in all.
  const Case cases[] = {
      {"a\xB0z", u"a\uFFFDz"},                  // a CP437 byte, not UTF-8
      {"\xC3", u"\uFFFD"},                      // cut short
      {"\xC0\xAF", u"\uFFFD\uFFFD"},            // overlong '/': must not become a separator
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // a surrogate written in UTF-8
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    bool valid = true;
    EXPECT_EQ(utf16FromUtf8(c.utf8, &valid), c.utf16);
    EXPECT_FALSE(valid);
  }
  // A high surrogate with no low one after it becomes the three bytes of U+FFFD, and the "x"
  // behind it must survive.
  EXPECT_EQ(utf8FromUtf16(std::u16string(1, u'\xD800') + u"x"), "\xEF\xBF\xBDx");
  // A low surrogate with none before it is unpaired too, here at the very end of the text.
  EXPECT_EQ(utf8FromUtf16(std::u16string(1, u'\xDC00')), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace quorvale
