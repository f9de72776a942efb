/*
 * Works out the environment a started command receives: the program's entries whose names are not
 * overridden, in their old order, followed by the given ones.
 */
#include "checks/command_runner.h"

#include <string_view>

#include "base/case_fold.h"

namespace {

bool SameName(std::string_view a, std::string_view b) {
#ifdef _WIN32
  return CaseFoldCompare(a, b) == 0;
#else
  return a == b;
#endif
}

}  // namespace

std::vector<std::string> CommandRunner::MergedEnvironment(const std::vector<std::string>& own,
                                                          const Environment& environment) {
  std::vector<std::string> merged;
  merged.reserve(own.size() + environment.size());
  for (const std::string& entry : own) {
    // A leading "=" belongs to the value's name on Windows ("=C:=C:\\x").
    const std::size_t equals = entry.find('=', 1);
    // "PATH=/bin" gives "PATH" and "=C:=C:\x" gives "=C:"; with no "=" after the first character,
    // find returns npos and the whole entry counts as the name.
    const std::string_view name = std::string_view(entry).substr(0, equals);
    bool replaced = false;
    for (const auto& [given, value] : environment) replaced = replaced || SameName(name, given);
    if (!replaced) merged.push_back(entry);
  }
  for (const auto& [name, value] : environment) merged.push_back(name + "=" + value);
  return merged;
}
