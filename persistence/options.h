#pragma once

#include <cstdint>
#include <string>

class OptionStore;

// The five options the user sets in the options dialog. They live in a per-user store,
// not in the settings file, and are read and written with the settings.
struct Options {
  // The values of ViewMode.
  static constexpr std::int32_t kViewLargeIcons = 0;
  static constexpr std::int32_t kViewDetails = 1;
  static constexpr std::int32_t kViewSmallIcons = 2;
  static constexpr std::int32_t kViewList = 3;

  bool TimerEnabled = false;       // automatic checks on
  bool AutoSave = true;            // save after checks and dialogs
  std::uint32_t TimerInterval = 0;  // seconds between automatic checks
  std::int32_t ViewMode = kViewDetails;
  std::string Execute;             // command line run after each check

  void Reset() { *this = Options(); }

  friend bool operator==(const Options&, const Options&) = default;
};

// Reads the stored options into |options|; a value that is missing or does not fit
// leaves its field as it was, a missing Execute empties it. False when the store cannot
// be opened: then nothing changes.
bool LoadOptions(Options& options, OptionStore& store);
// Writes all five values. False when the store cannot be opened or written.
bool SaveOptions(const Options& options, OptionStore& store);
