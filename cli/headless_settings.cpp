/*
 * Carries one headless command through its settings work: lock, load, then an optional save, with
 * the reason for each refusal on stderr. The lock is a member, so it is tied to the life of the
 * object, and callers go on only when LockAndLoad returns true.
 */
#include "cli/headless_settings.h"

#include <cstdio>
#include <string>

// The storage is built from the collections, options, option store and notice, so those members
// must stay declared before it: members are initialised in declaration order, and option_store_ is
// dereferenced here.
HeadlessSettings::HeadlessSettings(SettingsPaths paths)
    : option_store_(CreatePlatformOptionStore()),
      storage_(collections, options, *option_store_, notice_, std::move(paths)) {}

bool HeadlessSettings::LockAndLoad(const std::string& command, SettingsLock::Use use) {
  const std::string& path = storage_.paths().Settings;
  std::string holder;
  switch (lock_.Acquire(path, command, use, SettingsLock::kWait, holder)) {
    case SettingsLock::Result::Held:
      break;
    case SettingsLock::Result::HeldByCommand:
      std::fprintf(stderr, "tarvo %s: %s is in use by %s; try again when it has finished\n", command.c_str(),
                   path.c_str(), holder.c_str());
      return false;
    case SettingsLock::Result::HeldByWindowProgram:
      std::fprintf(stderr,
                   "tarvo %s: %s is open in Tarvo Brindlewick (tarvo.exe), which would save over any change; exit "
                   "the program first, or make the change there\n",
                   command.c_str(), path.c_str());
      return false;
  }
  std::string why;
  // Loading comes after the lock, so another command holding it cannot change the file between
  // this load and a later save.
  loaded_ = storage_.Load(&why);
  // Other results, a missing file among them, go on; callers can tell them apart through loaded().
  if (loaded_ == LoadResult::Unreadable) {
    std::fprintf(stderr, "tarvo %s: cannot read %s: %s; nothing was changed\n", command.c_str(), path.c_str(),
                 why.c_str());
    return false;
  }
  return true;
}

bool HeadlessSettings::SaveOrSay(const std::string& command) {
  std::string why;
  std::string warning;
  if (storage_.Save(&why, &warning)) {
    if (!warning.empty()) {
      std::fprintf(stderr, "tarvo %s: warning: saved %s, but %s\n", command.c_str(), storage_.paths().Settings.c_str(),
                   warning.c_str());
    }
    return true;
  }
  std::fprintf(stderr, "tarvo %s: cannot save %s: %s; it was left as it was\n", command.c_str(),
               storage_.paths().Settings.c_str(), why.c_str());
  return false;
}

void HeadlessSettings::StderrNotice::Show(const std::string& text) {
  // The message keeps its CR LF breaks for the message box; a terminal wants LF.
  std::string plain;
  for (const char ch : text) {
    if (ch != '\r') plain += ch;
  }
  std::fprintf(stderr, "tarvo: %s\n%s\n", kRecoveryCaption, plain.c_str());
}

void HeadlessSettings::StderrNotice::ShowDamaged(const std::string& text) {
  std::fprintf(stderr, "tarvo: %s\n", text.c_str());
}
