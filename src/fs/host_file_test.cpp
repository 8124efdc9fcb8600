/*
 * Runs the host file functions against real files, each test in a ScratchDirectory of its own. The
 * helpers readAll, contentOf and writeFile are built on the functions under test, so a fault in
 * openForReading, readAt, openForWriting or writeAt shows up in many tests at once. Expectations
 * hold for POSIX systems and Windows alike, except where a test asks for the path style or for
 * Wine. Checks of the last error come right after the call that failed, before another can replace
 * it.
 */
#include "fs/host_file.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <filesystem>
#include <string>

#include "fs/path_rules.h"
#include "fs/scratch_directory.h"

namespace quorvale::host {
namespace {

// Whether this Windows program runs under Wine, whose ntdll has a function
// of its own; never on a POSIX system.
bool runsUnderWine() {
#ifdef _WIN32
  HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
  return false;
#endif
}

std::string readAll(const File& file) {
  std::string out;
  char chunk[256];
  // readAt keeps no position for the caller, so the offset is counted here: 600 bytes arrive as
  // 256, 256 and 88. A failed read ends the loop like the end of the file, and the comparison in
  // the test then shows the short content.
  for (std::uint64_t offset = 0;;) {
    std::int64_t n = readAt(file, offset, chunk, sizeof chunk);
    if (n <= 0) break;
    out.append(chunk, static_cast<std::size_t>(n));
    offset += static_cast<std::uint64_t>(n);
  }
  return out;
}

std::string contentOf(const std::string& path) {
  File file = openForReading(path);
  // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that returns
  // a value.
  EXPECT_TRUE(file.isOpen()) << path << ": " << lastErrorText();
  return readAll(file);
}

void writeFile(const std::string& path, const std::string& bytes) {
  File file = openForWriting(path, Create::kEmpty);
  // A fatal failure leaves only this helper; the calling test goes on.
  ASSERT_TRUE(file.isOpen()) << path << ": " << lastErrorText();
  ASSERT_TRUE(writeAt(file, 0, bytes.data(), bytes.size())) << lastErrorText();
}

// The log handle has written 2 bytes when another writer adds "cd" behind them. Had it kept its
// own position, "ef" would land at offset 2 and give "abef".
TEST(HostFile, AppendsAtTheEndWhateverAnotherWriterAdded) {
  ScratchDirectory dir;
  std::string path = dir.path("CALLERS.LOG");
  EXPECT_FALSE(openForAppending(path, false).isOpen());
  EXPECT_TRUE(lastErrorWasMissing()) << lastErrorText();
  File log = openForAppending(path, true);
  ASSERT_TRUE(log.isOpen()) << lastErrorText();
  ASSERT_TRUE(append(log, "ab", 2));
  File other = openForWriting(path, Create::kExisting);
  ASSERT_TRUE(other.isOpen()) << lastErrorText();
  ASSERT_TRUE(writeAt(other, 2, "cd", 2));
  ASSERT_TRUE(append(log, "ef", 2));
  EXPECT_EQ(contentOf(path), "abcdef");
}

TEST(HostFile, TheCurrentDirectoryAndTheReasonOfAFailure) {
  ScratchDirectory dir;
  std::string before = currentDirectory();
  ASSERT_TRUE(isAbsolutePath(before, kHostPathStyle)) << before;
  ASSERT_TRUE(changeDirectory(dir.root())) << lastErrorText();
  std::string here = currentDirectory();
  // Compares the directories themselves, not their spelling, since the system may report the same
  // place by another path, for example with symbolic links resolved.
  EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::u8path(here),
                                          std::filesystem::u8path(dir.root())))
      << here;
  ASSERT_TRUE(changeDirectory(before));
  EXPECT_FALSE(openForReading(dir.path("MISSING")).isOpen());
  // Reads the error twice, which works only because lastErrorText leaves it in place.
  EXPECT_EQ(failureReason("cannot open"), "cannot open: " + lastErrorText());
  // Replaces the "missing" error that the failed open left, so the next check would notice if
  // nothing had been set.
  setIoError();
  EXPECT_FALSE(lastErrorWasMissing());
  EXPECT_NE(lastErrorText(), "");
}

TEST(HostFile, TheStoredNameOfAnEntry) {
  ScratchDirectory dir;
  writeFile(dir.path("Callers.Log"), "");
  EXPECT_EQ(storedName(dir.path("Callers.Log")), "Callers.Log");
  EXPECT_EQ(storedName(dir.path("NONE")), std::nullopt);
  // Only Windows finds the entry under another case, in its own spelling.
  EXPECT_EQ(storedName(dir.path("CALLERS.LOG")), kHostPathStyle == PathStyle::kWindows
                                                     ? std::optional<std::string>("Callers.Log")
                                                     : std::nullopt);
}

