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

AtomicFileWriter::AtomicFileWriter(AtomicFileWriter&& other) noexcept
    : target_(std::move(other.target_)),
      temporary_(std::move(other.temporary_)),
      error_(std::move(other.error_)),
      handle_(std::move(other.handle_)),
      failed_(other.failed_),
      target_in_use_(other.target_in_use_),
      durability_(other.durability_),
      target_mode_(other.target_mode_),
      written_(other.written_),
      sent_(other.sent_) {}

AtomicFileWriter& AtomicFileWriter::operator=(AtomicFileWriter&& other) noexcept {
  if (this != &other) {
    Abandon();
    target_ = std::move(other.target_);
    temporary_ = std::move(other.temporary_);
    error_ = std::move(other.error_);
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
  return target_ + "." + std::to_string(TARVO_PROCESS_ID()) + "-" + std::to_string(++counter) + "-" +
         std::to_string(ticks % 100000) + ".tmp";
}

bool AtomicFileWriter::Fail(std::string why) {
  error_ = std::move(why);
  return false;
}
