#include "persistence/settings_storage.h"

#include <algorithm>
#include <new>
#include <vector>

#include "files/atomic_file_writer.h"
#include "files/file_operations.h"
#include "files/temporary_file_sweep.h"
#include "persistence/option_store.h"
#include "persistence/recovery_notice.h"
#include "persistence/settings_reader.h"
#include "persistence/settings_writer.h"

namespace {

constexpr std::string_view kSettingsName = "tarvo.cfg";

// Passes the writers' bytes to the file in large pieces, so that a big settings file
// never has to be held in memory whole.
class ChunkedFileOutput : public SettingsOutput {
 public:
  static constexpr std::size_t kChunk = 1 << 20;

  explicit ChunkedFileOutput(AtomicFileWriter& file) : file_(file), buffer_(kChunk) {}

  char* ReserveRoom(std::size_t size) override {
    if (buffer_.size() - used_ < size) {
      Flush();
      if (buffer_.size() < size) buffer_.resize(size);  // one record larger than a chunk
    }
    return buffer_.data() + used_;
  }
  void CommitRoom(const char* end) override { used_ = static_cast<std::size_t>(end - buffer_.data()); }

  void Append(std::string_view bytes) {
    char* at = Reserve(bytes.size());
    std::copy(bytes.begin(), bytes.end(), at);
    Commit(at + bytes.size());
  }

  // False when any write failed.
  bool Flush() {
    if (used_ > 0 && !file_.Write(std::string_view(buffer_.data(), used_))) ok_ = false;
    used_ = 0;
    return ok_;
  }

 private:
  AtomicFileWriter& file_;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
  bool ok_ = true;
};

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
  paths.Damaged = paths.Settings + ".damaged";
  return paths;
}

SettingsStorage::SettingsStorage(ItemCollections& collections, Options& options, OptionStore& option_store,
                                 RecoveryNotice& notice, SettingsPaths paths)
    : collections_(collections),
      options_(options),
      option_store_(option_store),
      notice_(notice),
      paths_(std::move(paths)) {}

bool SettingsStorage::Save(std::string* why, std::string* warning) {
  std::lock_guard<std::mutex> lock(lock_);
  if (unreadable_) {
    if (why != nullptr) *why = "it could not be read when the settings were loaded, so it is kept as it is";
    return false;
  }
  // The message box of a load runs a message loop that may come here: saving now would
  // write the state the load is about to replace over the file it is about to read.
  if (loading_) {
    if (why != nullptr) *why = "the settings are being loaded";
    return false;
  }
  // The old file is only ever renamed over, never written in place, so a second name for
  // it keeps its bytes as well as a copy would. Fails harmlessly when there is none yet.
  if (link_backups_) {
    LinkOrCopyFile(paths_.Settings, paths_.Backup);
  } else {
    CopyFileOver(paths_.Settings, paths_.Backup);
  }
  bool saved = false;
  AtomicFileWriter file;
  if (file.Open(paths_.Settings)) {
    ChunkedFileOutput output(file);
    std::string header;
    WriteHeader(header);
    output.Append(header);
    // Only what this process changed: another may have set an option meanwhile.
    Options now;
    OptionFields changed;
    {
      std::lock_guard<std::recursive_mutex> data(collections_.DataLock());
      now = options_;
      changed = ChangedOptions(now, stored_options_);
    }
    if (changed.any() && SaveOptions(now, option_store_, changed)) stored_options_ = now;
    WriteAllSections(output, collections_);
    saved = output.Flush() && file.Commit();
  }
  if (!saved && why != nullptr) *why = file.Error();
  if (saved && warning != nullptr) *warning = file.Warning();
  DeleteFileAnyway(paths_.Backup);
  return saved;
}

std::string SettingsStorage::DamagedMessage(const SettingsPaths& paths, bool copied, const std::string& why) {
  std::string text = "The settings file '" + paths.Settings + "' is damaged and was read only as far as it goes. ";
  if (copied) return text + "A copy of it as it was has been kept in '" + paths.Damaged + "'.";
  return text + "No copy of it could be kept in '" + paths.Damaged + "' (" + why + ").";
}

LoadResult SettingsStorage::Load(std::string* why) {
  std::unique_lock<std::mutex> lock(lock_);
  SweepAbandonedTemporaryFiles(paths_.Settings);
  SweepAbandonedTemporaryFiles(paths_.Damaged);
  if (FileIsPresent(paths_.Backup)) {
    CopyFileOver(paths_.Settings, paths_.SettingsCopy);
    CopyFileOver(paths_.Backup, paths_.BackupCopy);
    // A message box runs a message loop, which may come back here to save.
    loading_ = true;
    lock.unlock();
    notice_.Show(std::string(kRecoveryMessage));
    lock.lock();
    loading_ = false;
    DeleteFileAnyway(paths_.Backup);
  }
  std::string contents;
  std::string reason;
  const FileReadResult read = ReadFileContents(paths_.Settings, contents, &reason);
  {
    // A check finishing meanwhile reads the options under the data lock.
    std::lock_guard<std::recursive_mutex> data(collections_.DataLock());
    options_.Reset();
    collections_.Clear();
    LoadOptions(options_, option_store_);
    stored_options_ = options_;
  }
  LoadResult result = read == FileReadResult::Read      ? LoadResult::Loaded
                      : read == FileReadResult::Missing ? LoadResult::Missing
                                                        : LoadResult::Unreadable;
  if (result == LoadResult::Loaded) {
    try {
      if (!ReadItems(contents, collections_)) result = LoadResult::Damaged;
    } catch (const std::bad_alloc&) {
      collections_.Clear();
      result = LoadResult::Unreadable;
      reason = "not enough memory to read it";
    }
  }
  std::string damaged_message;
  if (result == LoadResult::Damaged) {
    // Kept before anything can save over it: the rest of the file is only in there.
    DeleteFileAnyway(paths_.Damaged);
    AtomicFileWriter copy;
    const bool copied = copy.Open(paths_.Damaged) && copy.Write(contents) && copy.Commit();
    damaged_message = DamagedMessage(paths_, copied, copy.Error());
  }
  collections_.ResolveStyles();
  collections_.SortSites();
  unreadable_ = result == LoadResult::Unreadable;
  if (result == LoadResult::Unreadable && why != nullptr) *why = reason;
  lock.unlock();
  if (!damaged_message.empty()) notice_.ShowDamaged(damaged_message);
  return result;
}
