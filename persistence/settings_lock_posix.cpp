/*
 * Holds the settings lock as an flock on an open descriptor of the lock file, exclusive for a
 * change and shared for reading. Acquire polls without blocking until its deadline, then reads the
 * holder's text from the file. Once the lock is taken the descriptor stays in fd_, and Release
 * gives the lock up by closing it.
 */
#include "persistence/settings_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "files/file_operations.h"

SettingsLock::~SettingsLock() { Release(); }

void SettingsLock::Release() {
  if (fd_ >= 0) ::close(fd_);  // closing gives the lock back
  fd_ = -1;
}

std::string SettingsLock::LockPathFor(const std::string& settings_path) {
  return FinalTargetOf(settings_path) + ".lock";
}

SettingsLock::Result SettingsLock::Acquire(const std::string& settings_path, const std::string& command, Use use,
                                           std::chrono::milliseconds wait, std::string& holder) {
  // An earlier hold of this object goes first: flock treats a second open of the same file as
  // another holder, so the object could end up waiting for itself.
  Release();
  const std::string path = LockPathFor(settings_path);
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return Result::Held;
  const int mode = use == Use::Change ? LOCK_EX : LOCK_SH;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (::flock(fd, mode | LOCK_NB) == 0) break;
    if (errno != EWOULDBLOCK && errno != EINTR) {
      ::close(fd);
      return Result::Held;  // a file system without locks
    }
    // Checked after a try, so a wait of 0 still makes one attempt.
    if (std::chrono::steady_clock::now() >= deadline) {
      char buffer[200];
      const ssize_t got = ::pread(fd, buffer, sizeof buffer, 0);
      holder.assign(buffer, got > 0 ? static_cast<std::size_t>(got) : 0);
      while (!holder.empty() && (holder.back() == '\n' || holder.back() == '\0')) holder.pop_back();
      if (holder.empty()) holder = "another tarvo command";
      ::close(fd);
      return Result::HeldByCommand;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (use == Use::Change) {
    const std::string text = "pid " + std::to_string(::getpid()) + ", tarvo " + command + "\n";
    // Emptied first, so that a shorter text leaves no tail of the previous one.
    if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, text.data(), text.size(), 0);
  }
  fd_ = fd;
  return Result::Held;
}

void SettingsLock::HoldForWindowProgram(const std::string& settings_path) {
  std::string holder;
  if (Acquire(settings_path, {}, Use::Read, std::chrono::milliseconds(0), holder) != Result::Held) Release();
}
