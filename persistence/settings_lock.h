#pragma once

#include <chrono>
#include <string>

// A hold on one settings file, so that two programs never load and save the same
// settings at once (a slower run would undo what a quicker one saved). It is a lock on
// "<settings>.lock" beside the file the settings path finally names (flock elsewhere,
// LockFileEx on Windows): a command that changes the settings holds it alone, readers
// share it. The file also holds the changing command's process id and name, to name it
// to whoever waits. On Windows the window program shares it for as long as it runs and
// marks it as its own, so that a command which would save over its settings refuses at
// once and says why, while reading commands still work.
class SettingsLock {
 public:
  static constexpr std::chrono::seconds kWait{5};

  enum class Use { Change, Read };
  enum class Result { Held, HeldByCommand, HeldByWindowProgram };

  SettingsLock() = default;
  ~SettingsLock();
  SettingsLock(const SettingsLock&) = delete;
  SettingsLock& operator=(const SettingsLock&) = delete;

  // Waits up to |wait| for the lock (a window program is not waited for). After
  // HeldByCommand, |holder| names the holder ("pid 4711, tarvo run"). A folder where no
  // lock file can be made is taken as unlocked: nothing can be saved there either.
  Result Acquire(const std::string& settings_path, const std::string& command, Use use, std::chrono::milliseconds wait,
                 std::string& holder);

  // The window program's shared hold, taken at once where it can be, for as long as this
  // object lives. Without it (a command changing the settings right now) the program
  // runs as it always has.
  void HoldForWindowProgram(const std::string& settings_path);

  static std::string LockPathFor(const std::string& settings_path);

 private:
  void Release();

#ifdef _WIN32
  void* handle_ = nullptr;  // a HANDLE; the header stays free of <windows.h>
#else
  int fd_ = -1;
#endif
};
