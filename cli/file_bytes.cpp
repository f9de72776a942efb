/*
 * Reads a whole file in binary mode; an empty file gives an empty string, not nothing.
 */
#include "cli/file_bytes.h"

#include <fstream>
#include <iterator>

std::optional<std::string> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}
