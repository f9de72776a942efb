#include "files/atomic_file_writer.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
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

bool SyncFolderOfSystem(const std::string& folder, std::string& why) {
  const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd && ::fsync(fd.Get()) == 0) return true;
  why = SystemError(errno);
  return false;
}

}  // namespace

void AtomicFileWriter::SystemFileTraits::Close(Handle handle) noexcept { ::close(static_cast<int>(handle)); }

bool AtomicFileWriter::Open(const std::string& target, Durability durability) {
  Abandon();
  durability_ = durability;
  target_in_use_ = false;
  error_.clear();
  warning_.clear();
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
    // Held until the rename, so that a sweep never takes the file while it is written.
    // Where the file system has no such locks the sweep cannot take it either.
    ::flock(fd, LOCK_EX | LOCK_NB);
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

// The descriptor stays open, and the file locked, until the rename; closing a duplicate
// reports what a close would (a network file system's late write errors) meanwhile.
bool AtomicFileWriter::FlushAndClose() {
  if (failed_) return false;
  const int fd = static_cast<int>(handle_.Get());
  if (durability_ == Durability::Synced && ::fsync(fd) != 0) return Fail(SystemError(errno));
  const int duplicate = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (duplicate < 0 || ::close(duplicate) != 0) return Fail(SystemError(errno));
  return true;
}

bool AtomicFileWriter::Commit() {
  if (!is_open()) return false;
  if (!FlushAndClose()) {
    Abandon();
    return false;
  }
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    Fail(SystemError(errno));
    Abandon();
    return false;
  }
  handle_.Reset();
  // The rename itself reaches the disk only with its folder.
  if (durability_ == Durability::Synced) {
    const std::string folder = FolderOf(target_);
    const FolderSync sync = FolderSyncOverride() != nullptr ? FolderSyncOverride() : SyncFolderOfSystem;
    std::string why;
    if (!sync(folder, why)) {
      // Named whole: "." says little in a message.
      char* absolute = ::realpath(folder.c_str(), nullptr);
      const std::string named = absolute != nullptr ? absolute : folder;
      std::free(absolute);
      warning_ = "the folder '" + named + "' could not be synced to disk (" + why +
                 "): the new file is in place but may not survive a power cut";
    }
  }
  error_.clear();
  return true;
}

void AtomicFileWriter::Abandon() {
  if (!is_open()) return;
  // Removed while still locked, so that no sweep meets it half-abandoned.
  ::unlink(temporary_.c_str());
  handle_.Reset();
}
