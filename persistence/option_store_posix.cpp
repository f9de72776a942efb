/*
 * Places the options file under the user's configuration folder, finding the home folder from
 * $HOME or else from the password database.
 */
#include "persistence/option_store.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

#include "persistence/file_option_store.h"

namespace {

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') return home;
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 where the system names no limit; 16384 bytes are used then.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry;
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr) {
    // pw_dir points into |buffer|, so the text is copied out before the buffer goes.
    return found->pw_dir;
  }
  return {};
}

}  // namespace

std::unique_ptr<OptionStore> CreatePlatformOptionStore() {
  const std::string home = HomeFolder();
  std::string path = FileOptionStore::UserFilePath(std::getenv("XDG_CONFIG_HOME"), home.c_str());
  if (path.empty()) path = "options.ini";  // no home at all: beside the settings
  return std::make_unique<FileOptionStore>(std::move(path));
}
