/*
 * Writes a document through Win32 file calls, in pieces, and counts it as written only when the
 * final close succeeds too. FileHandle owns the handle and closes it on the early returns.
 */
#include "documents/document_file.h"

#include <windows.h>

#include <algorithm>

namespace {

class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() { reset(); }

  HANDLE get() const { return handle_; }
  // Clearing the handle makes a second call harmless, which matters because the destructor calls
  // this again after an explicit close.
  bool reset() {
    if (handle_ == INVALID_HANDLE_VALUE) return true;
    const BOOL closed = CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    return closed != FALSE;
  }

 private:
  HANDLE handle_;
};

// WriteFile takes a 32-bit count; a larger document goes in pieces of at most this size.
constexpr std::size_t kLargestWrite = 0x40000000;

}  // namespace

DocumentFileResult ReplaceDocumentFile(const std::string& path, std::string_view data) {
  FileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) return DocumentFileResult::CannotCreate;

  const char* next = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    // The limit applies before the cast: 4 GiB cast straight to DWORD would be 0, but goes out as
    // four pieces of 1 GiB.
    const auto piece = static_cast<DWORD>(std::min(left, kLargestWrite));
    DWORD written = 0;
    // A success that wrote nothing would repeat this loop without end.
    if (!WriteFile(file.get(), next, piece, &written, nullptr) || written == 0) {
      return DocumentFileResult::WriteFailed;
    }
    next += written;
    left -= written;
  }
  return file.reset() ? DocumentFileResult::Written : DocumentFileResult::WriteFailed;
}
