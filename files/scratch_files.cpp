/*
 * Tells by its form alone whether a name belongs to a prefix.
 */
#include "files/scratch_files.h"

bool IsScratchFileName(std::string_view name, std::string_view prefix) {
  constexpr std::string_view kExtension = ".txt";
  // With the prefix "note" anything up to 9 characters is out, so "note-.txt" fails and the middle
  // is never empty.
  if (name.size() <= prefix.size() + 1 + kExtension.size()) return false;
  if (name.substr(0, prefix.size()) != prefix || name[prefix.size()] != '-') return false;
  if (name.substr(name.size() - kExtension.size()) != kExtension) return false;
  const std::string_view middle = name.substr(prefix.size() + 1, name.size() - prefix.size() - 1 - kExtension.size());
  for (const char c : middle) {
    if ((c < '0' || c > '9') && c != '-') return false;
  }
  return true;
}
