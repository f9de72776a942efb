#include "persistence/settings_storage.h"

#include "persistence/atomic_file_writer.h"
#include "persistence/file_operations.h"
#include "persistence/option_store.h"
#include "persistence/recovery_notice.h"
#include "persistence/settings_reader.h"
#include "persistence/settings_writer.h"

namespace {

constexpr std::string_view kSettingsName = "tarvo.cfg";

}  // namespace

SettingsPaths SettingsPaths::InFolder(std::string_view folder) {
  std::string path(folder);
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  path += kSettingsName;
  return ForSettingsFile(path);
}

SettingsPaths SettingsPaths::ForSettingsFile(std::string_view path) {
  SettingsPaths paths;
  paths.Settings = std::string(path);
  const std::size_t name_start = [&] {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? 0 : slash + 1;
  }();
  std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || dot <= name_start) dot = path.size();
  paths.Backup = std::string(path.substr(0, dot)) + "-bak" + std::string(path.substr(dot));
  paths.SettingsCopy = paths.Settings + ".bak";
  paths.BackupCopy = paths.Backup + ".bak";
  paths.Temporary = paths.Settings + ".tmp";
  return paths;
}

SettingsStorage::SettingsStorage(ItemCollections& collections, Options& options, OptionStore& option_store,
                                 RecoveryNotice& notice, SettingsPaths paths)
    : collections_(collections),
      options_(options),
      option_store_(option_store),
      notice_(notice),
      paths_(std::move(paths)) {}

bool SettingsStorage::Save() {
  std::lock_guard<std::mutex> lock(lock_);
  CopyFileOver(paths_.Settings, paths_.Backup);  // fails harmlessly when there is no settings file yet
  bool saved = false;
  AtomicFileWriter file;
  if (file.Open(paths_.Settings, paths_.Temporary)) {
    std::string contents;
    WriteHeader(contents);
    SaveOptions(options_, option_store_);
    WriteAllSections(contents, collections_);
    saved = file.Write(contents) && file.Commit();
  }
  DeleteFileAnyway(paths_.Backup);
  return saved;
}

bool SettingsStorage::Load() {
  std::unique_lock<std::mutex> lock(lock_);
  if (FileIsPresent(paths_.Backup)) {
    CopyFileOver(paths_.Settings, paths_.SettingsCopy);
    CopyFileOver(paths_.Backup, paths_.BackupCopy);
    // A message box runs a message loop, which may come back here to save.
    lock.unlock();
    notice_.Show(std::string(kRecoveryMessage));
    lock.lock();
    DeleteFileAnyway(paths_.Backup);
  }
  std::string contents;
  const bool opened = ReadFileContents(paths_.Settings, contents);
  options_.Reset();
  collections_.Clear();
  LoadOptions(options_, option_store_);
  if (opened) ReadItems(contents, collections_);
  collections_.ResolveStyles();
  collections_.SortSites();
  return opened;
}
