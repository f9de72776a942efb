/*
 * Remembers one certificate file path for the whole process, guarded by a mutex so that threads
 * can set and read it.
 */
#include "fetch/certificate_file.h"

#include <cstdio>
#include <mutex>

namespace {

struct Chosen {
  std::mutex mutex;
  std::string path;
};

Chosen& TheChosen() {
  static Chosen* const chosen = new Chosen;  // never destroyed: downloads may outlive statics
  return *chosen;
}

}  // namespace

bool UseCertificateFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  // A folder opens but does not read.
  char byte;
  // An empty file fails here too; a path chosen earlier then stays in force.
  const bool readable = std::fread(&byte, 1, 1, file) == 1;
  std::fclose(file);
  if (!readable) return false;
  Chosen& chosen = TheChosen();
  std::lock_guard lock(chosen.mutex);
  chosen.path = path;
  return true;
}

std::string CertificateFile() {
  Chosen& chosen = TheChosen();
  std::lock_guard lock(chosen.mutex);
  return chosen.path;
}
