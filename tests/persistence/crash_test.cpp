#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "crash_state.h"
#include "files/file_operations.h"
#include "persistence/file_option_store.h"
#include "persistence/recovery_notice.h"
#include "persistence/settings_reader.h"
#include "persistence/settings_storage.h"
#include "persistence/settings_writer.h"
#include "persistence_fixtures.h"
#include "saver_process.h"

using namespace persistence_test;

namespace {

class CountingNotice : public RecoveryNotice {
 public:
  void Show(const std::string& text) override {
    ++shown;
    last = text;
  }
  void ShowDamaged(const std::string& text) override { damaged.push_back(text); }
  int shown = 0;
  std::vector<std::string> damaged;  // a killed save never damages the settings file
  std::string last;
};

std::string SaverProgram() { return BuiltProgram(TARVO_CRASH_SAVER); }

int Rounds() {
  const char* rounds = std::getenv("TARVO_CRASH_ROUNDS");
  return rounds != nullptr && std::atoi(rounds) > 0 ? std::atoi(rounds) : 200;
}

std::vector<std::int64_t> Numbers(const std::string& text) {
  std::vector<std::int64_t> numbers;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) numbers.push_back(std::stoll(line));
  }
  return numbers;
}

}  // namespace

// A saver is killed at random moments, again and again. Every load afterwards must give
// exactly the state of the last finished save or of the one that was running, and the
// recovery message exactly when the backup was left behind. The first saver is killed as
// soon as it announces its first save, while no settings file exists yet; every later one
// at a random moment within two of its own cycles (announcement to announcement, as it
// took in that round) after its second announcement, so that kills land inside saves and
// between them whatever the speed or load of the machine.
TEST(SettingsCrash, AKilledSaveLeavesTheOldOrTheNewStateAndTheMessageExactlyWithTheBackup) {
  TestFolder folder;
  const SettingsPaths paths = SettingsPaths::InFolder(folder.path());
  std::mt19937 random(20240611);
  std::uniform_real_distribution<double> cycles(0.0, 2.0);
  const int rounds = Rounds();
  std::int64_t loaded_state = -1;  // no settings file yet
  int with_backup = 0;
  int with_new_state = 0;
  int with_old_state = 0;

  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    SaverProcess saver;
    ASSERT_TRUE(saver.Start(SaverProgram(), {folder.path(), std::to_string(loaded_state + 1)}));
    std::string first;
    ASSERT_TRUE(saver.ReadLine(first)) << "the saver ended before its first save";
    std::vector<std::int64_t> begun = {std::stoll(first)};
    if (round > 0) {
      const auto announced = std::chrono::steady_clock::now();
      std::string second;
      ASSERT_TRUE(saver.ReadLine(second)) << "the saver ended after its first save";
      const auto cycle = std::chrono::steady_clock::now() - announced;
      begun.push_back(std::stoll(second));
      std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::nanoseconds>(cycle * cycles(random)));
    }
    for (const std::int64_t number : Numbers(saver.KillAndDrain())) begun.push_back(number);

    // The last announced save may or may not have finished; the one before it has.
    const std::int64_t newest = begun.back();
    const std::int64_t finished = begun.size() >= 2 ? begun[begun.size() - 2] : loaded_state;
    const bool backup_present = FileIsPresent(paths.Backup);

    ItemCollections collections;
    Options options;
    FileOptionStore option_store(folder.File("options.ini"));
    CountingNotice notice;
    SettingsStorage storage(collections, options, option_store, notice, paths);
    storage.Load();
    EXPECT_EQ(notice.shown, backup_present ? 1 : 0);
    EXPECT_TRUE(notice.damaged.empty()) << notice.damaged.front();
    if (backup_present) {
      EXPECT_EQ(notice.last, SettingsStorage::kRecoveryMessage);
      EXPECT_FALSE(FileIsPresent(paths.Backup));
      ++with_backup;
    }

    const std::int64_t state = CrashStateNumber(collections);
    ASSERT_TRUE(state == finished || state == newest)
        << "loaded state " << state << ", expected " << finished << " or " << newest;
    (state == newest ? with_new_state : with_old_state)++;
    if (state >= 0) {
      ItemCollections expected;
      Options expected_options;
      BuildCrashState(state, expected, expected_options);
      ASSERT_EQ(WriteSettingsFile(collections), WriteSettingsFile(expected));
    } else {
      EXPECT_EQ(WriteSettingsFile(collections), Header() + Bytes({1, 0, 2, 0, 3, 0}));
    }
    // The options are written before the settings file is replaced: one step ahead at most.
    const std::int64_t options_state = static_cast<std::int64_t>(options.TimerInterval) - 1000;
    if (options.TimerInterval != 0 || state >= 0) {
      EXPECT_TRUE(options_state == finished || options_state == newest) << "options of state " << options_state;
      EXPECT_EQ(options.Execute, "run " + std::to_string(options_state));
    }
    loaded_state = state;
  }
  RecordProperty("rounds", rounds);
  RecordProperty("rounds_with_backup", with_backup);
  std::printf("crash test: %d kills, %d left the backup, %d loaded the newest state, %d the one before\n", rounds,
              with_backup, with_new_state, with_old_state);
  // Kills that never land inside a save would prove nothing.
  EXPECT_GT(with_backup, 0);
  EXPECT_GT(with_new_state, 0);
}

