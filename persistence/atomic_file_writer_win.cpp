/*
 * The Windows side of the writer: Open creates the temporary file, Write appends to it, and Commit
 * flushes, closes and moves it over the target. handle_ tells whether a write is under way, and
 * failed_ carries a write error forward to Commit.
 */
#include "persistence/atomic_file_writer.h"

#include <windows.h>

#include "persistence/file_operations.h"

namespace {

HANDLE AsHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

bool AtomicFileWriter::Open(const std::string& target, const std::string& temporary) {
  Abandon();
  const DWORD attributes = ::GetFileAttributesA(target.c_str());
  // Opening a read-only file for writing fails; MoveFileExA would not ask.
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
    return false;
  }
  target_ = target;
  temporary_ = temporary.empty() ? target + ".tmp" : temporary;
  failed_ = false;
  DeleteFileAnyway(temporary_);  // a stale one, perhaps read-only
  // The new file keeps the hidden, system and archive marks the user gave the old one.
  constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
  const DWORD kept = attributes == INVALID_FILE_ATTRIBUTES ? 0 : (attributes & kKept);
  // Share mode 0 keeps others from opening the half-written file.
  HANDLE file = ::CreateFileA(temporary_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  handle_ = reinterpret_cast<std::intptr_t>(file);
  return true;
}

bool AtomicFileWriter::Write(std::string_view bytes) {
  if (!is_open() || failed_) return false;
  const char* next = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    // WriteFile takes a 32-bit count, so large data goes in pieces: 2.5 GiB is sent as 1, 1 and
    // 0.5 GiB.
    const DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
    DWORD written = 0;
    // Success with nothing written counts as a failure, since the loop would otherwise never end.
    if (!::WriteFile(AsHandle(handle_), next, chunk, &written, nullptr) || written == 0) {
      failed_ = true;
      return false;
    }
    next += written;
    left -= written;
  }
  return true;
}

bool AtomicFileWriter::FlushAndClose() {
  HANDLE file = AsHandle(handle_);
  // Cleared before closing, so that a later Abandon does not close the handle again.
  handle_ = kNoHandle;
  bool ok = !failed_ && ::FlushFileBuffers(file) != 0;
  if (!::CloseHandle(file)) ok = false;
  return ok;
}

bool AtomicFileWriter::Commit() {
  if (!is_open()) return false;
  // The file must be closed before the move, as its handle shares no access. On failure the
  // temporary file is deleted here, because Abandon does nothing once handle_ is cleared.
  if (!FlushAndClose() ||
      !::MoveFileExA(temporary_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ::DeleteFileA(temporary_.c_str());
    return false;
  }
  return true;
}

void AtomicFileWriter::Abandon() {
  if (!is_open()) return;
  ::CloseHandle(AsHandle(handle_));
  handle_ = kNoHandle;
  ::DeleteFileA(temporary_.c_str());
}
