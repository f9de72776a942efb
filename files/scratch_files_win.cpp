/*
 * Keeps short-lived text files in a folder under the user's temporary directory: the folder is
 * found or made, new files are written into it, and old ones are swept out. The folder's path is
 * handed from step to step as a string, and an empty one stands for failure, on which the later
 * steps do nothing. No state is kept between calls.
 */
#include "files/scratch_files.h"

#include <windows.h>

#include <cstdint>
#include <vector>

#include "base/windows_handles.h"

namespace {

std::int64_t SecondsSince1970(const FILETIME& time) {
  // FILETIME counts 100 ns steps from 1601.
  constexpr std::uint64_t kFrom1601To1970 = 116444736000000000ull;
  const std::uint64_t ticks = (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  // Both counts are made signed before subtracting, so a time before 1970 comes out negative
  // instead of wrapping. Fractions are dropped: 15000000 steps after 1970 give 1.
  return (static_cast<std::int64_t>(ticks) - static_cast<std::int64_t>(kFrom1601To1970)) / 10000000;
}

}  // namespace

std::string UserScratchFolder() {
  char temporary[MAX_PATH + 1] = {};
  const DWORD length = ::GetTempPathA(sizeof temporary, temporary);
  // When the buffer is too small the call returns the size it needs, so a larger value means no
  // path was stored.
  if (length == 0 || length > MAX_PATH) return {};
  std::string folder(temporary, length);
  if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
  folder += "Tarvo Brindlewick";
  if (!::CreateDirectoryA(folder.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) return {};
  // ERROR_ALREADY_EXISTS is also what a plain file of that name gives, so the attributes must show
  // a real directory and not a link or junction.
  const DWORD attributes = ::GetFileAttributesA(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return {};
  }
  return folder;
}

std::string CreateScratchFile(const std::string& folder, std::string_view prefix, std::string_view contents) {
  // WriteFile takes a 32-bit count; this limit keeps the cast below exact.
  if (folder.empty() || contents.size() > 0x7FFFFFFF) return {};
  const std::string start =
      folder + "\\" + std::string(prefix) + "-" + std::to_string(::GetCurrentProcessId()) + "-";
  // CREATE_NEW refuses a name that exists, so with numbers 1 and 2 taken the file gets 3, and no
  // existing file is overwritten.
  for (unsigned n = 1; n < 100000; ++n) {
    const std::string path = start + std::to_string(n) + ".txt";
    // Shared for reading and deleting, so that a command may read it while we still
    // hold it and a sweep may take it later.
    UniqueFileHandle file(::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
      return {};
    }
    DWORD wrote = 0;
    const bool written = contents.empty() || (::WriteFile(file.Get(), contents.data(),
                                                          static_cast<DWORD>(contents.size()), &wrote, nullptr) &&
                                              wrote == contents.size());
    // Closed by hand so that a failing close also counts as a failed write.
    if (written && ::CloseHandle(file.Release())) return path;
    file.Reset();
    ::DeleteFileA(path.c_str());
    return {};
  }
  return {};
}

std::size_t SweepScratchFiles(const std::string& folder, std::string_view prefix, std::chrono::seconds age,
                              std::chrono::system_clock::time_point now) {
  if (folder.empty()) return 0;
  // A file must be strictly older than the cut-off: with now at 1000 and an age of 60, one written
  // at 940 stays and one at 939 goes.
  const std::int64_t oldest = static_cast<std::int64_t>(std::chrono::system_clock::to_time_t(now - age));
  std::vector<std::string> paths;
  WIN32_FIND_DATAA found;
  HANDLE search = ::FindFirstFileA((folder + "\\" + std::string(prefix) + "-*.txt").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  do {
    if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) continue;
    if (!IsScratchFileName(found.cFileName, prefix)) continue;
    if (SecondsSince1970(found.ftLastWriteTime) >= oldest) continue;
    paths.push_back(folder + "\\" + found.cFileName);
  } while (::FindNextFileA(search, &found));
  ::FindClose(search);
  std::size_t removed = 0;
  // A file that cannot be deleted is not counted and does not stop the rest.
  for (const std::string& path : paths) removed += ::DeleteFileA(path.c_str()) ? 1 : 0;
  return removed;
}
