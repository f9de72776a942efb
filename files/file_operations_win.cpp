#include "files/file_operations.h"

#include <windows.h>

#include <new>
#include <vector>

#include "base/windows_handles.h"
#include "files/windows_error.h"

namespace {

void ClearReadOnly(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    ::SetFileAttributesA(path.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  }
}

}  // namespace

bool FileIsPresent(const std::string& path) {
  // Opening it as an existing file, asking for no access rights and granting no sharing.
  const UniqueFileHandle file(::CreateFileA(path.c_str(), 0, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  return static_cast<bool>(file);
}

bool FileIsReadOnly(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

bool CopyFileOver(const std::string& from, const std::string& to) {
  {
    const UniqueFileHandle source(::CreateFileA(from.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                nullptr, OPEN_EXISTING, 0, nullptr));
    if (!source || ::GetFileType(source.Get()) != FILE_TYPE_DISK) return false;
  }
  // CopyFileA refuses to replace a read-only file, and the copy takes the source's
  // attributes, read-only included.
  ClearReadOnly(to);
  return ::CopyFileA(from.c_str(), to.c_str(), FALSE) != 0;
}

BackupResult LinkOrCopyFile(const std::string& from, const std::string& to) {
  const DWORD attributes = ::GetFileAttributesA(from.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return BackupResult::Failed;
  // Attributes belong to the file, not to a name: deleting a read-only backup would clear
  // the mark on the settings file too. A link to a symbolic link would follow the target
  // it names once that is replaced, so those two are copied.
  const bool linkable = (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
  if (linkable) {
    if (::CreateHardLinkA(to.c_str(), from.c_str(), nullptr)) return BackupResult::Linked;
    if (::GetLastError() == ERROR_ALREADY_EXISTS && DeleteFileAnyway(to) &&
        ::CreateHardLinkA(to.c_str(), from.c_str(), nullptr)) {
      return BackupResult::Linked;
    }
  }
  // Another volume, FAT, a network share without links: a copy does as well, only slower.
  return CopyFileOver(from, to) ? BackupResult::Copied : BackupResult::Failed;
}

bool DeleteFileAnyway(const std::string& path) {
  ClearReadOnly(path);
  return ::DeleteFileA(path.c_str()) != 0;
}

FileReadResult ReadFileContents(const std::string& path, std::string& contents, std::string* why) {
  const auto fail = [&](FileReadResult result, const std::string& reason) {
    if (why != nullptr) *why = reason;
    return result;
  };
  // Delete sharing lets a save rename its new file over this one while it is read.
  const UniqueFileHandle file(::CreateFileA(path.c_str(), GENERIC_READ,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file) {
    const DWORD error = ::GetLastError();
    const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    return fail(missing ? FileReadResult::Missing : FileReadResult::Unreadable, WindowsErrorText(error));
  }
  // A device or a pipe could block or never end.
  if (::GetFileType(file.Get()) != FILE_TYPE_DISK) return fail(FileReadResult::Unreadable, "not a regular file");
  // Pieces of at most 1 GB: ReadFile counts in 32 bits.
  const auto read_some = [&](char* into, std::size_t size, DWORD& got) {
    got = 0;
    return ::ReadFile(file.Get(), into, size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size), &got, nullptr) != 0;
  };
  try {
    contents.clear();
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(file.Get(), &size))
      return fail(FileReadResult::Unreadable, WindowsErrorText(::GetLastError()));
    const auto expected = static_cast<std::size_t>(size.QuadPart);
    contents.resize(expected);
    std::size_t used = 0;
    while (used < contents.size()) {
      DWORD got = 0;
      if (!read_some(contents.data() + used, contents.size() - used, got)) {
        return fail(FileReadResult::Unreadable, WindowsErrorText(::GetLastError()));
      }
      if (got == 0) break;  // it shrank meanwhile
      used += got;
    }
    contents.resize(used);
    // Past the size, in pieces of their own, so that the whole file is never copied
    // into a larger buffer for the one read that finds the end.
    if (used == expected) {
      char more[1 << 12];
      for (;;) {
        DWORD got = 0;
        if (!read_some(more, sizeof more, got))
          return fail(FileReadResult::Unreadable, WindowsErrorText(::GetLastError()));
        if (got == 0) break;
        contents.append(more, got);
      }
    }
  } catch (const std::bad_alloc&) {
    contents = std::string();
    return fail(FileReadResult::Unreadable, "not enough memory to read it");
  }
  return FileReadResult::Read;
}

std::string FinalTargetOf(const std::string& path) {
  std::vector<char> buffer(MAX_PATH + 1);
  DWORD length = 0;
  {
    const UniqueFileHandle file(::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file) return path;
    length = ::GetFinalPathNameByHandleA(file.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), 0);
    if (length >= buffer.size()) {
      buffer.resize(length + 1);
      length = ::GetFinalPathNameByHandleA(file.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), 0);
    }
  }
  if (length == 0 || length >= buffer.size()) return path;
  std::string final_path(buffer.data(), length);
  // "\\?\C:\..." names a drive path that every call takes as it is.
  if (final_path.rfind("\\\\?\\", 0) == 0 && final_path.size() > 6 && final_path[5] == ':') final_path.erase(0, 4);
  return final_path;
}

bool OverwriteFile(const std::string& path, std::string_view data, std::string* why) {
  const UniqueFileHandle file(::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  bool ok = static_cast<bool>(file);
  while (ok && !data.empty()) {
    const DWORD piece = data.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(data.size());
    DWORD written = 0;
    ok = ::WriteFile(file.Get(), data.data(), piece, &written, nullptr) && written != 0;
    data.remove_prefix(ok ? written : 0);
  }
  if (!ok && why != nullptr) *why = WindowsErrorText(::GetLastError());
  return ok;
}

bool MakeDirectories(const std::string& path) {
  if (path.empty()) return true;
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  std::size_t end = path.size();
  while (end > 0 && (path[end - 1] == '/' || path[end - 1] == '\\')) --end;
  const std::size_t slash = path.find_last_of("/\\", end == 0 ? 0 : end - 1);
  if (slash != std::string::npos && slash > 0 && path[slash - 1] != ':' && !MakeDirectories(path.substr(0, slash))) {
    return false;
  }
  return ::CreateDirectoryA(path.c_str(), nullptr) != 0 || ::GetLastError() == ERROR_ALREADY_EXISTS;
}
