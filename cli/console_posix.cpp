/*
 * Answers the folder, path and terminal questions with plain POSIX calls; the streams need no
 * preparation here.
 */
#include "cli/console.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

void PrepareConsole() {}

bool ChangeFolder(const std::string& folder, std::string& why) {
  if (chdir(folder.c_str()) == 0) return true;
  why = std::strerror(errno);
  return false;
}

std::string CurrentFolder() {
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) != nullptr ? buffer : ".";
}

bool SomethingIsAt(const std::string& path) {
  struct stat info {};
  // lstat does not follow links, so a dangling link counts as something; so does a path that
  // permissions hide.
  return lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }
bool StandardInputIsTerminal() { return isatty(STDIN_FILENO) == 1; }
