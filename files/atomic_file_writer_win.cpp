#include "files/atomic_file_writer.h"

#include <windows.h>

#include <vector>

#include "base/windows_handles.h"
#include "files/file_operations.h"
#include "files/windows_error.h"

namespace {

HANDLE AsHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

std::intptr_t AsValue(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }

// True when |path| names something other than a regular file: a folder, or a device
// such as "NUL" or "COM1", which opening for writing would reach.
bool IsNotRegular(const std::string& path, DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return true;
  const UniqueFileHandle file(::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                            nullptr, OPEN_EXISTING, 0, nullptr));
  return file && ::GetFileType(file.Get()) != FILE_TYPE_DISK;
}

}  // namespace

void AtomicFileWriter::SystemFileTraits::Close(Handle handle) noexcept { ::CloseHandle(AsHandle(handle)); }

bool AtomicFileWriter::Open(const std::string& target, Durability durability) {
  Abandon();
  durability_ = durability;
  target_in_use_ = false;
  error_.clear();
  warning_.clear();
  failed_ = false;
  target_ = target;
  DWORD attributes = ::GetFileAttributesA(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    // Devices are told apart by their own name: "NUL" names a file under Wine.
    if (IsNotRegular(target, attributes)) return Fail(kNotRegular);
    target_ = FinalTargetOf(target);
    attributes = ::GetFileAttributesA(target_.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return Fail(WindowsErrorText(::GetLastError()));
    if (IsNotRegular(target_, attributes)) return Fail(kNotRegular);
    // Opening a read-only file for writing fails; MoveFileExA would not ask.
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return Fail(kReadOnly);
  } else if (IsNotRegular(target, 0)) {
    return Fail(kNotRegular);  // devices have no attributes
  }
  // The new file keeps the hidden, system and archive marks the user gave the old one.
  constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
  const DWORD kept = attributes == INVALID_FILE_ATTRIBUTES ? 0 : (attributes & kKept);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = NextTemporaryName();
    HANDLE file = ::CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
      return Fail(WindowsErrorText(error));
    }
    temporary_ = name;
    handle_.Reset(AsValue(file));
    return true;
  }
  return Fail(WindowsErrorText(ERROR_FILE_EXISTS));
}

bool AtomicFileWriter::Write(std::string_view bytes) {
  if (!is_open() || failed_) return false;
  const char* next = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!::WriteFile(AsHandle(handle_.Get()), next, chunk, &written, nullptr) || written == 0) {
      failed_ = true;
      return Fail(WindowsErrorText(written == 0 && ::GetLastError() == 0 ? ERROR_DISK_FULL : ::GetLastError()));
    }
    next += written;
    left -= written;
  }
  return true;
}

bool AtomicFileWriter::FlushAndClose() {
  // Closed here, not by the owner: the close can report what the flush did not.
  HANDLE file = AsHandle(handle_.Release());
  if (failed_) {
    ::CloseHandle(file);
    return false;
  }
  bool ok = true;
  if (durability_ == Durability::Synced && !::FlushFileBuffers(file)) ok = Fail(WindowsErrorText(::GetLastError()));
  if (!::CloseHandle(file) && ok) ok = Fail(WindowsErrorText(::GetLastError()));
  return ok;
}

bool AtomicFileWriter::Commit() {
  if (!is_open()) return false;
  if (!FlushAndClose()) {
    ::DeleteFileA(temporary_.c_str());
    return false;
  }
  const DWORD flags = MOVEFILE_REPLACE_EXISTING | (durability_ == Durability::Synced ? MOVEFILE_WRITE_THROUGH : 0);
  if (!::MoveFileExA(temporary_.c_str(), target_.c_str(), flags)) {
    const DWORD error = ::GetLastError();
    target_in_use_ = error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED;
    Fail(WindowsErrorText(error));
    ::DeleteFileA(temporary_.c_str());
    return false;
  }
  error_.clear();
  return true;
}

void AtomicFileWriter::Abandon() {
  if (!is_open()) return;
  handle_.Reset();
  ::DeleteFileA(temporary_.c_str());
}
