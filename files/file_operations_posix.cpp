/*
 * Looks up, copies, links, reads, overwrites and deletes files and makes folders with POSIX calls,
 * handing failures back as results. Opens go through OpenRetrying, and written files through
 * WriteAll and CloseChecked, so a write counts as done only when every byte was taken and the
 * close succeeded. An existing file is checked on its open descriptor before it is read or
 * emptied, so the file checked is the file used. No state is kept between calls.
 */
#include "files/file_operations.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <new>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>

#include "base/file_descriptor.h"

namespace {

// Repeats an open that a signal interrupted. |mode| matters only with O_CREAT, and errno of the
// last failure is left for the caller.
int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The close of a file just written can be the first to report that the write failed.
bool CloseChecked(UniqueFd& fd) { return ::close(fd.Release()) == 0; }

// A write may take only a part: of 65536 bytes 40000 may go first, and the next round offers the
// other 25536. An answer of 0 counts as failure, since going on could loop forever.
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

bool FileIsPresent(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool FileIsReadOnly(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return false;
  // The superuser may write anything, so the bits themselves decide as well.
  return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0;
}

bool CopyFileOver(const std::string& from, const std::string& to) {
  // Without O_NONBLOCK, opening a pipe would wait for a writer.
  const UniqueFd source(OpenRetrying(from.c_str(), O_RDONLY | O_NONBLOCK));
  if (!source) return false;
  struct stat info;
  if (::fstat(source.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // A new file in its place, so that a read-only target does not stop the copy.
  ::unlink(to.c_str());
  // After the unlink this is a fresh file, so another hard link to the old |to| keeps its
  // contents, which O_TRUNC on the shared file would have emptied.
  UniqueFd target(OpenRetrying(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666));
  if (!target) return false;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(source.Get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    if (!WriteAll(target.Get(), buffer, static_cast<std::size_t>(got))) return false;
  }
  return CloseChecked(target);
}

BackupResult LinkOrCopyFile(const std::string& from, const std::string& to) {
  struct stat info;
  if (::stat(from.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return BackupResult::Failed;
  const auto link = [&] { return ::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0; };
  if (link()) return BackupResult::Linked;
  // linkat does not replace a name, so an old |to| is removed and the link tried once more.
  if (errno == EEXIST && ::unlink(to.c_str()) == 0 && link()) return BackupResult::Linked;
  // EXDEV, EPERM, EMLINK, a file system without links: a copy does as well, only slower.
  return CopyFileOver(from, to) ? BackupResult::Copied : BackupResult::Failed;
}

// unlink needs write permission on the folder, not on the file, so there is no read-only mark to
// clear here.
bool DeleteFileAnyway(const std::string& path) { return ::unlink(path.c_str()) == 0; }

FileReadResult ReadFileContents(const std::string& path, std::string& contents, std::string* why) {
  const auto fail = [&](FileReadResult result, const std::string& reason) {
    if (why != nullptr) *why = reason;
    return result;
  };
  const UniqueFd file(OpenRetrying(path.c_str(), O_RDONLY | O_NONBLOCK));
  if (!file) {
    // Saved first, since building the message may change errno.
    const int error = errno;
    return fail(error == ENOENT ? FileReadResult::Missing : FileReadResult::Unreadable,
                std::generic_category().message(error));
  }
  struct stat info;
  if (::fstat(file.Get(), &info) != 0) return fail(FileReadResult::Unreadable, std::generic_category().message(errno));
  if (!S_ISREG(info.st_mode)) return fail(FileReadResult::Unreadable, "not a regular file");
  const auto read_some = [&](char* into, std::size_t size) {
    for (;;) {
      const ssize_t got = ::read(file.Get(), into, size);
      if (got >= 0 || errno != EINTR) return got;
    }
  };
  try {
    contents.clear();
    contents.resize(static_cast<std::size_t>(info.st_size));
    std::size_t used = 0;
    while (used < contents.size()) {
      const ssize_t got = read_some(contents.data() + used, contents.size() - used);
      if (got < 0) return fail(FileReadResult::Unreadable, std::generic_category().message(errno));
      if (got == 0) break;  // it shrank meanwhile
      used += static_cast<std::size_t>(got);
    }
    contents.resize(used);
    // Past the size, in pieces of their own, so that the buffer of the whole file is
    // never grown and copied for the one read that finds the end.
    if (used == static_cast<std::size_t>(info.st_size)) {
      // With a size of 10000 and a file grown to 15000, the loop above fills 10000 bytes and this
      // one appends 4096 and then 904 before a read of 0 ends it.
      char more[1 << 12];
      for (;;) {
        const ssize_t got = read_some(more, sizeof more);
        if (got < 0) return fail(FileReadResult::Unreadable, std::generic_category().message(errno));
        if (got == 0) break;
        contents.append(more, static_cast<std::size_t>(got));
      }
    }
  } catch (const std::bad_alloc&) {
    contents = std::string();
    return fail(FileReadResult::Unreadable, "not enough memory to read it");
  }
  return FileReadResult::Read;
}

std::string FinalTargetOf(const std::string& path) {
  std::string at = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info;
    // Ends at the first name that is no link, which includes one that does not exist yet.
    if (::lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return at;
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink(at.c_str(), buffer, sizeof buffer);
    if (length <= 0 || static_cast<std::size_t>(length) == sizeof buffer) return path;
    const std::string link(buffer, static_cast<std::size_t>(length));
    if (link.front() == '/') {
      at = link;
    } else {
      // A relative link counts from the folder of the link itself: "/data/a" holding "b/c" leads
      // to "/data/b/c".
      const std::size_t slash = at.find_last_of('/');
      at = slash == std::string::npos ? link : at.substr(0, slash + 1) + link;
    }
  }
  return path;
}

bool OverwriteFile(const std::string& path, std::string_view data, std::string* why) {
  UniqueFd file(OpenRetrying(path.c_str(), O_WRONLY | O_NONBLOCK));
  struct stat info;
  // The order matters: the file is emptied only once it is known to be regular, which is why the
  // open has no O_TRUNC. A missing file is not created.
  bool ok = file && ::fstat(file.Get(), &info) == 0 && S_ISREG(info.st_mode) && ::ftruncate(file.Get(), 0) == 0 &&
            WriteAll(file.Get(), data.data(), data.size()) && CloseChecked(file);
  if (!ok && why != nullptr) *why = std::generic_category().message(errno);
  return ok;
}

bool MakeDirectories(const std::string& path) {
  if (path.empty()) return true;
  struct stat info;
  if (::stat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  // A trailing slash is skipped, so "a/b/" gives the parent "a" and not "a/b"; for "/a" the slash
  // is at 0 and no parent needs making.
  const std::size_t slash = path.find_last_of('/', path.size() - 1 - (path.back() == '/' ? 1 : 0));
  if (slash != std::string::npos && slash > 0 && !MakeDirectories(path.substr(0, slash))) return false;
  // EEXIST counts as made, since another process may create the folder after the stat.
  return ::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
}
