#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Replaces a file so that it is never seen half-written: the new contents go to a
// temporary file beside the target, are flushed to disk, and only then take the
// target's place in one rename. Until Commit succeeds the target is untouched; an
// abandoned or failed write removes the temporary file.
class AtomicFileWriter {
 public:
  AtomicFileWriter() = default;
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
  AtomicFileWriter(AtomicFileWriter&& other) noexcept;
  AtomicFileWriter& operator=(AtomicFileWriter&& other) noexcept;
  ~AtomicFileWriter();

  // Creates the temporary file (|temporary|, or |target| + ".tmp" when empty). False,
  // and nothing created, when |target| is read-only or a folder, or the temporary file
  // cannot be created.
  bool Open(const std::string& target, const std::string& temporary = {});
  // Appends bytes; a failure is remembered and makes Commit fail.
  bool Write(std::string_view bytes);
  // Flushes, closes and renames over the target. False: the target is as it was.
  bool Commit();
  // Removes the temporary file; the target is as it was.
  void Abandon();

  bool is_open() const { return handle_ != kNoHandle; }

 private:
  static constexpr std::intptr_t kNoHandle = -1;

  bool FlushAndClose();  // false when the data may not have reached the disk

  std::string target_;
  std::string temporary_;
  std::intptr_t handle_ = kNoHandle;  // a file descriptor or a HANDLE
  bool failed_ = false;
  std::uint32_t target_mode_ = 0;  // POSIX: the permission bits the target had, 0 = none
};
