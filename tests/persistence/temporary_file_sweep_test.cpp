#include "files/temporary_file_sweep.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "files/atomic_file_writer.h"
#include "persistence/file_option_store.h"
#include "persistence/recovery_notice.h"
#include "persistence/settings_storage.h"
#include "persistence_fixtures.h"
#include "saver_process.h"

using namespace persistence_test;

namespace {

namespace fs = std::filesystem;

class NoNotice : public RecoveryNotice {
 public:
  void Show(const std::string&) override {}
  void ShowDamaged(const std::string&) override {}
};

// Starts a writer in a process of its own; the path of its temporary file, or "".
std::string StartWriter(SaverProcess& writer, const std::string& target) {
  std::string temporary;
  if (!writer.Start(BuiltProgram(TARVO_HOLDING_WRITER), {target}) || !writer.ReadLine(temporary)) return "";
  if (!temporary.empty() && temporary.back() == '\r') temporary.pop_back();
  return temporary;
}

// Last written two minutes ago: what the clock shows after a killed save was left.
void BackDate(const std::string& path) {
  fs::last_write_time(fs::u8path(path), fs::last_write_time(fs::u8path(path)) - std::chrono::minutes(2));
}

}  // namespace

TEST(TemporaryFileSweep, TakesWhatKilledWritersLeftAndNeverAFileStillBeingWritten) {
  TestFolder folder;
  const std::string target = folder.File("tarvo.cfg");
  Store(target, "the settings");

  SaverProcess live;
  const std::string live_file = StartWriter(live, target);
  ASSERT_FALSE(live_file.empty());
  SaverProcess killed;
  const std::string killed_file = StartWriter(killed, target);
  ASSERT_FALSE(killed_file.empty());
  killed.KillAndDrain();
  ASSERT_TRUE(Exists(killed_file));
  BackDate(killed_file);
  const std::string young_file = folder.File("tarvo.cfg.7-1-5.tmp");
  Store(young_file, "left a moment ago");
  // Not what a writer of this target names its files, however alike.
  const std::string others[] = {folder.File("tarvo.cfg.tmp"),      folder.File("tarvo.cfg.notes.tmp"),
                                folder.File("tarvo.cfg.1-2.tmp"),  folder.File("tarvo.cfg.1-2-x.tmp"),
                                folder.File("tarvo.cfg.1-2-3.tmp.bak"), folder.File("tarvo-bak.cfg.1-2-3.tmp"),
                                folder.File("tarvo.cfg.damaged.1-2-3.tmp")};
  for (const std::string& other : others) Store(other, "someone else's");
  fs::create_directory(fs::u8path(folder.File("tarvo.cfg.4-5-6.tmp")));

  // Now: only the killed writer's file has gone unwritten for a minute.
  EXPECT_EQ(SweepAbandonedTemporaryFiles(target), 1u);
  EXPECT_FALSE(Exists(killed_file));
  EXPECT_TRUE(Exists(young_file));
  EXPECT_TRUE(Exists(live_file));

  // Two minutes on, everything is old; the live writer's lock still keeps its file.
  const auto later = std::chrono::system_clock::now() + std::chrono::minutes(2);
  EXPECT_EQ(SweepAbandonedTemporaryFiles(target, later), 1u);
  EXPECT_FALSE(Exists(young_file));
  EXPECT_TRUE(Exists(live_file));

  // Once that writer is killed, its file is one more left behind.
  live.KillAndDrain();
  EXPECT_EQ(SweepAbandonedTemporaryFiles(target, later), 1u);
  EXPECT_FALSE(Exists(live_file));

  EXPECT_EQ(Contents(target), "the settings");
  for (const std::string& other : others) EXPECT_EQ(Contents(other), "someone else's") << other;
  EXPECT_TRUE(fs::is_directory(fs::u8path(folder.File("tarvo.cfg.4-5-6.tmp"))));
}

TEST(TemporaryFileSweep, AWriterInThisProcessKeepsItsFileWhileItWrites) {
  TestFolder folder;
  const std::string target = folder.File("tarvo.cfg");
  const auto later = std::chrono::system_clock::now() + std::chrono::minutes(2);
  AtomicFileWriter writer;
  ASSERT_TRUE(writer.Open(target));
  ASSERT_TRUE(writer.Write("new settings"));
  EXPECT_EQ(SweepAbandonedTemporaryFiles(target, later), 0u);
  ASSERT_TRUE(writer.Commit());
  EXPECT_EQ(Contents(target), "new settings");
  EXPECT_EQ(SweepAbandonedTemporaryFiles(target, later), 0u);
}

// Every load sweeps beside the settings file, and beside the copy of a damaged one.
TEST(TemporaryFileSweep, LoadingTheSettingsSweepsBesideThem) {
  TestFolder folder;
  const SettingsPaths paths = SettingsPaths::InFolder(folder.path());
  Store(paths.Settings, Header() + Bytes({1, 0, 2, 0, 3, 0}));
  const std::string left[] = {paths.Settings + ".123-4-56789.tmp", paths.Damaged + ".9-9-9.tmp"};
  for (const std::string& file : left) {
    Store(file, "a killed save's");
    BackDate(file);
  }
  ItemCollections collections;
  Options options;
  FileOptionStore option_store(folder.File("options.ini"));
  NoNotice notice;
  SettingsStorage storage(collections, options, option_store, notice, paths);
  EXPECT_EQ(storage.Load(), LoadResult::Loaded);
  for (const std::string& file : left) EXPECT_FALSE(Exists(file)) << file;
}
