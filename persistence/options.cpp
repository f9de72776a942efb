/*
 * Converts options between their fields, their names and their text, and finds which fields differ
 * between two sets. OptionField is the common index: it selects an entry of kNames and a bit of
 * OptionFields, so the result of ChangedOptions can go straight to SaveOptions as |which|. Text is
 * checked before it is stored, so a refused value leaves the options untouched. Loading and saving
 * are handed to the OptionStore the caller supplies.
 */
#include "persistence/options.h"

#include <charconv>

#include "base/case_fold.h"
#include "persistence/option_store.h"

namespace {

// Indexed by OptionField, so the order must be that of the enum. The registry store's Load spells
// the same names out itself, so a name changed here must change there too.
constexpr const char* kNames[kOptionFieldCount] = {"Timer Enabled", "Auto Save", "Timer Interval", "View Mode",
                                                   "Execute",       "Warn After Failures", "Notify New Headlines"};

// Takes the text only when from_chars uses all of it: "12x" stops at the x and "4294967296"
// overflows 32 bits, so both fail. An unsigned T also refuses "-1".
template <typename T>
bool ParseWhole(std::string_view text, T& value) {
  if (text.empty() || text.front() == '+') return false;
  // from_chars stores 12 for "12x" before the end check refuses it, so the number is kept apart
  // from |value| until then.
  T parsed{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (error != std::errc() || end != text.data() + text.size()) return false;
  value = parsed;
  return true;
}

bool ParseFlag(std::string_view text, bool& flag) {
  for (const char* yes : {"1", "true", "yes", "on"}) {
    if (CaseFoldCompare(text, yes) == 0) {
      flag = true;
      return true;
    }
  }
  for (const char* no : {"0", "false", "no", "off"}) {
    if (CaseFoldCompare(text, no) == 0) {
      flag = false;
      return true;
    }
  }
  return false;
}

}  // namespace

const char* OptionName(OptionField field) { return kNames[static_cast<std::size_t>(field)]; }

std::optional<OptionField> OptionNamed(std::string_view name) {
  for (std::size_t i = 0; i < kOptionFieldCount; ++i) {
    // "Timer Enabled" becomes "Timer-Enabled", which matches "timer-enabled" when case is ignored.
    // A mix such as "warn-after failures" matches neither form.
    std::string dashed = kNames[i];
    for (char& c : dashed) c = c == ' ' ? '-' : c;
    if (CaseFoldCompare(name, kNames[i]) == 0 || CaseFoldCompare(name, dashed) == 0) {
      return static_cast<OptionField>(i);
    }
  }
  return std::nullopt;
}

// A new option needs its own line here: a bit left at 0 reads as unchanged.
OptionFields ChangedOptions(const Options& a, const Options& b) {
  OptionFields changed;
  changed[static_cast<std::size_t>(OptionField::TimerEnabled)] = a.TimerEnabled != b.TimerEnabled;
  changed[static_cast<std::size_t>(OptionField::AutoSave)] = a.AutoSave != b.AutoSave;
  changed[static_cast<std::size_t>(OptionField::TimerInterval)] = a.TimerInterval != b.TimerInterval;
  changed[static_cast<std::size_t>(OptionField::ViewMode)] = a.ViewMode != b.ViewMode;
  changed[static_cast<std::size_t>(OptionField::Execute)] = a.Execute != b.Execute;
  changed[static_cast<std::size_t>(OptionField::WarnAfterFailures)] = a.WarnAfterFailures != b.WarnAfterFailures;
  changed[static_cast<std::size_t>(OptionField::NotifyNewHeadlines)] = a.NotifyNewHeadlines != b.NotifyNewHeadlines;
  return changed;
}

std::string OptionText(const Options& options, OptionField field) {
  switch (field) {
    case OptionField::TimerEnabled: return options.TimerEnabled ? "1" : "0";
    case OptionField::AutoSave: return options.AutoSave ? "1" : "0";
    case OptionField::TimerInterval: return std::to_string(options.TimerInterval);
    case OptionField::ViewMode: return std::to_string(options.ViewMode);
    case OptionField::Execute: return options.Execute;
    case OptionField::WarnAfterFailures: return std::to_string(options.WarnAfterFailures);
    case OptionField::NotifyNewHeadlines: return options.NotifyNewHeadlines ? "1" : "0";
  }
  return {};
}

bool SetOptionFromText(Options& options, OptionField field, std::string_view text, std::string* why) {
  bool ok = true;
  const char* wanted = "";
  switch (field) {
    case OptionField::TimerEnabled: ok = ParseFlag(text, options.TimerEnabled); wanted = "0 or 1"; break;
    case OptionField::AutoSave: ok = ParseFlag(text, options.AutoSave); wanted = "0 or 1"; break;
    case OptionField::NotifyNewHeadlines: ok = ParseFlag(text, options.NotifyNewHeadlines); wanted = "0 or 1"; break;
    case OptionField::TimerInterval:
      ok = ParseWhole(text, options.TimerInterval);
      wanted = "a number of seconds from 0 to 4294967295";
      break;
    case OptionField::WarnAfterFailures:
      ok = ParseWhole(text, options.WarnAfterFailures);
      wanted = "a number of checks from 0 (never) to 4294967295";
      break;
    case OptionField::ViewMode: {
      // Parsed aside, because "7" is a valid number but no view mode and must not reach the
      // options.
      std::int32_t mode = 0;
      ok = ParseWhole(text, mode) && mode >= Options::kViewLargeIcons && mode <= Options::kViewList;
      if (ok) options.ViewMode = mode;
      wanted = "0 (large icons), 1 (details), 2 (small icons) or 3 (list)";
      break;
    }
    case OptionField::Execute:
      // No command line can hold a zero byte.
      if (text.find('\0') != std::string_view::npos) {
        ok = false;
        wanted = "a text without a zero byte";
      } else {
        options.Execute.assign(text);
      }
      break;
  }
  // A bad interval, for example, gives "Timer Interval takes a number of seconds from 0 to
  // 4294967295".
  if (!ok && why != nullptr) *why = std::string(OptionName(field)) + " takes " + wanted;
  return ok;
}

bool LoadOptions(Options& options, OptionStore& store) { return store.Load(options); }

bool SaveOptions(const Options& options, OptionStore& store, OptionFields which) { return store.Save(options, which); }
