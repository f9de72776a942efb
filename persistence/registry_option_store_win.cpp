/*
 * Keeps the options as values of one key under HKEY_CURRENT_USER, opened anew for each Load or
 * Save. Load reads numbers through QueryInto, flags through QueryFlag and the command line through
 * QueryText, so a value that cannot be read affects only its own field. Save writes the chosen
 * values one by one, so after a false result some of them may already be stored.
 */
#include "persistence/registry_option_store.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/windows_handles.h"
#include "persistence/options.h"

namespace {

// The key under HKEY_CURRENT_USER, created when missing; none when it cannot be opened.
UniqueRegistryKey CreateUserKey(const std::string& subkey, REGSAM access) {
  HKEY key = nullptr;
  if (::RegCreateKeyExA(HKEY_CURRENT_USER, subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
    return {};
  }
  return UniqueRegistryKey(key);
}

// Reads a value straight into |field|: a stored value shorter than the field replaces
// its first bytes, a longer one does not fit and changes nothing.
template <typename T>
void QueryInto(HKEY key, const char* name, T& field) {
  unsigned char buffer[sizeof(T)];
  // Filled from the field first, so that a shorter value keeps the remaining bytes: a field of 300
  // (2C 01 00 00) read from the single byte 05 becomes 261 (05 01 00 00).
  std::memcpy(buffer, &field, sizeof(T));
  DWORD size = sizeof(T);
  if (::RegQueryValueExA(key, name, nullptr, nullptr, buffer, &size) == ERROR_SUCCESS) {
    std::memcpy(&field, buffer, sizeof(T));
  }
}

// Goes through a byte because a bool may hold only 0 or 1, while the stored byte can be anything:
// 2 is read as true.
void QueryFlag(HKEY key, const char* name, bool& field) {
  unsigned char byte = field ? 1 : 0;
  QueryInto(key, name, byte);
  field = byte != 0;
}

// The text of a string value of any length, up to its first zero byte.
bool QueryText(HKEY key, const char* name, std::string& text) {
  // The value can change between asking for its size and reading it: ask again then.
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD size = 0;
    if (::RegQueryValueExA(key, name, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS) return false;
    // The extra byte keeps data() from being null for an empty value; given a null pointer, the
    // second query would report only the size.
    std::vector<char> buffer(static_cast<std::size_t>(size) + 1, '\0');
    DWORD got = size;
    const LONG result =
        ::RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()), &got);
    // The value grew past |size| since the first query. After four such rounds the text counts as
    // unreadable, and Load then empties Execute.
    if (result == ERROR_MORE_DATA) continue;
    if (result != ERROR_SUCCESS) return false;
    const std::size_t length = std::min<std::size_t>(got, size);
    // Stored text need not end in a zero byte, so the search stops at |length|, and the whole
    // length is taken when none is found.
    const void* zero = std::memchr(buffer.data(), '\0', length);
    text.assign(buffer.data(),
                zero == nullptr ? length : static_cast<std::size_t>(static_cast<const char*>(zero) - buffer.data()));
    return true;
  }
  return false;
}

}  // namespace

RegistryOptionStore::RegistryOptionStore(std::string key) : key_(std::move(key)) {}

bool RegistryOptionStore::Load(Options& options) {
  const UniqueRegistryKey key = CreateUserKey(key_, KEY_READ);
  if (!key) return false;
  QueryFlag(key.Get(), "Timer Enabled", options.TimerEnabled);
  QueryFlag(key.Get(), "Auto Save", options.AutoSave);
  QueryInto(key.Get(), "Timer Interval", options.TimerInterval);
  QueryInto(key.Get(), "View Mode", options.ViewMode);
  if (!QueryText(key.Get(), "Execute", options.Execute)) options.Execute.clear();
  QueryInto(key.Get(), "Warn After Failures", options.WarnAfterFailures);
  QueryFlag(key.Get(), "Notify New Headlines", options.NotifyNewHeadlines);
  return true;
}

bool RegistryOptionStore::Save(const Options& options, OptionFields which) {
  const UniqueRegistryKey key = CreateUserKey(key_, KEY_WRITE);
  if (!key) return false;
  const auto chosen = [&](OptionField field) { return which[static_cast<std::size_t>(field)]; };
  const auto set = [&](OptionField field, DWORD type, const void* data, std::size_t size) {
    return ::RegSetValueExA(key.Get(), OptionName(field), 0, type, static_cast<const BYTE*>(data),
                            static_cast<DWORD>(size)) == ERROR_SUCCESS;
  };
  // set passes raw bytes, so the flags and numbers are first copied to variables of exactly the
  // stored size: one byte for a flag, four for a number.
  const BYTE timer_enabled = options.TimerEnabled ? 1 : 0;
  const BYTE auto_save = options.AutoSave ? 1 : 0;
  const DWORD interval = options.TimerInterval;
  const DWORD view_mode = static_cast<DWORD>(options.ViewMode);
  const DWORD warn_after = options.WarnAfterFailures;
  const BYTE notify_new = options.NotifyNewHeadlines ? 1 : 0;
  // REG_SZ holds no zero byte inside: the text ends at the first one.
  const std::size_t length = std::strlen(options.Execute.c_str());
  bool ok = true;
  // &= does not short-circuit: after a failed write the remaining chosen values are still tried,
  // and |ok| stays false.
  if (chosen(OptionField::TimerEnabled)) ok &= set(OptionField::TimerEnabled, REG_BINARY, &timer_enabled, 1);
  if (chosen(OptionField::AutoSave)) ok &= set(OptionField::AutoSave, REG_BINARY, &auto_save, 1);
  if (chosen(OptionField::TimerInterval)) ok &= set(OptionField::TimerInterval, REG_DWORD, &interval, sizeof interval);
  if (chosen(OptionField::ViewMode)) ok &= set(OptionField::ViewMode, REG_DWORD, &view_mode, sizeof view_mode);
  // The terminating zero is stored too: "run" takes 4 bytes, and an empty command takes one.
  if (chosen(OptionField::Execute)) ok &= set(OptionField::Execute, REG_SZ, options.Execute.c_str(), length + 1);
  if (chosen(OptionField::WarnAfterFailures)) {
    ok &= set(OptionField::WarnAfterFailures, REG_DWORD, &warn_after, sizeof warn_after);
  }
  if (chosen(OptionField::NotifyNewHeadlines)) ok &= set(OptionField::NotifyNewHeadlines, REG_BINARY, &notify_new, 1);
  return ok;
}
