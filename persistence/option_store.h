#pragma once

#include <memory>

#include "persistence/options.h"

// Where the options are kept: the registry on Windows, a per-user file elsewhere. Both
// keep them under the same names (OptionName).
class OptionStore {
 public:
  virtual ~OptionStore() = default;

  // See LoadOptions and SaveOptions (options.h), which call these.
  virtual bool Load(Options& options) = 0;
  virtual bool Save(const Options& options, OptionFields which) = 0;

 protected:
  OptionStore() = default;
  OptionStore(const OptionStore&) = default;
  OptionStore& operator=(const OptionStore&) = default;
};

// The store of this platform for the current user: the key
// "Software\Melvorin\Tarvo Brindlewick" under HKEY_CURRENT_USER on Windows; elsewhere
// $XDG_CONFIG_HOME/tarvo/options.ini (default ~/.config/tarvo/options.ini).
std::unique_ptr<OptionStore> CreatePlatformOptionStore();