TEST(HostFile, WritesReadsResizesAndSyncsAtOffsets) {
  ScratchDirectory dir;
  // kNew opens for reading too: the same File is read back below.
  File file = openForWriting(dir.path("DATA.DAT"), Create::kNew);
  ASSERT_TRUE(file.isOpen()) << lastErrorText();
  ASSERT_TRUE(writeAt(file, 0, "hello", 5));
  ASSERT_TRUE(writeAt(file, 8, "xy", 2));  // the gap reads as zeros
  EXPECT_EQ(fileSize(file), 10u);
  // The length is given because the literal contains zeros; without it the string would end after
  // "hello".
  EXPECT_EQ(readAll(file), std::string("hello\0\0\0xy", 10));
  char byte = 0;
  EXPECT_EQ(readAt(file, 10, &byte, 1), 0);  // the end
  ASSERT_TRUE(resize(file, 3));
  EXPECT_EQ(fileSize(file), 3u);
  EXPECT_EQ(readAll(file), "hel");
  // Growing again must give zeros, not the "lo" that was cut off before.
  ASSERT_TRUE(resize(file, 5));
  EXPECT_EQ(readAll(file), std::string("hel\0\0", 5));
  EXPECT_TRUE(sync(file)) << lastErrorText();
}

// Tries the four Create values, each with the file there and with it missing. The content tells
// apart modes that both open: over "old", kIfMissing keeps the text and kEmpty cuts it.
TEST(HostFile, CreateModes) {
  struct Case {
    const char* what;
    bool exists;
    Create create;
    bool opens;
    const char* content;  // after the open
  };
  const Case cases[] = {
      {"existing, there", true, Create::kExisting, true, "old"},
      {"existing, missing", false, Create::kExisting, false, nullptr},
      {"if missing, there", true, Create::kIfMissing, true, "old"},
      {"if missing, missing", false, Create::kIfMissing, true, ""},
      {"empty, there", true, Create::kEmpty, true, ""},
      {"empty, missing", false, Create::kEmpty, true, ""},
      {"new, there", true, Create::kNew, false, "old"},
      {"new, missing", false, Create::kNew, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new directory for each row, so no file is left over from the row before.
    ScratchDirectory dir;
    std::string path = dir.path("F.TXT");
    if (c.exists) writeFile(path, "old");
    File file = openForWriting(path, c.create);
    EXPECT_EQ(file.isOpen(), c.opens);
    // kNew over an existing file fails too, but for another reason than a missing file, so that
    // row is left out here.
    if (!c.opens && !c.exists) {
      EXPECT_TRUE(lastErrorWasMissing());
    }
    // In the rows that fail to open, this also closes a File that holds nothing.
    file.close();
    // nullptr marks the one row that leaves no file to read.
    if (c.content != nullptr) {
      EXPECT_EQ(contentOf(path), c.content);
    }
  }
}

TEST(HostFile, OpenForReadingRefusesWhatIsNoRegularFile) {
  ScratchDirectory dir;
  File missing = openForReading(dir.path("NONE.TXT"));
  EXPECT_FALSE(missing.isOpen());
  EXPECT_TRUE(lastErrorWasMissing());
  EXPECT_FALSE(lastErrorText().empty());
  std::filesystem::create_directory(std::filesystem::u8path(dir.path("SUB")));
  EXPECT_FALSE(openForReading(dir.path("SUB")).isOpen());
  // The directory is there, so its refusal must not look like a missing file; a caller could
  // otherwise take it for one.
  EXPECT_FALSE(lastErrorWasMissing());
}

TEST(HostFile, RenamesOverAnExistingFile) {
  ScratchDirectory dir;
  std::string target = dir.path("USERS.DAT");
  std::string temporary = dir.path("USERS.DAT.qvnew");
  writeFile(target, "old");
  writeFile(temporary, "new");
  ASSERT_TRUE(replaceByRename(temporary, target)) << lastErrorText();
  EXPECT_EQ(contentOf(target), "new");
  EXPECT_FALSE(openForReading(temporary).isOpen());
  EXPECT_TRUE(lastErrorWasMissing());
  // The source is gone after the first rename. This failure must leave the target as it was, which
  // the next line checks.
  EXPECT_FALSE(replaceByRename(temporary, target));  // nothing to rename any more
  EXPECT_EQ(contentOf(target), "new");
}

TEST(HostFile, RenamesOverAFileHeldOpen) {
  if (runsUnderWine()) {
    GTEST_SKIP() << "Wine refuses to rename over an open file (access denied), as Windows "
                    "does without the rename of POSIX semantics of Windows 10";
  }
  ScratchDirectory dir;
  std::string target = dir.path("USERS.DAT");
  std::string temporary = dir.path("USERS.DAT.qvnew");
  writeFile(target, "old");
  writeFile(temporary, "new");
  // Opened before the rename, so this handle belongs to the file that is about to lose its name.
  File held = openForReading(target);
  ASSERT_TRUE(held.isOpen());
  ASSERT_TRUE(replaceByRename(temporary, target)) << lastErrorText();
  EXPECT_EQ(contentOf(target), "new");
  EXPECT_EQ(readAll(held), "old");  // the open file is the old one still
}

TEST(HostFile, RemovesAFileHeldOpen) {
  ScratchDirectory dir;
  std::string path = dir.path("STAGED.DAT");
  writeFile(path, "staged");
  File held = openForReading(path);
  ASSERT_TRUE(held.isOpen());
  ASSERT_TRUE(removeFile(path)) << lastErrorText();
  EXPECT_EQ(readAll(held), "staged");
  // On Windows a removed name may linger until the last handle is closed, so the handle goes
  // before the name is checked.
  held.close();
  EXPECT_FALSE(openForReading(path).isOpen());
  EXPECT_FALSE(removeFile(path));
  EXPECT_TRUE(lastErrorWasMissing());
}

TEST(HostFile, HardLinksAndIdentity) {
  ScratchDirectory dir;
  std::string first = dir.path("CALLERS.LOG");
  std::string second = dir.path("CALLERS.LOG.qvpin");
  std::string other = dir.path("OTHER.LOG");
  writeFile(first, "calls");
  // Has the same bytes as the first file, which shows that identity does not come from content.
  writeFile(other, "calls");
  ASSERT_TRUE(makeHardLink(first, second)) << lastErrorText();
  EXPECT_FALSE(makeHardLink(first, other));  // the name is taken
  EXPECT_EQ(contentOf(second), "calls");
  // The File is a temporary and closes at the end of the statement. The identities can still be
  // compared, as the names keep the files in existence.
  std::optional<FileIdentity> a = identity(openForReading(first));
  std::optional<FileIdentity> b = identity(openForReading(second));
  std::optional<FileIdentity> c = identity(openForReading(other));
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(*a, *b);
  EXPECT_FALSE(*a == *c);
}

TEST(HostFile, EntriesAndTheCurrentDirectory) {
  ScratchDirectory dir;
  writeFile(dir.path("F.TXT"), "");
  std::filesystem::create_directory(std::filesystem::u8path(dir.path("Sub")));
  EXPECT_TRUE(entryExists(dir.path("F.TXT")));
  EXPECT_TRUE(entryExists(dir.path("Sub")));
  EXPECT_FALSE(entryExists(dir.path("NONE")));
  std::filesystem::path before = std::filesystem::current_path();
  ASSERT_TRUE(changeDirectory(dir.path("Sub"))) << lastErrorText();
  // "../F.TXT" is found only if the change into "Sub" really took effect.
  EXPECT_TRUE(entryExists(joinPath("..", "F.TXT", kHostPathStyle)));
  EXPECT_FALSE(changeDirectory(dir.path("NONE")));
  EXPECT_TRUE(lastErrorWasMissing());
  // The current directory belongs to the whole process, so later tests would start in "Sub"
  // without this.
  std::filesystem::current_path(before);
}

TEST(HostFile, ListsNamesAsStored) {
  ScratchDirectory dir;
  writeFile(dir.path("MixedCase.TXT"), "");
  writeFile(dir.path("lower.dat"), "");
  std::filesystem::create_directory(std::filesystem::u8path(dir.path("Sub")));
  // "x" need not exist: its parent is the scratch directory itself.
  std::optional<std::vector<std::string>> names =
      listDirectory(parentPath(dir.path("x"), kHostPathStyle));
  ASSERT_TRUE(names.has_value());
  // Directories are listed in no fixed order. Sorting goes by character code, which puts the
  // capitals M and S before the small l.
  std::sort(names->begin(), names->end());
  EXPECT_EQ(*names, (std::vector<std::string>{"MixedCase.TXT", "Sub", "lower.dat"}));
  EXPECT_FALSE(listDirectory(dir.path("NONE")).has_value());
}

}  // namespace
}  // namespace quorvale::host
