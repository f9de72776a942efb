/*
 * File helpers over the Win32 calls, each reporting failure as false. FileHandle closes what was
 * opened on every return path, and ClearReadOnly goes before copying and deleting, because Windows
 * refuses both on a read-only file.
 */
#include "persistence/file_operations.h"

#include <windows.h>

namespace {

// Owns a handle from CreateFileA, which signals failure with INVALID_HANDLE_VALUE rather than
// null.
class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() {
    if (valid()) ::CloseHandle(handle_);
  }
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

// Drops only the read-only bit and keeps the other attributes; a missing path is left alone.
void ClearReadOnly(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    ::SetFileAttributesA(path.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  }
}

}  // namespace

bool FileIsPresent(const std::string& path) {
  // Opening it as an existing file, asking for no access rights and granting no sharing.
  FileHandle file(::CreateFileA(path.c_str(), 0, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  // Without FILE_FLAG_BACKUP_SEMANTICS CreateFileA does not open a folder, so a folder gives
  // false.
  return file.valid();
}

bool FileIsReadOnly(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

bool CopyFileOver(const std::string& from, const std::string& to) {
  // CopyFileA refuses to replace a read-only file, and the copy takes the source's
  // attributes, read-only included.
  ClearReadOnly(to);
  // FALSE here means that an existing target does not make the copy fail.
  return ::CopyFileA(from.c_str(), to.c_str(), FALSE) != 0;
}

bool DeleteFileAnyway(const std::string& path) {
  ClearReadOnly(path);
  return ::DeleteFileA(path.c_str()) != 0;
}

bool ReadFileContents(const std::string& path, std::string& contents) {
  // Sharing reads and writes lets the file be read while another program has it open for writing.
  FileHandle file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.valid()) return false;
  contents.clear();
  LARGE_INTEGER size;
  // The size is only a hint for reserving; if it cannot be had, the loop still reads everything.
  if (::GetFileSizeEx(file.get(), &size) && size.QuadPart > 0) contents.reserve(static_cast<std::size_t>(size.QuadPart));
  char buffer[1 << 16];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) return false;
    // A successful read of no bytes marks the end of the file.
    if (got == 0) return true;
    contents.append(buffer, got);
  }
}

bool MakeDirectories(const std::string& path) {
  if (path.empty()) return true;
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  // Something already there settles it: true for a folder, false for a file.
  if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  std::size_t end = path.size();
  while (end > 0 && (path[end - 1] == '/' || path[end - 1] == '\\')) --end;
  // Finds the parent with trailing separators left out. For "C:/a/b/" end is 6 and the slash at 4
  // gives "C:/a"; there the slash at 2 follows the colon, so the recursion stops before the drive.
  const std::size_t slash = path.find_last_of("/\\", end == 0 ? 0 : end - 1);
  if (slash != std::string::npos && slash > 0 && path[slash - 1] != ':' && !MakeDirectories(path.substr(0, slash))) {
    return false;
  }
  // Another process may have created the folder since the check above, which is as good as
  // creating it here.
  return ::CreateDirectoryA(path.c_str(), nullptr) != 0 || ::GetLastError() == ERROR_ALREADY_EXISTS;
}