// Two programs saving into one folder at once, as two instances of the window program
// may: each save writes a temporary file of its own, so a reader only ever finds a whole
// settings file of one state or another, and so does the next start after both are killed.
TEST(SettingsCrash, TwoSaversInOneFolderNeverLetAReaderSeeAPartFile) {
  TestFolder folder;
  const SettingsPaths paths = SettingsPaths::InFolder(folder.path());
  SaverProcess first;
  SaverProcess second;
  ASSERT_TRUE(first.Start(SaverProgram(), {folder.path(), "0", "--go-on"}));
  ASSERT_TRUE(second.Start(SaverProgram(), {folder.path(), "50000", "--go-on"}));
  std::string line;
  ASSERT_TRUE(first.ReadLine(line)) << "the first saver ended before its first save";
  ASSERT_TRUE(second.ReadLine(line)) << "the second saver ended before its first save";

  auto expect_whole = [](const std::string& bytes, const char* when) {
    ItemCollections loaded;
    if (!ReadItems(bytes, loaded)) {
      ADD_FAILURE() << when << ": a settings file of " << bytes.size() << " bytes is not whole";
      return std::int64_t{-3};
    }
    const std::int64_t state = CrashStateNumber(loaded);
    if (state < 0) {
      ADD_FAILURE() << when << ": no state in a whole file";
      return state;
    }
    ItemCollections expected;
    Options options;
    BuildCrashState(state, expected, options);
    EXPECT_EQ(WriteSettingsFile(loaded), WriteSettingsFile(expected)) << when << ": state " << state;
    return state;
  };

  // Read on until both savers have been seen replacing the file many times.
  std::set<std::int64_t> seen_first;
  std::set<std::int64_t> seen_second;
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while ((seen_first.size() < 20 || seen_second.size() < 20) && std::chrono::steady_clock::now() < bound &&
         !testing::Test::HasFailure()) {
    std::string bytes;
    if (ReadFileContents(paths.Settings, bytes) != FileReadResult::Read) continue;  // before the first rename
    const std::int64_t state = expect_whole(bytes, "while both save");
    (state >= 50000 ? seen_second : seen_first).insert(state);
  }
  first.KillAndDrain();
  second.KillAndDrain();
  EXPECT_GE(seen_first.size(), 20u) << "the first saver was seen too seldom to prove anything";
  EXPECT_GE(seen_second.size(), 20u) << "the second saver was seen too seldom to prove anything";

  std::string last;
  ASSERT_EQ(ReadFileContents(paths.Settings, last), FileReadResult::Read);
  expect_whole(last, "after both were killed");
}
