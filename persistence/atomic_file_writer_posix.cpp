#include "persistence/atomic_file_writer.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "persistence/file_operations.h"

namespace {

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The rename itself reaches the disk only with its folder.
void SyncFolder(const std::string& path) {
  const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool AtomicFileWriter::Open(const std::string& target, const std::string& temporary) {
  Abandon();
  struct stat info;
  target_mode_ = 0;
  if (::stat(target.c_str(), &info) == 0) {
    // rename() would replace a read-only file without a word: refuse it here, as
    // opening it for writing would.
    if (S_ISDIR(info.st_mode) || FileIsReadOnly(target)) return false;
    target_mode_ = static_cast<std::uint32_t>(info.st_mode & 0777);
  }
  target_ = target;
  temporary_ = temporary.empty() ? target + ".tmp" : temporary;
  failed_ = false;
  ::unlink(temporary_.c_str());  // a stale one, perhaps read-only
  int fd;
  do {
    fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  // The new file keeps the permissions the user gave the old one.
  if (target_mode_ != 0) ::fchmod(fd, static_cast<mode_t>(target_mode_));
  handle_ = fd;
  return true;
}

bool AtomicFileWriter::Write(std::string_view bytes) {
  if (!is_open() || failed_) return false;
  const int fd = static_cast<int>(handle_);
  const char* next = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::write(fd, next, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {  // a full disk may also answer with 0
      failed_ = true;
      return false;
    }
    next += written;
    left -= static_cast<std::size_t>(written);
  }
  return true;
}

bool AtomicFileWriter::FlushAndClose() {
  const int fd = static_cast<int>(handle_);
  handle_ = kNoHandle;
  bool ok = !failed_ && ::fsync(fd) == 0;
  if (::close(fd) != 0) ok = false;
  return ok;
}

bool AtomicFileWriter::Commit() {
  if (!is_open()) return false;
  if (!FlushAndClose() || ::rename(temporary_.c_str(), target_.c_str()) != 0) {
    ::unlink(temporary_.c_str());
    return false;
  }
  SyncFolder(target_);
  return true;
}

void AtomicFileWriter::Abandon() {
  if (!is_open()) return;
  ::close(static_cast<int>(handle_));
  handle_ = kNoHandle;
  ::unlink(temporary_.c_str());
}
