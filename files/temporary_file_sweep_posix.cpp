/*
 * Deletes the leftover temporary files beside a target by listing its folder, keeping the names
 * that belong to the target, and passing over those that are not regular files or are too recent.
 * What remains is unlinked only under an exclusive lock taken without waiting.
 */
#include "files/temporary_file_sweep.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "files/atomic_file_writer.h"
#include "files/file_operations.h"

namespace {

std::chrono::system_clock::time_point LastWritten(const struct stat& info) {
  return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
      std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
}

// Removes |path| when nobody holds its lock and it is still the file that was locked.
bool RemoveIfUnlocked(const std::string& path) {
  // A link put in the file's place makes the open fail, and a pipe put there cannot make it wait.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  bool removed = false;
  struct stat held {};
  struct stat named {};
  // The name may have been renamed or replaced between the open and the lock. Comparing device and
  // inode makes sure the name still means the locked file, so the unlink does not take a different
  // one.
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 &&
      held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
    removed = ::unlink(path.c_str()) == 0;
  }
  ::close(fd);
  return removed;
}

}  // namespace

std::size_t SweepAbandonedTemporaryFiles(const std::string& target, std::chrono::system_clock::time_point now) {
  const std::string final_target = FinalTargetOf(target);
  const std::size_t slash = final_target.find_last_of('/');
  // "/a/b.txt" gives the folder "/a", "/b.txt" gives "/", and a bare "b.txt" gives "." with an
  // empty prefix.
  const std::string folder = slash == std::string::npos ? "." : final_target.substr(0, slash == 0 ? 1 : slash);
  const std::string prefix = slash == std::string::npos ? "" : final_target.substr(0, slash + 1);
  const std::string target_name = slash == std::string::npos ? final_target : final_target.substr(slash + 1);

  std::vector<std::string> names;
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) return 0;
  while (const dirent* entry = ::readdir(listing)) {
    if (AtomicFileWriter::IsTemporaryNameOf(target_name, entry->d_name)) names.emplace_back(entry->d_name);
  }
  ::closedir(listing);

  std::size_t removed = 0;
  for (const std::string& name : names) {
    const std::string path = prefix + name;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    // A time in the future gives a negative age, so such a file stays; one exactly kAbandonedAfter
    // old goes on to the lock test.
    if (now - LastWritten(info) < kAbandonedAfter) continue;
    if (RemoveIfUnlocked(path)) ++removed;
  }
  return removed;
}
