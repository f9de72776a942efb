#include "persistence/settings_lock.h"

#include <windows.h>

#include <thread>

#include "files/file_operations.h"

namespace {

// Windows locks are mandatory for the bytes they cover, so the locked bytes lie far past
// the holder's text at the start of the file, which everyone can then read.
constexpr DWORD kLockedBytesHigh = 1;   // from 4 GiB on; the file itself stays small
constexpr DWORD kSettingsByte = 0;      // the settings: alone to change them, shared to read
constexpr DWORD kWindowProgramByte = 1; // shared by every window program in the folder

bool LockByte(HANDLE file, DWORD byte, DWORD flags) {
  OVERLAPPED where{};
  where.Offset = byte;
  where.OffsetHigh = kLockedBytesHigh;
  return ::LockFileEx(file, flags | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where) != FALSE;
}

void UnlockByte(HANDLE file, DWORD byte) {
  OVERLAPPED where{};
  where.Offset = byte;
  where.OffsetHigh = kLockedBytesHigh;
  ::UnlockFileEx(file, 0, 1, 0, &where);
}

// True while a window program holds the folder: nobody can have its byte alone.
bool WindowProgramHolds(HANDLE file) {
  if (!LockByte(file, kWindowProgramByte, LOCKFILE_EXCLUSIVE_LOCK)) return true;
  UnlockByte(file, kWindowProgramByte);
  return false;
}

std::string ReadHolder(HANDLE file) {
  char buffer[200];
  OVERLAPPED start{};
  DWORD got = 0;
  if (!::ReadFile(file, buffer, sizeof buffer, &got, &start)) got = 0;
  std::string holder(buffer, got);
  while (!holder.empty() && (holder.back() == '\n' || holder.back() == '\r' || holder.back() == '\0')) {
    holder.pop_back();
  }
  return holder.empty() ? std::string("another tarvo command") : holder;
}

}  // namespace

SettingsLock::~SettingsLock() { Release(); }

void SettingsLock::Release() {
  if (handle_ != nullptr) ::CloseHandle(handle_);  // closing gives the locks back
  handle_ = nullptr;
}

std::string SettingsLock::LockPathFor(const std::string& settings_path) {
  return FinalTargetOf(settings_path) + ".lock";
}

SettingsLock::Result SettingsLock::Acquire(const std::string& settings_path, const std::string& command, Use use,
                                           std::chrono::milliseconds wait, std::string& holder) {
  Release();
  const std::string path = LockPathFor(settings_path);
  HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Result::Held;
  const DWORD flags = use == Use::Change ? LOCKFILE_EXCLUSIVE_LOCK : 0;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    const bool locked = LockByte(file, kSettingsByte, flags);
    const DWORD error = ::GetLastError();
    // A window program is not waited for, and only a change would be undone by its next
    // save. It may also have started while a command held the lock, without that byte.
    if (use == Use::Change && WindowProgramHolds(file)) {
      ::CloseHandle(file);
      return Result::HeldByWindowProgram;
    }
    if (locked) break;
    if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) {
      ::CloseHandle(file);
      return Result::Held;  // a file system without locks
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      holder = ReadHolder(file);
      ::CloseHandle(file);
      return Result::HeldByCommand;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (use == Use::Change) {
    const std::string text = "pid " + std::to_string(::GetCurrentProcessId()) + ", tarvo " + command + "\n";
    DWORD written = 0;
    if (::SetFilePointer(file, 0, nullptr, FILE_BEGIN) == 0 && ::SetEndOfFile(file)) {
      ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }
  }
  handle_ = file;
  return Result::Held;
}

void SettingsLock::HoldForWindowProgram(const std::string& settings_path) {
  Release();
  HANDLE file = ::CreateFileA(LockPathFor(settings_path).c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  // A command changing the settings right now keeps its hold; later ones see the mark.
  LockByte(file, kSettingsByte, 0);
  LockByte(file, kWindowProgramByte, 0);
  handle_ = file;
}
