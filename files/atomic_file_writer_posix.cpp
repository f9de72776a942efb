#include "files/atomic_file_writer.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "base/file_descriptor.h"
#include "files/file_operations.h"

namespace {

std::string SystemError(int error) { return std::generic_category().message(error); }

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The rename itself reaches the disk only with its folder.
void SyncFolder(const std::string& path) {
  const UniqueFd folder(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder) ::fsync(folder.Get());
}

}  // namespace

void AtomicFileWriter::SystemFileTraits::Close(Handle handle) noexcept { ::close(static_cast<int>(handle)); }

bool AtomicFileWriter::Open(const std::string& target, Durability durability) {
  Abandon();
  durability_ = durability;
  target_in_use_ = false;
  error_.clear();
  failed_ = false;
  target_mode_ = 0;
  written_ = 0;
  sent_ = 0;
  target_ = FinalTargetOf(target);
  struct stat info;
  if (::stat(target_.c_str(), &info) == 0) {
    // rename() would put a plain file in place of a device, a pipe or a folder.
    if (!S_ISREG(info.st_mode)) return Fail(kNotRegular);
    // rename() would also replace a read-only file without a word.
    if (FileIsReadOnly(target_)) return Fail(kReadOnly);
    target_mode_ = static_cast<std::uint32_t>(info.st_mode & 07777);
  } else if (errno != ENOENT) {
    return Fail(SystemError(errno));
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = NextTemporaryName();
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && (errno == EEXIST || errno == EINTR)) continue;
    if (fd < 0) return Fail(SystemError(errno));
    // The new file keeps the permissions the user gave the old one.
    if (target_mode_ != 0) ::fchmod(fd, static_cast<mode_t>(target_mode_));
    temporary_ = name;
    handle_.Reset(fd);
    return true;
  }
  return Fail(SystemError(EEXIST));
}

bool AtomicFileWriter::Write(std::string_view bytes) {
  if (!is_open() || failed_) return false;
  const int fd = static_cast<int>(handle_.Get());
  const char* next = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::write(fd, next, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {  // a full disk may also answer with 0
      failed_ = true;
      return Fail(SystemError(written < 0 ? errno : ENOSPC));
    }
    next += written;
    left -= static_cast<std::size_t>(written);
    written_ += static_cast<std::uint64_t>(written);
  }
#ifdef __linux__
  // A synced file is sent to the disk piece by piece while the rest is still being
  // written, so that the flush at Commit waits only for the last piece.
  constexpr std::uint64_t kPiece = 4 << 20;
  if (durability_ == Durability::Synced && written_ - sent_ >= kPiece) {
    ::sync_file_range(fd, static_cast<off_t>(sent_), static_cast<off_t>(written_ - sent_), SYNC_FILE_RANGE_WRITE);
    sent_ = written_;
  }
#endif
  return true;
}

bool AtomicFileWriter::FlushAndClose() {
  // Closed here, not by the owner: the close can report what the sync did not.
  const int fd = static_cast<int>(handle_.Release());
  if (failed_) {
    ::close(fd);
    return false;
  }
  bool ok = true;
  if (durability_ == Durability::Synced && ::fsync(fd) != 0) ok = Fail(SystemError(errno));
  if (::close(fd) != 0 && ok) ok = Fail(SystemError(errno));
  return ok;
}

bool AtomicFileWriter::Commit() {
  if (!is_open()) return false;
  if (!FlushAndClose()) {
    ::unlink(temporary_.c_str());
    return false;
  }
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    Fail(SystemError(errno));
    ::unlink(temporary_.c_str());
    return false;
  }
  if (durability_ == Durability::Synced) SyncFolder(target_);
  error_.clear();
  return true;
}

void AtomicFileWriter::Abandon() {
  if (!is_open()) return;
  handle_.Reset();
  ::unlink(temporary_.c_str());
}
