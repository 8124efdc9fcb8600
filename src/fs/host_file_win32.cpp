/*
 * Does the file and directory work through the wide-character calls of Windows, turning UTF-8
 * paths into UTF-16 on the way in and names and messages back on the way out. Files are opened
 * with full sharing, and reads and writes at an offset carry their position in an OVERLAPPED
 * structure. The thread's last error holds the reason of a failure; where cleanup could overwrite
 * it, it is saved first and set again. Replacing a file tries the rename with POSIX semantics and
 * falls back to MoveFileExW where that is not known.
 */
#include <windows.h>

#include <cstring>
#include <limits>

#include "fs/host_file.h"
#include "fs/path_rules.h"

namespace quorvale::host {

namespace {

// A path as Windows takes it: UTF-16, NUL-terminated.
std::wstring wide(const std::string& path) {
  // wchar_t has 16 bits on Windows, so the units are copied one for one and surrogate pairs stay
  // intact.
  std::u16string text = utf16FromUtf8(path);
  return std::wstring(text.begin(), text.end());
}

// Every handle shares everything, so that names can change under it.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Splits a 64-bit offset into the two halves Windows wants: 0x100000005 becomes Offset 5 and
// OffsetHigh 1. The other fields stay zero, so there is no event.
OVERLAPPED at(std::uint64_t offset) {
  OVERLAPPED overlapped{};
  overlapped.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  overlapped.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return overlapped;
}

// One call reads or writes at most this much.
constexpr std::size_t kMostAtOnce = std::size_t(1) << 30;

// FileRenameInfoEx of Windows 10 1607, which MinGW-w64's headers of
// _WIN32_WINNT 0x0601 leave out.
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

// The rename with POSIX semantics (Windows 10 1607 and later, NTFS): the
// name is replaced even when the old file is held open.
bool renamePosixStyle(const std::string& from, const std::string& to) {
  std::wstring target = wide(to);
  // Renaming goes through a handle of the source, which needs the DELETE right but no right to
  // read or write the data.
  HANDLE file = ::CreateFileW(wide(from).c_str(), DELETE | SYNCHRONIZE, kShareAll, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  // FILE_RENAME_INFO already holds one character of the name, which leaves room for the
  // terminating NUL on top of the target's own characters.
  std::size_t bytes = sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t);
  std::string buffer(bytes, '\0');
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->Flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
  info->RootDirectory = nullptr;
  // Counted in bytes and without the NUL: "C:\a" has 4 characters and gives 8.
  info->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, target.c_str(), (target.size() + 1) * sizeof(wchar_t));
  BOOL done = ::SetFileInformationByHandle(file, kFileRenameInfoEx, info,
                                           static_cast<DWORD>(buffer.size()));
  // Taken before CloseHandle, which may change it; replaceByRename decides by this error whether
  // to try another way.
  DWORD error = ::GetLastError();
  ::CloseHandle(file);
  ::SetLastError(error);
  return done != 0;
}

}  // namespace

void File::close() {
  if (native_ != kNoFile) ::CloseHandle(native_);
  // After this a second close does nothing, so a handle value that the system has given out again
  // is not closed by mistake.
  native_ = kNoFile;
}

std::string lastErrorText() {
  // Taken first, because the calls below may change it. It is set again at the end, so asking for
  // the text twice gives the same answer.
  DWORD error = ::GetLastError();
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its address in `text`, hence the
  // cast and the LocalFree below. IGNORE_INSERTS leaves placeholders such as %1 alone, for which
  // there are no arguments here.
  DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&text),
      0, nullptr);
  std::string out;
  if (length > 0 && text != nullptr) {
    out = utf8FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(text), length));
    // System messages usually end in a full stop and a line break: "Access is denied.\r\n" becomes
    // "Access is denied", which fits into a longer line.
    while (!out.empty() &&
           (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.')) {
      out.pop_back();
    }
  }
  if (text != nullptr) ::LocalFree(text);
  // Error numbers without a system message still give a text, such as "Windows error 5" for number
  // 5.
  if (out.empty()) out = "Windows error " + std::to_string(error);
  ::SetLastError(error);
  return out;
}

