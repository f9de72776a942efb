#pragma once

#include <memory>

#include "documents/item_collections.h"
#include "persistence/option_store.h"
#include "persistence/options.h"
#include "persistence/recovery_notice.h"
#include "persistence/settings_storage.h"

// The settings as a headless command loads and saves them: the three collections, the
// stored options of the platform's option store, and the recovery message on stderr.
class HeadlessSettings {
 public:
  explicit HeadlessSettings(SettingsPaths paths = SettingsPaths::InFolder({}));
  HeadlessSettings(const HeadlessSettings&) = delete;
  HeadlessSettings& operator=(const HeadlessSettings&) = delete;

  ItemCollections collections;
  Options options;
  SettingsStorage& storage() { return storage_; }

 private:
  class StderrNotice : public RecoveryNotice {
   public:
    void Show(const std::string& text) override;
  };

  std::unique_ptr<OptionStore> option_store_;
  StderrNotice notice_;
  SettingsStorage storage_;
};
