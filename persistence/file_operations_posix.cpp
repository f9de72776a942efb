/*
 * File helpers over POSIX calls, each reporting failure as false. Descriptor closes files on every
 * return path, OpenRetrying and the read and write loops carry on after an interrupting signal,
 * and CopyFileOver joins them to stream one file into another through a fixed buffer.
 */
#include "persistence/file_operations.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    // O_CLOEXEC keeps the descriptor from being inherited by a program started meanwhile.
    fd = ::open(path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes early to learn the result, since some write errors show up only at close. fd_ is then
  // cleared so that the destructor does not close the same number twice.
  bool Close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0;
  }

 private:
  int fd_;
};

// write may take only part of the data, so the loop advances by what was accepted until nothing is
// left.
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
  // A missing path is not read-only.
  if (::stat(path.c_str(), &info) != 0) return false;
  // The superuser may write anything, so the bits themselves decide as well.
  return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0;
}

bool CopyFileOver(const std::string& from, const std::string& to) {
  Descriptor source(OpenRetrying(from.c_str(), O_RDONLY));
  if (source.get() < 0) return false;
  struct stat info;
  // Opening a folder for reading succeeds, so it has to be refused here, before the old target is
  // removed.
  if (::fstat(source.get(), &info) != 0 || S_ISDIR(info.st_mode)) return false;
  // A new file in its place, so that a read-only target does not stop the copy.
  ::unlink(to.c_str());
  Descriptor target(OpenRetrying(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666));
  if (target.get() < 0) return false;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(source.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    if (!WriteAll(target.get(), buffer, static_cast<std::size_t>(got))) return false;
  }
  return target.Close();
}

// unlink asks for write permission on the folder, not on the file, so there is no mark to clear.
bool DeleteFileAnyway(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool ReadFileContents(const std::string& path, std::string& contents) {
  Descriptor file(OpenRetrying(path.c_str(), O_RDONLY));
  if (file.get() < 0) return false;
  struct stat info;
  if (::fstat(file.get(), &info) != 0 || S_ISDIR(info.st_mode)) return false;
  contents.clear();
  // The size only saves reallocations; the loop reads to the real end, even if the file grows or
  // reports size 0.
  if (info.st_size > 0) contents.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // contents then holds the part read so far.
    if (got < 0) return false;
    if (got == 0) return true;
    contents.append(buffer, static_cast<std::size_t>(got));
  }
}

bool MakeDirectories(const std::string& path) {
  if (path.empty()) return true;
  struct stat info;
  if (::stat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  // Finds the parent, stepping over one trailing slash: for "a/b/" the search starts at "b" and
  // finds the slash at 1, giving "a".
  const std::size_t slash = path.find_last_of('/', path.size() - 1 - (path.back() == '/' ? 1 : 0));
  if (slash != std::string::npos && slash > 0 && !MakeDirectories(path.substr(0, slash))) return false;
  // EEXIST counts as success, as another process may have created the folder since the stat above.
  return ::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
}
