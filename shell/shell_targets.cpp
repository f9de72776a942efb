#include "shell/shell_targets.h"

#include "base/case_fold.h"

bool IsProgramPath(std::string_view path) {
  // Trailing dots and blanks are dropped by Windows before it looks at the extension.
  while (!path.empty() && (path.back() == '.' || path.back() == ' ')) path.remove_suffix(1);
  const std::size_t dot = path.find_last_of(".\\/:");
  if (dot == std::string_view::npos || path[dot] != '.') return false;
  const std::string_view extension = path.substr(dot);
  // The default PATHEXT, and the other kinds that the shell runs when opened.
  static constexpr std::string_view kRun[] = {".com", ".exe", ".bat", ".cmd", ".vbs", ".vbe", ".js",  ".jse",
                                              ".wsf", ".wsh", ".msc", ".lnk", ".url", ".scr", ".pif", ".hta",
                                              ".cpl", ".msi", ".reg"};
  for (const std::string_view kind : kRun) {
    if (CaseFoldCompare(extension, kind) == 0) return true;
  }
  return false;
}
