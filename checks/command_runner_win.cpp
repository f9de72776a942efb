/*
 * Starts a command on Windows without waiting for it. Start reads the program's own environment,
 * has MergedEnvironment lay the given variables over it, then sorts and packs the result into one
 * block for CreateProcessA.
 */
#include "checks/command_runner.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "base/case_fold.h"
#include "base/windows_handles.h"

namespace {

std::vector<std::string> OwnEnvironment() {
  std::vector<std::string> entries;
  char* block = ::GetEnvironmentStringsA();
  if (block == nullptr) return entries;
  // The block is a run of NUL-terminated strings closed by an empty one, so the + 1 steps over
  // each terminator and an empty string ends the loop.
  for (const char* entry = block; *entry != '\0'; entry += std::char_traits<char>::length(entry) + 1) {
    entries.emplace_back(entry);
  }
  ::FreeEnvironmentStringsA(block);
  return entries;
}

std::string_view NameOf(const std::string& entry) {
  return std::string_view(entry).substr(0, entry.find('=', 1));
}

}  // namespace

bool CommandRunner::Start(const std::string& command_line, const Environment& environment) {
  if (command_line.empty()) return false;
  std::vector<std::string> entries = MergedEnvironment(OwnEnvironment(), environment);
  // Windows wants the block sorted by name, without regard to case.
  std::stable_sort(entries.begin(), entries.end(), [](const std::string& a, const std::string& b) {
    return CaseFoldCompare(NameOf(a), NameOf(b)) < 0;
  });
  std::string block;
  for (const std::string& entry : entries) {
    block += entry;
    block += '\0';
  }
  // This extra NUL ends the block: "A=1" and "B=2" become "A=1\0B=2\0\0".
  block += '\0';

  // CreateProcessA may write into the command line it is given.
  std::string line = command_line;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION started{};
  // FALSE keeps our inheritable handles from the command, and without CREATE_UNICODE_ENVIRONMENT
  // in the flags the block is read as ANSI text.
  if (!::CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, block.data(), nullptr, &startup, &started)) {
    return false;
  }
  // Nobody waits for it: the handles only go.
  UniqueKernelHandle process(started.hProcess);
  UniqueKernelHandle thread(started.hThread);
  return true;
}
