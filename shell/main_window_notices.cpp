// What the main window tells its user about its settings file: recovery, damage, a file
// that cannot be read, and saves that fail. Every text goes through UserNotice, which
// makes it a balloon in a silent run.
#include <string>

#include "files/file_operations.h"
#include "resources/resource.h"
#include "shell/main_window.h"
#include "shell/resource_text.h"

namespace {

// The user finds a file by its full path: the settings are in the current directory.
std::string FullPath(const std::string& path) {
  char full[MAX_PATH];
  const DWORD length = ::GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
  return length > 0 && length < MAX_PATH ? std::string(full, length) : path;
}

}  // namespace

std::string MainWindow::SettingsFilePath() const { return FullPath(storage_.paths().Settings); }

void MainWindow::WindowNotice::Show(const std::string& text) {
  owner_.notices_.Tell(
      {kRecoveryCaption, text, ResourceText(IDS_RECOVERY_BALLOON), UserNotice::Kind::Information});
}

void MainWindow::WindowNotice::ShowDamaged(const std::string& text) {
  // The load has just made the copy, or failed to.
  const SettingsPaths& paths = owner_.storage_.paths();
  const std::string file = owner_.SettingsFilePath();
  const std::string balloon = FileIsPresent(paths.Damaged)
                                  ? ResourceText(IDS_DAMAGED_COPIED_BALLOON, {file, FullPath(paths.Damaged)})
                                  : ResourceText(IDS_DAMAGED_BALLOON, {file});
  owner_.notices_.Tell({kTitle, text, balloon, UserNotice::Kind::Warning});
}

LoadResult MainWindow::LoadSettingsFile() {
  std::string why;
  const LoadResult loaded = storage_.Load(&why);
  if (loaded != LoadResult::Unreadable) return loaded;
  const std::string file = SettingsFilePath();
  notices_.Tell({kTitle, ResourceText(IDS_UNREADABLE_TEXT, {file, why}),
                 ResourceText(IDS_UNREADABLE_BALLOON, {file, why}), UserNotice::Kind::Warning});
  return loaded;
}

bool MainWindow::SaveSettings(SaveMoment moment) {
  std::string why;
  if (storage_.Save(&why)) return true;
  const std::string file = SettingsFilePath();
  const UserNotice::Message failed{kTitle, ResourceText(IDS_SAVE_FAILED_TEXT, {file, why}),
                                   ResourceText(IDS_SAVE_FAILED_BALLOON, {file, why}), UserNotice::Kind::Warning};
  switch (moment) {
    case SaveMoment::Command: notices_.Tell(failed); break;
    case SaveMoment::Automatic: notices_.Mention(failed, ResourceText(IDS_SAVE_FAILED_STATUS, {file, why})); break;
    case SaveMoment::Quiet: break;
  }
  return false;
}

void MainWindow::FocusList() {
  // A hidden window (a silent run) is not to be brought forward.
  if (::IsWindowVisible(hwnd_) && ::GetActiveWindow() == hwnd_) ::SetFocus(list_.handle());
}
