/*
 * Holds the parts of a writer that deal with its state and its names rather than with the disk.
 * Moving hands over the file in progress with all that is known about it, and a writer that is
 * destroyed or assigned to abandons its own file first. NextTemporaryName and IsTemporaryNameOf
 * are a pair: a change to the form of the name must be made in both, or leftover files are no
 * longer recognised.
 */
#include "files/atomic_file_writer.h"

#include <atomic>
#include <chrono>
#include <utility>

#ifdef _WIN32
#include <process.h>
#define TARVO_PROCESS_ID _getpid
#else
#include <unistd.h>
#define TARVO_PROCESS_ID getpid
#endif

namespace {

// Shared by all writers of the process, and atomic so that it can be set while another thread
// reads it.
std::atomic<AtomicFileWriter::FolderSync> folder_sync_override{nullptr};

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(AtomicFileWriter&& other) noexcept
    : target_(std::move(other.target_)),
      temporary_(std::move(other.temporary_)),
      error_(std::move(other.error_)),
      warning_(std::move(other.warning_)),
      handle_(std::move(other.handle_)),
      failed_(other.failed_),
      target_in_use_(other.target_in_use_),
      durability_(other.durability_),
      target_mode_(other.target_mode_),
      written_(other.written_),
      sent_(other.sent_) {}

AtomicFileWriter& AtomicFileWriter::operator=(AtomicFileWriter&& other) noexcept {
  if (this != &other) {
    // Has to come before the members are replaced: afterwards the name of this writer's own
    // temporary file would be lost and the file left behind.
    Abandon();
    target_ = std::move(other.target_);
    temporary_ = std::move(other.temporary_);
    error_ = std::move(other.error_);
    warning_ = std::move(other.warning_);
    handle_ = std::move(other.handle_);
    failed_ = other.failed_;
    target_in_use_ = other.target_in_use_;
    durability_ = other.durability_;
    target_mode_ = other.target_mode_;
    written_ = other.written_;
    sent_ = other.sent_;
  }
  return *this;
}

AtomicFileWriter::~AtomicFileWriter() { Abandon(); }

// The process id tells processes apart, the counter writers within one, and the clock
// keeps a name that a killed process left behind from being met again at once.
std::string AtomicFileWriter::NextTemporaryName() {
  static std::atomic<std::uint64_t> counter{0};
  const auto ticks = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  // For the target "list.txt" this gives a name such as "list.txt.4120-1-53817.tmp", in the same
  // folder as the target.
  return target_ + "." + std::to_string(TARVO_PROCESS_ID()) + "-" + std::to_string(++counter) + "-" +
         std::to_string(ticks % 100000) + ".tmp";
}

bool AtomicFileWriter::IsTemporaryNameOf(std::string_view target_name, std::string_view name) {
  constexpr std::string_view kSuffix = ".tmp";
  // The length is tested first, which keeps the index and the cuts below within the name. It also
  // stops the dot of ".tmp" from serving as the separator: "a.tmp" is too short for the target
  // "a".
  if (name.size() < target_name.size() + 1 + kSuffix.size() || name.substr(0, target_name.size()) != target_name ||
      name[target_name.size()] != '.' || name.substr(name.size() - kSuffix.size()) != kSuffix) {
    return false;
  }
  // "<pid>-<counter>-<ticks>", as NextTemporaryName makes them.
  std::string_view middle = name.substr(target_name.size() + 1, name.size() - target_name.size() - 1 - kSuffix.size());
  // "12-3-456" passes as three numbers. "12--456" fails on its empty part, and "1-2-3-4" because
  // the last part, "3-4", holds a dash.
  for (int part = 0; part < 3; ++part) {
    const std::size_t dash = part < 2 ? middle.find('-') : middle.size();
    if (dash == std::string_view::npos || !AllDigits(middle.substr(0, dash))) return false;
    middle.remove_prefix(part < 2 ? dash + 1 : dash);
  }
  return middle.empty();
}

void AtomicFileWriter::OverrideFolderSync(FolderSync sync) { folder_sync_override = sync; }

AtomicFileWriter::FolderSync AtomicFileWriter::FolderSyncOverride() { return folder_sync_override; }

// Returns false so that a caller can record the reason and fail in one statement; failed_ is left
// as it is.
bool AtomicFileWriter::Fail(std::string why) {
  error_ = std::move(why);
  return false;
}
