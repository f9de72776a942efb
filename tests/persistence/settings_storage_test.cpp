/*
 * Exercises loading and saving the settings against real files in a temporary folder, checking
 * both the results returned and what is left on disk. Most tests build a Program, let Load or Save
 * run, then compare raw bytes, names in the folder and the messages a recording notice collected.
 * The order of a save runs through many of them: the old settings file gets a backup, the options
 * are stored, the new file takes the old one's place and the backup goes. A backup found by Load
 * therefore means that a save was cut short. Failure cases provoke refusals with read-only files,
 * folders, pipes and size limits.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "persistence/file_option_store.h"
#include "persistence/recovery_notice.h"
#include "persistence/settings_reader.h"
#include "persistence/settings_storage.h"
#include "persistence/settings_writer.h"
#include "persistence_fixtures.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

using namespace persistence_test;

namespace {

// Collects messages in place of displaying them, so a test can check the text and, through the
// vector sizes, that a message came exactly once. Recovery messages and damage messages are kept
// apart because a load can give one without the other.
class RecordingNotice : public RecoveryNotice {
 public:
  void Show(const std::string& text) override { shown.push_back(text); }
  void ShowDamaged(const std::string& text) override { damaged.push_back(text); }
  std::vector<std::string> shown;
  std::vector<std::string> damaged;
};

// The program's state in one test folder: collections, options and their storage.
struct Program {
  explicit Program(const TestFolder& folder)
      : option_store(folder.File("options.ini")),
        storage(collections, options, option_store, notice, SettingsPaths::InFolder(folder.path())) {}

  ItemCollections collections;
  Options options;
  FileOptionStore option_store;
  RecordingNotice notice;
  // Must stay the last member: it works on the collections, options, store and notice above, so
  // they have to be constructed before it and destroyed after it.
  SettingsStorage storage;
};

class SettingsStorageTest : public testing::Test {
 protected:
  std::string Cfg() const { return folder.File("tarvo.cfg"); }
  std::string Bak() const { return folder.File("tarvo-bak.cfg"); }
  // Temporary files left in the folder: a save removes its own.
  std::vector<std::string> TemporaryFiles() const {
    std::vector<std::string> names;
    // Looks only at the top level of the folder; files in subfolders are not seen.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
      if (entry.path().extension() == ".tmp") names.push_back(entry.path().filename().string());
    }
    return names;
  }

  TestFolder folder;
};

}  // namespace

TEST(SettingsPathsNaming, DerivesTheBackupNamesFromTheSettingsFile) {
  // An empty folder gives bare names, with no separator in front that would point at the root.
  const SettingsPaths bare = SettingsPaths::InFolder("");
  EXPECT_EQ(bare.Settings, "tarvo.cfg");
  EXPECT_EQ(bare.Backup, "tarvo-bak.cfg");
  EXPECT_EQ(bare.SettingsCopy, "tarvo.cfg.bak");
  EXPECT_EQ(bare.BackupCopy, "tarvo-bak.cfg.bak");
  EXPECT_EQ(bare.Damaged, "tarvo.cfg.damaged");
  EXPECT_EQ(SettingsPaths::InFolder("a/b").Backup, "a/b/tarvo-bak.cfg");
  // The "-bak" goes before the extension of the file name only. The dot in the folder "x.y" is not
  // an extension, so "settings" becomes "settings-bak" and the folder keeps its name.
  EXPECT_EQ(SettingsPaths::ForSettingsFile("x.y/settings").Backup, "x.y/settings-bak");
  // Two steps: "my.cfg" becomes the backup "my-bak.cfg", and its copy then gets ".bak" appended.
  EXPECT_EQ(SettingsPaths::ForSettingsFile("dir/my.cfg").BackupCopy, "dir/my-bak.cfg.bak");
}

TEST_F(SettingsStorageTest, FirstStartHasNoMessageAndTheFirstSaveLeavesOnlyTheSettingsFile) {
  Program program(folder);
  EXPECT_EQ(program.storage.Load(), LoadResult::Missing);
  EXPECT_TRUE(program.notice.shown.empty());
  EXPECT_EQ(Describe(program.collections), "");
  EXPECT_EQ(program.options, Options());

  EXPECT_TRUE(program.storage.Save());
  // Empty collections still write their three sections: each number 1, 2 and 3 is followed
  // directly by the 0 that ends its list.
  EXPECT_EQ(Contents(Cfg()), Header() + Bytes({1, 0, 2, 0, 3, 0}));
  // With no earlier settings file there is nothing to back up.
  EXPECT_FALSE(Exists(Bak()));
  EXPECT_EQ(TemporaryFiles(), std::vector<std::string>{});
}

TEST_F(SettingsStorageTest, SavedItemsAndOptionsLoadBackSortedAndResolved) {
  std::string expected_file;
  {
    Program program(folder);
    FillRandom(program.collections, 5, 8, 4);
    program.collections.AddTemplate();
    // Index 0 refers to the first template. Only the index can be stored, so the pointer to the
    // style has to be worked out again after loading.
    program.collections.AddOutputFile().StyleIndex = 0;
    program.options = {true, false, 90, 7, "notify --all \"x\""};
    ASSERT_TRUE(program.storage.Save());
    expected_file = WriteSettingsFile(program.collections);
    EXPECT_EQ(Contents(Cfg()), expected_file);
  }
  Program program(folder);
  // Values set before the load must vanish: loading replaces what is in memory and does not merge
  // with it.
  program.collections.AddSite().Name = "left over";
  program.options.Execute = "left over";
  ASSERT_EQ(program.storage.Load(), LoadResult::Loaded);
  EXPECT_TRUE(program.notice.damaged.empty());
  EXPECT_EQ(program.options, (Options{true, false, 90, 7, "notify --all \"x\""}));

  // The expected state is built by hand from the same bytes: read the items, resolve the styles,
  // then sort the sites. Load has to do all three to match.
  ItemCollections expected;
  ReadItems(expected_file, expected);
  expected.ResolveStyles();
  expected.SortSites();
  EXPECT_EQ(Describe(program.collections), Describe(expected));
  auto sites = program.collections.Sites();
  // Asks whether a site belongs before its predecessor, so neighbours with equal names pass.
  for (std::size_t i = 1; i < sites->size(); ++i) EXPECT_FALSE(NameBefore(*(*sites)[i], *(*sites)[i - 1]));
  for (const auto& file : program.collections.OutputFiles()) {
    ASSERT_NE(file->Style, nullptr);
    EXPECT_EQ(file->Style, program.collections.Templates()[static_cast<std::size_t>(file->StyleIndex)].get());
  }
}

TEST_F(SettingsStorageTest, ASaveWritesOnlyTheOptionsThisProgramChangedSoAnotherProgramsSettingStays) {
  Program window(folder);
  // This load fixes what the window program regards as stored. Later saves compare against it to
  // find the options the program itself changed.
  ASSERT_EQ(window.storage.Load(), LoadResult::Missing);
  TestFolder elsewhere;
  {
    // "tarvo options set" while the window program runs: the same store, another folder.
    Program command(elsewhere);
    FileOptionStore shared(folder.File("options.ini"));
    Options set;
    ASSERT_TRUE(LoadOptions(set, shared));
    set.WarnAfterFailures = 5;
    set.Execute = "notify";
    // Only the fields that differ from the defaults are written, here WarnAfterFailures and
    // Execute.
    ASSERT_TRUE(SaveOptions(set, shared, ChangedOptions(set, Options())));
  }
  window.options.ViewMode = Options::kViewList;
  ASSERT_TRUE(window.storage.Save());
  // The second save matters: it must not take the other program's values, which differ from those
  // in the window's memory, for changes of its own and write them back.
  ASSERT_TRUE(window.storage.Save());
  Options read;
  ASSERT_TRUE(LoadOptions(read, window.option_store));
  // ViewMode comes from the window, "notify" and 5 from the other program; the rest are defaults.
  EXPECT_EQ(read, (Options{false, true, 0, Options::kViewList, "notify", 5, false}));

  // What it changes itself it writes, over what was stored.
  window.options.Execute = "mine";
  ASSERT_TRUE(window.storage.Save());
  ASSERT_TRUE(LoadOptions(read, window.option_store));
  EXPECT_EQ(read.Execute, "mine");
  EXPECT_EQ(read.WarnAfterFailures, 5u);
}

TEST_F(SettingsStorageTest, LoadingWithoutASettingsFileEmptiesEverythingAndTakesTheStoredOptions) {
  Program program(folder);
  FillRandom(program.collections, 9, 3, 2);
  program.options = {true, false, 5, 2, "old"};
  // Only one key is stored. Its 42 replaces the 5 in memory, while the options absent from the
  // file return to their defaults: the view goes from 2 to 1 and the command from "old" to empty.
  Store(folder.File("options.ini"), "Timer Interval=42\n");
  EXPECT_EQ(program.storage.Load(), LoadResult::Missing);
  EXPECT_EQ(Describe(program.collections), "");
  EXPECT_EQ(program.options, (Options{false, true, 42, 1, ""}));
}

TEST_F(SettingsStorageTest, ABackupAtLoadMakesBothCopiesShowsTheMessageOnceAndIsRemoved) {
  // The two files differ only in the site name, which shows later which of them was loaded and
  // which copy came from which file.
  const std::string settings = Header() + Bytes({1, 4}) + StringField(10, "newest") + Bytes({0, 0});
  const std::string backup = Header() + Bytes({1, 4}) + StringField(10, "older") + Bytes({0, 0});
  Store(Cfg(), settings);
  Store(Bak(), backup);
  // Copies from an earlier recovery must be overwritten, even when one of them is read-only.
  Store(folder.File("tarvo.cfg.bak"), "stale");
  Store(folder.File("tarvo-bak.cfg.bak"), "stale");
  SetReadOnly(folder.File("tarvo.cfg.bak"), true);  // a copy of a read-only settings file

  Program program(folder);
  program.storage.Load();
  ASSERT_EQ(program.notice.shown.size(), 1u);
  EXPECT_EQ(program.notice.shown[0], SettingsStorage::kRecoveryMessage);
  EXPECT_EQ(Contents(folder.File("tarvo.cfg.bak")), settings);
  EXPECT_EQ(Contents(folder.File("tarvo-bak.cfg.bak")), backup);
  EXPECT_FALSE(Exists(Bak()));
  ASSERT_EQ(program.collections.Sites()->size(), 1u);
  // The settings file is loaded, not the backup, because it is the more recent of the two.
  EXPECT_EQ((*program.collections.Sites())[0]->Name, "newest");

  // The first load removed the backup, so a second one finds no trace of an interrupted save and
  // stays quiet.
  program.storage.Load();
  EXPECT_EQ(program.notice.shown.size(), 1u);
}

TEST_F(SettingsStorageTest, TheMessageTextIsExact) {
  EXPECT_EQ(std::string(SettingsStorage::kRecoveryMessage),
            "A backup copy of Tarvo Brindlewick's configuration was found ('tarvo-bak.cfg'), indicating that the "
            "original settings may be corrupt. Backup copies of both have been made in Tarvo Brindlewick's "
            "directory ('tarvo.cfg.bak' and 'tarvo-bak.cfg.bak').\r\n\r\nTarvo Brindlewick will attempt to load the "
            "most recent but possibly corrupt version of the file. If there is a problem with it, copy the backup "
            "file over 'tarvo.cfg' and try running Tarvo Brindlewick again.");
  EXPECT_STREQ(RecoveryNotice::kRecoveryCaption, "Tarvo Brindlewick Recovery");
}

TEST_F(SettingsStorageTest, ABackupWithoutSettingsFileStillShowsTheMessage) {
  Store(Bak(), "partial");
  Program program(folder);
  // The backup is not loaded in place of the missing file; the user gets the message and a copy to
  // restore by hand.
  EXPECT_EQ(program.storage.Load(), LoadResult::Missing);
  EXPECT_EQ(program.notice.shown.size(), 1u);
  EXPECT_EQ(Contents(folder.File("tarvo-bak.cfg.bak")), "partial");
  EXPECT_FALSE(Exists(folder.File("tarvo.cfg.bak")));
  EXPECT_FALSE(Exists(Bak()));
}

TEST_F(SettingsStorageTest, AReadOnlySettingsFileStaysAsItWasAndNoBackupRemains) {
  // Section 2 holds one item without fields here: 4 opens it, the first 0 ends the item and the
  // second ends the section.
  const std::string old = Header() + Bytes({1, 0, 2, 4, 0, 0, 3, 0});
  Store(Cfg(), old);
  SetReadOnly(Cfg(), true);
  Program program(folder);
  program.collections.AddSite();
  program.options.Execute = "not saved";
  // On POSIX systems, replacing a file by renaming depends on the folder's permissions, not on the
  // file's, so the read-only state has to be respected by the save itself.
  EXPECT_FALSE(program.storage.Save());
  EXPECT_EQ(Contents(Cfg()), old);
  EXPECT_FALSE(Exists(Bak()));
  EXPECT_EQ(TemporaryFiles(), std::vector<std::string>{});
  // As when the settings file cannot be opened: the options are not written either.
  EXPECT_FALSE(Exists(folder.File("options.ini")));
  SetReadOnly(Cfg(), false);
}

TEST_F(SettingsStorageTest, ASaveLeavesTheTemporaryFilesOfOtherWritersAlone) {
  // What another process is writing at this moment, under the old fixed name and under
  // a name of the kind every writer now makes.
  const std::string others[] = {folder.File("tarvo.cfg.tmp"), folder.File("tarvo.cfg.1-1-1.tmp")};
  for (const std::string& other : others) Store(other, "another writer's");
  Program program(folder);
  program.collections.AddTemplate();
  EXPECT_TRUE(program.storage.Save());
  EXPECT_EQ(Contents(Cfg()), WriteSettingsFile(program.collections));
  for (const std::string& other : others) EXPECT_EQ(Contents(other), "another writer's");
  // Both foreign files end in ".tmp" and are counted, so exactly two means that the save's own
  // temporary file is gone.
  EXPECT_EQ(TemporaryFiles().size(), 2u);
}

TEST_F(SettingsStorageTest, ADamagedSettingsFileIsKeptAsItWasBeforeAnythingSaves) {
  const std::string whole = Header() + Bytes({1, 4}) + StringField(10, "first") + Bytes({0, 4}) +
                            StringField(10, "second") + Bytes({0, 0, 2, 0, 3, 0});
  // Nine bytes go: the six closing bytes and the last three of the second site's name field, so
  // the file breaks off inside a field.
  const std::string cut = whole.substr(0, whole.size() - 9);
  Store(Cfg(), cut);
  // An older damaged copy must give way to the present file, or the user would be left with the
  // wrong one.
  Store(folder.File("tarvo.cfg.damaged"), "an older copy");
  Program program(folder);
  EXPECT_EQ(program.storage.Load(), LoadResult::Damaged);
  EXPECT_EQ(Contents(folder.File("tarvo.cfg.damaged")), cut);
  ASSERT_EQ(program.notice.damaged.size(), 1u);
  EXPECT_EQ(program.notice.damaged[0], SettingsStorage::DamagedMessage(program.storage.paths(), true, ""));
  const std::string& settings = program.storage.paths().Settings;
  EXPECT_EQ(program.notice.damaged[0],
            "The settings file '" + settings + "' is damaged and was read only as far as it goes. A copy of it as it "
            "was has been kept in '" + settings + ".damaged'.");
  EXPECT_TRUE(program.notice.shown.empty());
  // What is loaded is what the tolerant reader gives.
  ItemCollections expected;
  ReadItems(cut, expected);
  EXPECT_EQ(Describe(program.collections), Describe(expected));

  ASSERT_TRUE(program.storage.Save());
  // The save replaced the damaged file with a whole one, so the kept copy is now the only place
  // where the original bytes survive. The following load finds nothing wrong and adds no message.
  EXPECT_EQ(Contents(folder.File("tarvo.cfg.damaged")), cut);
  EXPECT_EQ(program.storage.Load(), LoadResult::Loaded);
  EXPECT_EQ(program.notice.damaged.size(), 1u);
}

TEST_F(SettingsStorageTest, ASettingsFileThatCouldNotBeReadIsNeverSavedOver) {
  // A folder under the settings name exists but cannot be read as a file, which must be told apart
  // from a missing file.
  std::filesystem::create_directory(Cfg());
  Program program(folder);
  std::string why;
  EXPECT_EQ(program.storage.Load(&why), LoadResult::Unreadable);
  EXPECT_FALSE(why.empty());
  program.collections.AddTemplate();
  // Memory does not hold what the unreadable file contained, so saving now would destroy it. The
  // refusal lasts until a later load succeeds.
  EXPECT_FALSE(program.storage.Save(&why));
  EXPECT_FALSE(why.empty());
  EXPECT_TRUE(std::filesystem::is_directory(Cfg()));

  // Once a load reads a settings file again, saving goes on.
  std::filesystem::remove(Cfg());
  // A missing file counts as a successful load too, since nothing on disk could be lost.
  EXPECT_EQ(program.storage.Load(), LoadResult::Missing);
  EXPECT_TRUE(program.storage.Save());
}

#ifndef _WIN32
TEST_F(SettingsStorageTest, ASymbolicLinkStaysALinkAndItsTargetTakesTheSave) {
  std::filesystem::create_directory(folder.File("elsewhere"));
  Store(folder.File("elsewhere/real.cfg"), Header() + Bytes({1, 0, 2, 0, 3, 0}));
  std::filesystem::create_symlink("elsewhere/real.cfg", Cfg());
  Program program(folder);
  ASSERT_EQ(program.storage.Load(), LoadResult::Loaded);
  program.collections.AddTemplate().Name = "saved through the link";
  ASSERT_TRUE(program.storage.Save());
  EXPECT_TRUE(std::filesystem::is_symlink(Cfg()));
  EXPECT_EQ(Contents(folder.File("elsewhere/real.cfg")), WriteSettingsFile(program.collections));
  EXPECT_EQ(TemporaryFiles(), std::vector<std::string>{});
  // The temporary file and the backup may be made beside the link's target, where TemporaryFiles
  // does not look, so this folder is checked separately.
  for (const auto& entry : std::filesystem::directory_iterator(folder.File("elsewhere"))) {
    EXPECT_EQ(entry.path().filename(), "real.cfg");
  }
}

TEST_F(SettingsStorageTest, ASettingsFileThatIsAPipeOrADeviceIsNeitherReadNorReplaced) {
  // Opening a pipe for reading waits until someone writes to it. The file type has to be checked
  // first, or the load would hang here.
  ASSERT_EQ(::mkfifo(Cfg().c_str(), 0600), 0);
  Program program(folder);
  std::string why;
  EXPECT_EQ(program.storage.Load(&why), LoadResult::Unreadable);
  EXPECT_EQ(why, "not a regular file");
  std::filesystem::remove(Cfg());
  // Reading this device does not end, and the link must be followed to discover what it is.
  std::filesystem::create_symlink("/dev/zero", Cfg());
  EXPECT_EQ(program.storage.Load(&why), LoadResult::Unreadable);
  EXPECT_TRUE(std::filesystem::is_symlink(Cfg()));
}
#endif

TEST_F(SettingsStorageTest, ASettingsFileThatIsAFolderIsNotReplaced) {
  std::filesystem::create_directory(Cfg());
  Program program(folder);
  // No load came before, so the refusal comes from the save's own look at the path, not from a
  // remembered failed load.
  EXPECT_FALSE(program.storage.Save());
  EXPECT_TRUE(std::filesystem::is_directory(Cfg()));
  EXPECT_FALSE(Exists(Bak()));
  EXPECT_EQ(TemporaryFiles(), std::vector<std::string>{});
}

TEST_F(SettingsStorageTest, SavesFromSeveralThreadsNeverOverlap) {
  Program program(folder);
  FillRandom(program.collections, 3, 40, 10);
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  // Four threads make 15 saves each, 60 in all, using the same settings, backup and options names.
  // The collections do not change meanwhile, so whichever save comes last must leave the same
  // bytes.
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 15; ++i) {
        if (!program.storage.Save()) ++failures;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(Contents(Cfg()), WriteSettingsFile(program.collections));
  EXPECT_FALSE(Exists(Bak()));
  EXPECT_EQ(TemporaryFiles(), std::vector<std::string>{});
}

#ifndef _WIN32
// A write that fails part-way (here: past the file size limit, as on a full disk).
TEST_F(SettingsStorageTest, AWriteThatFailsPartWayLeavesThePreviousSettingsFile) {
  Program program(folder);
  program.collections.AddTemplate().Name = "previous";
  ASSERT_TRUE(program.storage.Save());
  const std::string previous = Contents(Cfg());
  ::chmod(Cfg().c_str(), 0640);

  FillRandom(program.collections, 11, 200, 20);
  const std::string wanted = WriteSettingsFile(program.collections);
  // Guarantees that the new contents cannot fit under the 4096-byte limit set below, so the write
  // breaks off part-way.
  ASSERT_GT(wanted.size(), 8192u);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit limited = saved;
  // Lowers only the soft limit; the hard one stays, which allows the old value to be restored
  // afterwards.
  limited.rlim_cur = 4096;
  // Exceeding the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
  // write fail with an error that the save can handle.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  // The result is kept and checked only after the limit and the handler are restored, so that the
  // test's own output is not subject to them.
  const bool saved_ok = program.storage.Save();
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_FALSE(saved_ok);
  EXPECT_EQ(Contents(Cfg()), previous);
  EXPECT_EQ(TemporaryFiles(), std::vector<std::string>{});
  EXPECT_FALSE(Exists(Bak()));

  // The next save that can write replaces it, keeping the permissions the user gave it.
  ASSERT_TRUE(program.storage.Save());
  EXPECT_EQ(Contents(Cfg()), wanted);
  struct stat info {};
  ASSERT_EQ(::stat(Cfg().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}
#endif

#ifdef _WIN32
TEST_F(SettingsStorageTest, AHiddenSettingsFileStaysHiddenAfterASave) {
  Store(Cfg(), Header() + Bytes({1, 0, 2, 0, 3, 0}));
  ASSERT_TRUE(SetFileAttributesA(Cfg().c_str(), FILE_ATTRIBUTE_HIDDEN));
  // Some file systems accept the call without keeping the attribute; there is nothing to test
  // there.
  if ((GetFileAttributesA(Cfg().c_str()) & FILE_ATTRIBUTE_HIDDEN) == 0) GTEST_SKIP() << "no hidden files here";
  Program program(folder);
  program.collections.AddTemplate();
  ASSERT_TRUE(program.storage.Save());
  EXPECT_EQ(Contents(Cfg()), WriteSettingsFile(program.collections));
  EXPECT_NE(GetFileAttributesA(Cfg().c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
}
#endif

// The window program's message box runs a message loop, from which a save that a check
// asked for may come while the recovery message is shown.
TEST_F(SettingsStorageTest, ASaveWhileTheRecoveryMessageIsShownLeavesTheFileToTheLoad) {
  const std::string settings = Header() + Bytes({1, 4}) + StringField(10, "on disk") + Bytes({0, 0, 2, 0, 3, 0});
  Store(Cfg(), settings);
  Store(Bak(), settings);
  // Calls Save from inside Load, on the same thread. The save must return false at once, since
  // waiting for the load to finish would block both.
  struct SavingNotice : RecordingNotice {
    SettingsStorage* storage = nullptr;
    // Starts as true, so a false afterwards proves that the save was really tried and refused.
    bool saved = true;
    void Show(const std::string& text) override {
      RecordingNotice::Show(text);
      saved = storage->Save();
    }
  };
  ItemCollections collections;
  collections.AddSite().Name = "in memory";
  Options options;
  FileOptionStore option_store(folder.File("options.ini"));
  SavingNotice notice;
  SettingsStorage storage(collections, options, option_store, notice, SettingsPaths::InFolder(folder.path()));
  // Set afterwards because the storage needs the notice at construction and the notice needs the
  // storage.
  notice.storage = &storage;
  EXPECT_EQ(storage.Load(), LoadResult::Loaded);
  EXPECT_FALSE(notice.saved);
  // Had the save gone through, "in memory" would have replaced "on disk" before the load read the
  // file.
  EXPECT_EQ(Contents(Cfg()), settings);
  ASSERT_EQ(collections.Sites()->size(), 1u);
  EXPECT_EQ((*collections.Sites())[0]->Name, "on disk");
  EXPECT_TRUE(storage.Save());
}

namespace {

// Looks at the backup in the middle of a save: the options are written after the backup
// is made and before the new settings file takes the old one's place.
class BackupWatcher : public FileOptionStore {
 public:
  BackupWatcher(std::string path, std::string settings, std::string backup)
      : FileOptionStore(std::move(path)), settings_(std::move(settings)), backup_(std::move(backup)) {}

  // Records the state of the backup first and then stores the options as usual, so the save under
  // test goes on undisturbed.
  bool Save(const Options& options, OptionFields which) override {
    backup_contents = Contents(backup_);
    std::error_code error;
    // Compares the identity of the files, not their contents: true for two names of one file,
    // false for a copy. With the error code, a missing file gives false instead of an exception.
    same_file = std::filesystem::equivalent(settings_, backup_, error);
    return FileOptionStore::Save(options, which);
  }

  std::string backup_contents;
  bool same_file = false;

 private:
  std::string settings_;
  std::string backup_;
};

}  // namespace

TEST_F(SettingsStorageTest, TheBackupIsASecondNameOfTheOldFileOrACopyWhereThereAreNoLinks) {
  // A hard link works as a backup only if the new settings arrive as a separate file; writing into
  // the old one would change the backup as well. Both kinds must therefore show the old contents
  // during the save.
  for (const bool link : {true, false}) {
    SCOPED_TRACE(link ? "hard link" : "copy");
    TestFolder here;
    const SettingsPaths paths = SettingsPaths::InFolder(here.path());
    ItemCollections collections;
    Options options;
    BackupWatcher watcher(here.File("options.ini"), paths.Settings, paths.Backup);
    RecordingNotice notice;
    SettingsStorage storage(collections, options, watcher, notice, paths);
    storage.set_link_backups(link);
    collections.AddTemplate().Name = "old";
    ASSERT_TRUE(storage.Save());
    const std::string old = Contents(paths.Settings);

    // A backup that a save cut short left behind is replaced, not kept.
    Store(paths.Backup, "left behind");
    collections.AddTemplate().Name = "new";
    // The options must differ, because a save with unchanged options does not write them and the
    // watcher would not be called.
    options.Execute = "changed";
    ASSERT_TRUE(storage.Save());
    EXPECT_EQ(watcher.backup_contents, old);
#ifndef _WIN32
    EXPECT_EQ(watcher.same_file, link);
#endif
    EXPECT_EQ(Contents(paths.Settings), WriteSettingsFile(collections));
    EXPECT_FALSE(Exists(paths.Backup));

  }
}

#ifndef _WIN32
TEST_F(SettingsStorageTest, ASaveWithUnchangedOptionsLeavesTheOptionsFileAlone) {
  Program program(folder);
  program.options = {true, true, 30, 1, "notify"};
  ASSERT_TRUE(program.storage.Save());
  struct stat before {};
  ASSERT_EQ(::stat(folder.File("options.ini").c_str(), &before), 0);
  program.collections.AddTemplate();
  ASSERT_TRUE(program.storage.Save());
  struct stat after {};
  ASSERT_EQ(::stat(folder.File("options.ini").c_str(), &after), 0);
  // A write of the options puts a new file in place of the old, which gives it another inode
  // number. The same number therefore means that the file was not touched.
  EXPECT_EQ(after.st_ino, before.st_ino);

  // The counterpart: a change of one option must reach the file, which also proves that the inode
  // comparison notices a write.
  program.options.TimerInterval = 31;
  ASSERT_TRUE(program.storage.Save());
  ASSERT_EQ(::stat(folder.File("options.ini").c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);
  EXPECT_NE(Contents(folder.File("options.ini")).find("Timer Interval=31\n"), std::string::npos);
}
#endif
