#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/unique_handle.h"

// Replaces a file so that it is never seen half-written: the new contents go to a
// temporary file of its own beside the target, are flushed to disk, and only then take
// the target's place in one rename. Until Commit succeeds the target is untouched; an
// abandoned or failed write removes the temporary file, and only that one, so that
// several writers, in one process or several, can replace the same target.
//
// A target that is a symbolic link stays a link: the file it finally names is replaced,
// in that file's folder. Only a regular file (or nothing) is ever replaced.
//
// The temporary file stays locked while it is written and until it has taken the
// target's place (an advisory lock natively; on Windows its handle shares nothing), so
// that a sweep of the files of killed writers never takes one that is still being
// written (see temporary_file_sweep.h).
class AtomicFileWriter {
 public:
  AtomicFileWriter() = default;
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
  AtomicFileWriter(AtomicFileWriter&& other) noexcept;
  AtomicFileWriter& operator=(AtomicFileWriter&& other) noexcept;
  ~AtomicFileWriter();

  // Synced: the new contents and the rename reach the disk before Commit returns, so
  // that they survive a power cut. Unsynced leaves that to the system: the file is still
  // never seen cut, only perhaps old after a crash (for documents, written again soon).
  enum class Durability { Synced, Unsynced };

  // Creates the temporary file. False, and nothing created, when the target exists and
  // is not a regular file, is read-only, or no file can be created beside it.
  bool Open(const std::string& target, Durability durability = Durability::Synced);
  // Appends bytes; a failure is remembered and makes Commit fail.
  bool Write(std::string_view bytes);
  // Flushes, closes and renames over the target. False: the target is as it was. True
  // with a Warning when the rename may not reach the disk.
  bool Commit();
  // Removes the temporary file; the target is as it was.
  void Abandon();

  bool is_open() const { return static_cast<bool>(handle_); }
  // Why the last Open, Write or Commit failed, in a few words ("not a regular file",
  // "No space left on device"); empty after a success.
  const std::string& Error() const { return error_; }
  // After a Synced Commit that succeeded: empty, or a sentence saying that the new file is
  // in place but its folder could not be synced, so that the rename may not survive a
  // power cut. Callers that report a save say it.
  const std::string& Warning() const { return warning_; }
  // The file that Commit replaces: the target with its links followed.
  const std::string& FinalTarget() const { return target_; }
  // True after Commit failed only because another program holds the target open in a
  // way that forbids replacing it (Windows, without delete sharing); the target is as it
  // was and may still be rewritten in place (OverwriteFile).
  bool TargetInUse() const { return target_in_use_; }
  // The temporary file while open; for tests.
  const std::string& TemporaryPath() const { return temporary_; }

  // True when |name| (no folder) is the name of a temporary file that a writer of the
  // target named |target_name| makes.
  static bool IsTemporaryNameOf(std::string_view target_name, std::string_view name);

  // Syncs |folder| to disk; false with the system's reason in |why|.
  using FolderSync = bool (*)(const std::string& folder, std::string& why);
  // Makes every writer sync folders with |sync| (nullptr: the system's own), so that
  // tests can make that sync fail. Windows syncs no folder: MoveFileExA writes the
  // rename through itself.
  static void OverrideFolderSync(FolderSync sync);

  static constexpr const char* kNotRegular = "not a regular file";
  static constexpr const char* kReadOnly = "the file is read-only";

 private:
  // A file descriptor or a HANDLE; -1 is none for both. Close is the platform's.
  struct SystemFileTraits {
    using Handle = std::intptr_t;
    static Handle Invalid() noexcept { return -1; }
    static void Close(Handle handle) noexcept;
  };

  // The name of the next temporary file to try beside |target_|.
  std::string NextTemporaryName();
  // False when the data may not have reached the disk. Closes the file only where the
  // rename needs it closed (Windows); elsewhere it stays open and locked until renamed.
  bool FlushAndClose();
  bool Fail(std::string why);
  static FolderSync FolderSyncOverride();  // nullptr when none is set

  std::string target_;
  std::string temporary_;
  std::string error_;
  std::string warning_;
  UniqueHandle<SystemFileTraits> handle_;
  bool failed_ = false;
  bool target_in_use_ = false;
  Durability durability_ = Durability::Synced;
  std::uint32_t target_mode_ = 0;  // POSIX: the permission bits the target had, 0 = none
  std::uint64_t written_ = 0;      // bytes written so far
  std::uint64_t sent_ = 0;         // Linux: bytes whose writing to disk has been started
};
