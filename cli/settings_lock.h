#pragma once

#include <chrono>
#include <string>

// An exclusive hold on one settings file for the whole of a headless command, so that
// two commands never load and save the same settings at once (a slower run would undo
// what a quicker one saved). It is an advisory lock (flock) on "<settings>.lock" beside
// the file the settings path finally names; the file also holds the holder's process id
// and command, to name it to whoever waits. The window program takes no such lock.
class SettingsLock {
 public:
  static constexpr std::chrono::seconds kWait{5};

  SettingsLock() = default;
  ~SettingsLock();
  SettingsLock(const SettingsLock&) = delete;
  SettingsLock& operator=(const SettingsLock&) = delete;

  // Waits up to |wait| for the lock. False when another holds it still, with |holder|
  // naming it ("pid 4711, tarvo run"). A folder where no lock file can be made is taken
  // as unlocked: nothing can be saved there either.
  bool Acquire(const std::string& settings_path, const std::string& command, std::chrono::milliseconds wait,
               std::string& holder);

  static std::string LockPathFor(const std::string& settings_path);

 private:
  int fd_ = -1;
};
