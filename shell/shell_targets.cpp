#include "shell/shell_targets.h"

#include "base/case_fold.h"
#include "documents/document_paths.h"
#include "documents/output_file.h"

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

std::string OutputFileTarget(const OutputFile& file) {
  // A file of one document per site is many files: its folder shows them all.
  if (WritesOnePerSite(file)) {
    const std::string folder = DocumentFolder(file);
    return folder.empty() ? "." : folder;
  }
  return IsProgramPath(file.File) ? std::string() : file.File;
}
