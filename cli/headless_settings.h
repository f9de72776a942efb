#pragma once

#include <memory>
#include <string>

#include "documents/item_collections.h"
#include "persistence/option_store.h"
#include "persistence/options.h"
#include "persistence/recovery_notice.h"
#include "persistence/settings_lock.h"
#include "persistence/settings_storage.h"

// The settings as a headless command loads and saves them: the three collections, the
// stored options of the platform's option store, the folder's settings lock, and the
// recovery and damage messages on stderr.
class HeadlessSettings {
 public:
  explicit HeadlessSettings(SettingsPaths paths = SettingsPaths::InFolder({}));
  HeadlessSettings(const HeadlessSettings&) = delete;
  HeadlessSettings& operator=(const HeadlessSettings&) = delete;

  // Takes the settings lock for the rest of the command (alone for a command that saves,
  // shared for one that only reads), then loads. False, after saying why on stderr as
  // "tarvo COMMAND: ...", when the command must not go on: another command holds the
  // lock, the window program has the settings open and the command would change them,
  // or a settings file exists that could not be read (saving would destroy it). A
  // missing settings file loads as empty collections.
  bool LockAndLoad(const std::string& command, SettingsLock::Use use = SettingsLock::Use::Change);
  // How the load went; after LockAndLoad.
  LoadResult loaded() const { return loaded_; }

  // Saves; on failure says why on stderr and returns false. A save whose new file may
  // not survive a power cut is said as a warning and returns true.
  bool SaveOrSay(const std::string& command);

  ItemCollections collections;
  Options options;
  SettingsStorage& storage() { return storage_; }

 private:
  class StderrNotice : public RecoveryNotice {
   public:
    void Show(const std::string& text) override;
    void ShowDamaged(const std::string& text) override;
  };

  std::unique_ptr<OptionStore> option_store_;
  StderrNotice notice_;
  SettingsStorage storage_;
  SettingsLock lock_;
  LoadResult loaded_ = LoadResult::Missing;
};
