#include "persistence/settings_storage.h"

#include <algorithm>
#include <vector>

#include "persistence/atomic_file_writer.h"
#include "persistence/file_operations.h"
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

  char* Reserve(std::size_t size) override {
    if (buffer_.size() - used_ < size) {
      Flush();
      if (buffer_.size() < size) buffer_.resize(size);  // one record larger than a chunk
    }
    return buffer_.data() + used_;
  }
  void Commit(const char* end) override { used_ = static_cast<std::size_t>(end - buffer_.data()); }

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
    ChunkedFileOutput output(file);
    std::string header;
    WriteHeader(header);
    output.Append(header);
    SaveOptions(options_, option_store_);
    WriteAllSections(output, collections_);
    saved = output.Flush() && file.Commit();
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
