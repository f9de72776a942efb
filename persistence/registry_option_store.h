#pragma once

#include <string>

#include "persistence/option_store.h"

// The options as five values of a registry key under HKEY_CURRENT_USER (Windows only):
//
//   "Timer Enabled"  REG_BINARY 1 byte     "Auto Save"  REG_BINARY 1 byte
//   "Timer Interval" REG_DWORD             "View Mode"  REG_DWORD
//   "Execute"        REG_SZ, the text and its terminating zero
//   "Warn After Failures"  REG_DWORD   "Notify New Headlines"  REG_BINARY 1 byte
//
// Load opens the key with RegCreateKeyExA, so a missing key is created empty. Each of the
// first four is read into a buffer of its field's size, whatever type it was stored
// with; a missing value, or one too large for the buffer, leaves the field. Execute is
// read at any length; when it is missing or unreadable it becomes empty.
class RegistryOptionStore : public OptionStore {
 public:
  static constexpr const char* kDefaultKey = "Software\\Melvorin\\Tarvo Brindlewick";

  explicit RegistryOptionStore(std::string key = kDefaultKey);

  bool Load(Options& options) override;
  // Writes only the values of |which|.
  bool Save(const Options& options, OptionFields which) override;

  const std::string& key() const { return key_; }

 private:
  std::string key_;
};