bool lastErrorWasMissing() {
  DWORD error = ::GetLastError();
  // ERROR_PATH_NOT_FOUND is a directory missing on the way to the file.
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool lastErrorWasNoEntry() {
  // Both codes count here as well, so this answers the same as lastErrorWasMissing.
  return lastErrorWasMissing();
}

void setNoEntryError() {
  ::SetLastError(ERROR_FILE_NOT_FOUND);
}

std::string failureReason(const char* what) {
  return std::string(what) + ": " + lastErrorText();
}

void setIoError() {
  ::SetLastError(ERROR_IO_DEVICE);
}

File openForReading(const std::string& path) {
  // Without FILE_FLAG_BACKUP_SEMANTICS, CreateFileW does not open a directory, so directories are
  // refused at this point.
  File file(::CreateFileW(wide(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.isOpen()) return file;
  // Turns away what opens like a file but is none, such as a pipe or the device NUL. The call
  // itself has not failed, so the error is set by hand.
  if (::GetFileType(file.native()) != FILE_TYPE_DISK) {
    ::SetLastError(ERROR_INVALID_FUNCTION);
    return File();
  }
  return file;
}

File openForWriting(const std::string& path, Create create, unsigned /*mode*/) {
  // CREATE_ALWAYS would refuse a hidden file: an existing one is cut below.
  static const DWORD kDisposition[] = {OPEN_EXISTING, OPEN_ALWAYS, OPEN_ALWAYS, CREATE_NEW};
  // The number of the Create value picks the entry, so the table must follow the order of that
  // enum. kIfMissing and kEmpty share OPEN_ALWAYS and differ only in the cut that follows.
  File file(::CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                          kDisposition[static_cast<int>(create)], FILE_ATTRIBUTE_NORMAL, nullptr));
  // If the cut fails, the caller gets a File that is not open rather than one with the old
  // content.
  if (file.isOpen() && create == Create::kEmpty && !resize(file, 0)) return File();
  return file;
}

File openForAppending(const std::string& path, bool createIfMissing, unsigned /*mode*/) {
  // Without FILE_WRITE_DATA every write goes to the end of the file.
  return File(::CreateFileW(wide(path).c_str(), FILE_APPEND_DATA | SYNCHRONIZE, kShareAll, nullptr,
                            createIfMissing ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr));
}

bool append(const File& file, const char* data, std::size_t size) {
  while (size > 0) {
    DWORD put = 0;
    // WriteFile counts in 32 bits, so a plain cast would turn 4 GiB into 0. With the limit, 5 GiB
    // go out in five calls of 1 GiB.
    DWORD want = static_cast<DWORD>(size < kMostAtOnce ? size : kMostAtOnce);
    if (!::WriteFile(file.native(), data, want, &put, nullptr)) return false;
    // A call that succeeds but takes nothing would repeat forever, and it leaves no error, so one
    // is set.
    if (put == 0) {
      ::SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    data += put;
    size -= put;
  }
  return true;
}

std::int64_t readAt(const File& file, std::uint64_t offset, char* data, std::size_t size) {
  OVERLAPPED where = at(offset);
  DWORD got = 0;
  DWORD want = static_cast<DWORD>(size < kMostAtOnce ? size : kMostAtOnce);
  // Reading at or past the end with an OVERLAPPED fails with ERROR_HANDLE_EOF. It becomes 0 here,
  // so the caller sees the end and not a failure. A request above 1 GiB comes back short, and the
  // caller has to go on from there.
  if (!::ReadFile(file.native(), data, want, &got, &where)) {
    return ::GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
  }
  return got;
}

bool writeAt(const File& file, std::uint64_t offset, const char* data, std::size_t size) {
  while (size > 0) {
    // Built anew in each round, as the offset has moved on by what the last call wrote.
    OVERLAPPED where = at(offset);
    DWORD put = 0;
    DWORD want = static_cast<DWORD>(size < kMostAtOnce ? size : kMostAtOnce);
    if (!::WriteFile(file.native(), data, want, &put, &where)) return false;
    if (put == 0) {
      ::SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    data += put;
    size -= put;
    offset += put;
  }
  return true;
}

std::optional<std::uint64_t> fileSize(const File& file) {
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(file.native(), &size)) return std::nullopt;
  return static_cast<std::uint64_t>(size.QuadPart);
}

bool resize(const File& file, std::uint64_t length) {
  // Sets the length directly through the handle, without first moving the file position there.
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
  return ::SetFileInformationByHandle(file.native(), FileEndOfFileInfo, &end, sizeof end) != 0;
}

bool sync(const File& file) {
  return ::FlushFileBuffers(file.native()) != 0;
}

bool replaceByRename(const std::string& from, const std::string& to) {
  if (renamePosixStyle(from, to)) return true;
  // Only the errors that say the request is not known lead on to MoveFileExW. Others, such as a
  // missing source or denied access, are final and stay in place as the last error.
  DWORD error = ::GetLastError();
  // Older systems, other file systems and Wine do not know it.
  if (error != ERROR_INVALID_PARAMETER && error != ERROR_NOT_SUPPORTED &&
      error != ERROR_INVALID_FUNCTION) {
    return false;
  }
  return ::MoveFileExW(wide(from).c_str(), wide(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool makeHardLink(const std::string& existing, const std::string& link) {
  // CreateHardLinkW takes the new name first and the existing file second, the reverse of this
  // function. It fails if the new name is taken.
  return ::CreateHardLinkW(wide(link).c_str(), wide(existing).c_str(), nullptr) != 0;
}

bool removeFile(const std::string& path) {
  return ::DeleteFileW(wide(path).c_str()) != 0;
}

std::optional<FileIdentity> identity(const File& file) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(file.native(), &info)) return std::nullopt;
  // The file index comes in two halves: high 1 and low 2 give 0x100000002. It is unique only
  // within a volume, hence the serial number beside it.
  return FileIdentity{info.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

namespace {

// What `path` leads to, opened for no more than asking about it (a
// directory too).
File openToAsk(const std::string& path) {
  // An access of 0 is enough for asking and does not need the right to read the data.
  // FILE_FLAG_BACKUP_SEMANTICS is what lets a directory open. Links are followed, so the handle
  // belongs to the target.
  return File(::CreateFileW(wide(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

}  // namespace

std::optional<FileIdentity> identityAt(const std::string& path) {
  File file = openToAsk(path);
  if (!file.isOpen()) return std::nullopt;
  return identity(file);
}

std::string resolvedPath(const std::string& path) {
  File file = openToAsk(path);
  if (!file.isOpen()) return "";
  std::wstring buffer(1024, L'\0');
  DWORD length = ::GetFinalPathNameByHandleW(file.native(), buffer.data(),
                                             static_cast<DWORD>(buffer.size()), VOLUME_NAME_DOS);
  // A result that fits is the length without the NUL; otherwise it is the size needed, NUL
  // included. Thus a value of at least the buffer's size means too small, and the second call gets
  // more room.
  if (length >= buffer.size()) {
    buffer.resize(length + 1);
    length = ::GetFinalPathNameByHandleW(file.native(), buffer.data(),
                                         static_cast<DWORD>(buffer.size()), VOLUME_NAME_DOS);
  }
  // Covers a failed call, and a path that grew again between the two calls.
  if (length == 0 || length >= buffer.size()) return "";
  std::string out =
      utf8FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(buffer.data()), length));
  // "\\?\C:\x" is "C:\x", "\\?\UNC\server\share" is "\\server\share".
  if (out.starts_with("\\\\?\\UNC\\")) return "\\\\" + out.substr(8);
  // The UNC form is tested before this one because it begins with the same four characters;
  // cutting just those would leave "UNC\server\share".
  if (out.starts_with("\\\\?\\")) return out.substr(4);
  return out;
}

bool mayAccess(const std::string& path, Access access) {
  DWORD attributes = ::GetFileAttributesW(wide(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  // Judges by attributes alone: what exists counts as readable. For a directory the read-only
  // attribute does not prevent creating files in it, so it is not asked.
  if (access == Access::kRead || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return true;
  return (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

bool isSymbolicLink(const std::string& path) {
  DWORD attributes = ::GetFileAttributesW(wide(path).c_str());
  // Other reparse points, such as junctions, answer true as well.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

long longestName(const std::string& directory) {
  wchar_t root[MAX_PATH + 1];
  DWORD longest = 0;
  // The order matters: the first call fills `root`, which the second needs, and || stops at the
  // first failure. The limit is that of the volume which holds the directory.
  if (!::GetVolumePathNameW(wide(directory).c_str(), root, MAX_PATH + 1) ||
      !::GetVolumeInformationW(root, nullptr, 0, nullptr, &longest, nullptr, nullptr, 0) ||
      longest == 0) {
    return 255;
  }
  return static_cast<long>(longest);
}

std::string currentDirectory() {
  // Without a buffer the call gives the size including the NUL, with one the length without it: 5
  // and then 4 for "C:\a". A second result that is not smaller than the buffer means the directory
  // changed in between.
  DWORD length = ::GetCurrentDirectoryW(0, nullptr);
  if (length == 0) return ".";
  std::wstring buffer(length, L'\0');
  length = ::GetCurrentDirectoryW(length, buffer.data());
  if (length == 0 || length >= buffer.size()) return ".";
  return utf8FromUtf16(
      std::u16string_view(reinterpret_cast<const char16_t*>(buffer.data()), length));
}

bool changeDirectory(const std::string& path) {
  return ::SetCurrentDirectoryW(wide(path).c_str()) != 0;
}

bool entryExists(const std::string& path) {
  return ::GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::optional<std::string> storedName(const std::string& path) {
  // A name with wildcards would be a pattern to FindFirstFileW.
  if (path.find_first_of("*?") != std::string::npos ||
      lastComponent(path, PathStyle::kWindows).empty()) {
    return std::nullopt;
  }
  WIN32_FIND_DATAW entry;
  // The search gives the name as the directory stores it, so asking for "CALLERS.LOG" can give
  // "Callers.Log".
  HANDLE search = ::FindFirstFileW(wide(path).c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return std::nullopt;
  ::FindClose(search);
  return utf8FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(entry.cFileName)));
}

std::optional<std::vector<std::string>> listDirectory(const std::string& path) {
  // An empty path stands for the current directory.
  std::string pattern = joinPath(path.empty() ? std::string(".") : path, "*", PathStyle::kWindows);
  WIN32_FIND_DATAW entry;
  HANDLE search = ::FindFirstFileW(wide(pattern).c_str(), &entry);
  std::vector<std::string> names;
  if (search == INVALID_HANDLE_VALUE) {
    // A directory normally has at least "." and "..", but the root of a drive has neither, so an
    // empty one matches nothing. That is an empty list, not a failure.
    if (::GetLastError() == ERROR_FILE_NOT_FOUND) return names;  // no entry at all
    return std::nullopt;
  }
  do {
    std::string name =
        utf8FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(entry.cFileName)));
    if (name != "." && name != "..") names.push_back(std::move(name));
  } while (::FindNextFileW(search, &entry));
  // FindNextFileW gives false both at the end and on failure, and only the error tells which. It
  // is taken before FindClose can change it; after a real failure the names found so far are
  // dropped.
  DWORD error = ::GetLastError();
  ::FindClose(search);
  if (error != ERROR_NO_MORE_FILES) {
    ::SetLastError(error);
    return std::nullopt;
  }
  return names;
}

}  // namespace quorvale::host
