#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class OptionStore;

// The options the user sets: the five of the options dialog and the two that say when
// the tray speaks up. They live in a per-user store, not in the settings file, and are
// read and written with the settings.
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
  // A balloon says so when a site has failed this many checks in a row; 0: never.
  std::uint32_t WarnAfterFailures = 3;
  bool NotifyNewHeadlines = false;  // a balloon after a check that found new headlines

  void Reset() { *this = Options(); }

  friend bool operator==(const Options&, const Options&) = default;
};

// Each option by the name its store gives it.
enum class OptionField : unsigned char {
  TimerEnabled,        // "Timer Enabled"
  AutoSave,            // "Auto Save"
  TimerInterval,       // "Timer Interval"
  ViewMode,            // "View Mode"
  Execute,             // "Execute"
  WarnAfterFailures,   // "Warn After Failures"
  NotifyNewHeadlines,  // "Notify New Headlines"
};
inline constexpr std::size_t kOptionFieldCount = 7;
using OptionFields = std::bitset<kOptionFieldCount>;
inline constexpr OptionFields kEveryOption = OptionFields((1u << kOptionFieldCount) - 1);

const char* OptionName(OptionField field);
// The option that |name| names: the store's name or the same in lower case with dashes
// ("warn-after-failures"), in any case.
std::optional<OptionField> OptionNamed(std::string_view name);
// The fields whose values differ between |a| and |b|.
OptionFields ChangedOptions(const Options& a, const Options& b);

// An option's value as text: "0" or "1" for a flag, a number in decimal, Execute as it is.
std::string OptionText(const Options& options, OptionField field);
// Sets an option from such text (a flag also takes true/false, yes/no, on/off; View Mode
// only 0 to 3). False with the reason in |why| when the text does not fit it.
bool SetOptionFromText(Options& options, OptionField field, std::string_view text, std::string* why);

// Reads the stored options into |options|; a value that is missing or does not fit
// leaves its field as it was, a missing Execute empties it. False when the store cannot
// be opened: then nothing changes.
bool LoadOptions(Options& options, OptionStore& store);
// Writes the values of |which| and leaves the others as the store holds them. False when
// the store cannot be opened or written.
bool SaveOptions(const Options& options, OptionStore& store, OptionFields which = kEveryOption);
