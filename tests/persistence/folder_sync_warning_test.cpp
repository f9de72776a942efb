// Windows syncs no folder (the rename is written through), so these are native only.
#ifndef _WIN32

#include <gtest/gtest.h>

#include <string>

#include "files/atomic_file_writer.h"
#include "persistence/file_option_store.h"
#include "persistence/item_file.h"
#include "persistence/recovery_notice.h"
#include "persistence/settings_storage.h"
#include "persistence/settings_writer.h"
#include "persistence_fixtures.h"

using namespace persistence_test;

namespace {

class NoNotice : public RecoveryNotice {
 public:
  void Show(const std::string&) override {}
  void ShowDamaged(const std::string&) override {}
};

// As a disk that reports an error for the folder's flush.
class FailingFolderSync {
 public:
  FailingFolderSync() {
    AtomicFileWriter::OverrideFolderSync([](const std::string& folder, std::string& why) {
      synced_folder() = folder;
      why = "Input/output error";
      return false;
    });
  }
  ~FailingFolderSync() { AtomicFileWriter::OverrideFolderSync(nullptr); }
  static std::string& synced_folder() {
    static std::string folder;
    return folder;
  }
};

std::string ExpectedWarning(const std::string& folder) {
  return "the folder '" + folder +
         "' could not be synced to disk (Input/output error): the new file is in place but may not survive a power cut";
}

}  // namespace

TEST(FolderSyncWarning, ASaveWhoseFolderCannotBeSyncedIsInPlaceAndSaysSo) {
  TestFolder folder;
  ItemCollections collections;
  Options options;
  FileOptionStore option_store(folder.File("options.ini"));
  NoNotice notice;
  SettingsStorage storage(collections, options, option_store, notice, SettingsPaths::InFolder(folder.path()));
  collections.AddTemplate().Name = "kept";
  std::string why;
  std::string warning = "stale";
  {
    FailingFolderSync failing;
    ASSERT_TRUE(storage.Save(&why, &warning));
    EXPECT_EQ(FailingFolderSync::synced_folder(), folder.path());
  }
  EXPECT_EQ(warning, ExpectedWarning(folder.path()));
  EXPECT_EQ(Contents(folder.File("tarvo.cfg")), WriteSettingsFile(collections));

  // The next save whose folder syncs says nothing.
  ASSERT_TRUE(storage.Save(&why, &warning));
  EXPECT_EQ(warning, "");

  // An item file is a save the user asked for as well.
  FailingFolderSync failing;
  const std::vector<const DocumentTemplate*> chosen = {collections.Templates()[0].get()};
  ASSERT_TRUE(ExportTemplates(collections, chosen, folder.File("kept.tvi"), &why, &warning));
  EXPECT_EQ(warning, ExpectedWarning(folder.path()));
  EXPECT_TRUE(Exists(folder.File("kept.tvi")));
}

// Documents are written again at every check and never synced, so they never warn.
TEST(FolderSyncWarning, AnUnsyncedWriteNeverSyncsItsFolder) {
  TestFolder folder;
  FailingFolderSync failing;
  FailingFolderSync::synced_folder().clear();
  AtomicFileWriter writer;
  ASSERT_TRUE(writer.Open(folder.File("news.html"), AtomicFileWriter::Durability::Unsynced));
  ASSERT_TRUE(writer.Write("<p>news</p>"));
  ASSERT_TRUE(writer.Commit());
  EXPECT_EQ(writer.Warning(), "");
  EXPECT_EQ(FailingFolderSync::synced_folder(), "");
}

#endif
