/*
 * Finds or makes a private folder for the user, writes small files into it under names not yet
 * taken, and removes old ones. An empty folder path stands for failure: UserScratchFolder returns
 * it, and CreateScratchFile and SweepScratchFiles then do nothing. The sweep picks its files with
 * IsScratchFileName, so the names built here must keep to the form it accepts.
 */
#include "files/scratch_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "base/file_descriptor.h"

namespace {

// A folder that only this user can enter; a link, another user's folder or one others
// may write in is refused rather than repaired.
bool IsPrivateFolder(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return false;
  // Mode 0700 passes; 0750 leaves 050 under the mask and is refused.
  return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

std::string MadePrivateFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return IsPrivateFolder(path) ? path : std::string();
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t wrote = ::write(fd, data.data(), data.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

}  // namespace

std::string UserScratchFolder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/') {
    // There is no fallback to TMPDIR from here: if this folder is refused, the result is empty.
    return MadePrivateFolder(std::string(runtime) + "/tarvo");
  }
  const char* temporary = std::getenv("TMPDIR");
  std::string base = temporary != nullptr && temporary[0] == '/' ? temporary : "/tmp";
  if (base.size() > 1 && base.back() == '/') base.pop_back();
  return MadePrivateFolder(base + "/tarvo-" + std::to_string(::geteuid()));
}

std::string CreateScratchFile(const std::string& folder, std::string_view prefix, std::string_view contents) {
  if (folder.empty()) return {};
  const std::string start = folder + "/" + std::string(prefix) + "-" + std::to_string(::getpid()) + "-";
  for (unsigned n = 1; n < 100000; ++n) {
    const std::string path = start + std::to_string(n) + ".txt";
    // O_EXCL makes the open itself the test for a free name, so two callers cannot get the same
    // file.
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) {
      if (errno == EEXIST) continue;
      return {};
    }
    const bool written = WriteAll(fd.Get(), contents);
    // Released before the close, so that |fd| does not close the same number a second time.
    if (written && ::close(fd.Release()) == 0) return path;
    ::unlink(path.c_str());
    return {};
  }
  return {};
}

std::size_t SweepScratchFiles(const std::string& folder, std::string_view prefix, std::chrono::seconds age,
                              std::chrono::system_clock::time_point now) {
  if (folder.empty()) return 0;
  // Gathered first, so that no file is deleted while the folder is being listed.
  std::vector<std::string> names;
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) return 0;
  while (const dirent* entry = ::readdir(listing)) {
    if (IsScratchFileName(entry->d_name, prefix)) names.emplace_back(entry->d_name);
  }
  ::closedir(listing);
  // With |now| at 200000 and an |age| of 86400 this is 113600: a file written at 113599 goes, one
  // at 113600 stays.
  const auto oldest = std::chrono::system_clock::to_time_t(now - age);
  std::size_t removed = 0;
  for (const std::string& name : names) {
    const std::string path = folder + "/" + name;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_mtime >= oldest) continue;
    if (::unlink(path.c_str()) == 0) ++removed;
  }
  return removed;
}
