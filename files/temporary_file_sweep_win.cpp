/*
 * Deletes the leftover temporary files beside a target in two passes. A directory search first
 * gathers the paths whose name, kind and age fit; then each is opened without sharing and set to
 * vanish on close, so the open itself tests whether the file is in use.
 */
#include "files/temporary_file_sweep.h"

#include <windows.h>

#include <cstdint>
#include <vector>

#include "files/atomic_file_writer.h"
#include "files/file_operations.h"

namespace {

std::chrono::system_clock::time_point LastWritten(const FILETIME& time) {
  // FILETIME counts 100 ns steps from 1601, the system clock from 1970.
  constexpr std::uint64_t kFrom1601To1970 = 116444736000000000ull;
  const std::uint64_t ticks = (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  // The duration's unit is one FILETIME step, so the library does the scaling to the system
  // clock's own unit.
  const auto since_1970 = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>(
      static_cast<std::int64_t>(ticks) - static_cast<std::int64_t>(kFrom1601To1970));
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(since_1970));
}

}  // namespace

std::size_t SweepAbandonedTemporaryFiles(const std::string& target, std::chrono::system_clock::time_point now) {
  const std::string final_target = FinalTargetOf(target);
  // The colon covers a path relative to a drive: "C:a.txt" splits into the prefix "C:" and the
  // name "a.txt".
  const std::size_t slash = final_target.find_last_of("/\\:");
  const std::string prefix = slash == std::string::npos ? "" : final_target.substr(0, slash + 1);
  const std::string target_name = slash == std::string::npos ? final_target : final_target.substr(slash + 1);

  std::vector<std::string> paths;
  WIN32_FIND_DATAA found;
  HANDLE search = ::FindFirstFileA((final_target + ".*.tmp").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  do {
    if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) continue;
    // The search pattern is only a coarse filter; this check decides whether the name belongs to
    // the target.
    if (!AtomicFileWriter::IsTemporaryNameOf(target_name, found.cFileName)) continue;
    if (now - LastWritten(found.ftLastWriteTime) < kAbandonedAfter) continue;
    // The search reports bare names, so the target's prefix is put back.
    paths.push_back(prefix + found.cFileName);
  } while (::FindNextFileA(search, &found));
  ::FindClose(search);

  std::size_t removed = 0;
  for (const std::string& path : paths) {
    // A writer's handle shares nothing, so opening the file at all fails while it is
    // written; one that opens is deleted as its handle closes.
    HANDLE file = ::CreateFileA(path.c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) continue;
    ::CloseHandle(file);
    // CloseHandle does not tell whether the deletion happened, so a file counts as removed only
    // when its attributes can no longer be read.
    if (::GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) ++removed;
  }
  return removed;
}
