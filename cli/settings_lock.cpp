/*
 * Holds a flock on a file beside the settings for as long as its descriptor stays open. Acquire
 * tries without blocking, about every 50 ms, until its deadline. The winner writes its process id
 * and command into the file, and a waiter that runs out of time reads that text back into holder.
 */
#include "cli/settings_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "files/file_operations.h"

SettingsLock::~SettingsLock() {
  if (fd_ >= 0) ::close(fd_);  // closing gives the lock back
}

std::string SettingsLock::LockPathFor(const std::string& settings_path) {
  return FinalTargetOf(settings_path) + ".lock";
}

bool SettingsLock::Acquire(const std::string& settings_path, const std::string& command,
                           std::chrono::milliseconds wait, std::string& holder) {
  const std::string path = LockPathFor(settings_path);
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  // fd_ stays -1 here, so the destructor has nothing to close.
  if (fd < 0) return true;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
    if (errno != EWOULDBLOCK && errno != EINTR) {
      ::close(fd);
      return true;  // a file system without locks
    }
    // Looked at only after a try, so a wait of zero still tries once.
    if (std::chrono::steady_clock::now() >= deadline) {
      char buffer[200];
      const ssize_t got = ::pread(fd, buffer, sizeof buffer, 0);
      holder.assign(buffer, got > 0 ? static_cast<std::size_t>(got) : 0);
      while (!holder.empty() && (holder.back() == '\n' || holder.back() == '\0')) holder.pop_back();
      if (holder.empty()) holder = "another tarvo command";
      ::close(fd);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const std::string text = "pid " + std::to_string(::getpid()) + ", tarvo " + command + "\n";
  // Emptied first, or a shorter text would keep the tail of a longer one before it.
  if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, text.data(), text.size(), 0);
  fd_ = fd;
  return true;
}
