#include "documents/document_file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { reset(); }

  int get() const { return fd_; }
  // Closes now; false when the close reported an error (data may not have reached the file).
  bool reset() {
    if (fd_ < 0) return true;
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0;
  }

 private:
  int fd_;
};

}  // namespace

DocumentFileResult ReplaceDocumentFile(const std::string& path, std::string_view data) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return DocumentFileResult::CannotCreate;
  FileDescriptor file(fd);

  const char* next = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    const ssize_t written = ::write(file.get(), next, left);
    if (written < 0 && errno == EINTR) continue;
    // Zero bytes written with bytes left would loop for ever: a full disk says so this way too.
    if (written <= 0) return DocumentFileResult::WriteFailed;
    next += written;
    left -= static_cast<std::size_t>(written);
  }
  return file.reset() ? DocumentFileResult::Written : DocumentFileResult::WriteFailed;
}
