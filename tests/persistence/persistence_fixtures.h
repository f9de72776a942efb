#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>

#include "documents/item_collections.h"
#include "persistence/options.h"

// Readable failures for the options record.
void PrintTo(const Options& options, std::ostream* out);

namespace persistence_test {

// A fresh, empty folder under the system's temporary folder, removed with its contents.
class TestFolder {
 public:
  TestFolder();
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;
  ~TestFolder();

  std::string path() const { return path_.string(); }
  std::string File(std::string_view name) const { return (path_ / std::string(name)).string(); }

 private:
  std::filesystem::path path_;
};

bool Exists(const std::string& path);
// The file's bytes, or "<missing>" when it cannot be read.
std::string Contents(const std::string& path);
void Store(const std::string& path, std::string_view bytes);
void SetReadOnly(const std::string& path, bool read_only);

// Bytes of the format, for building test inputs.
std::string Bytes(std::initializer_list<int> bytes);
std::string Header();                                      // "TVO", 0, version 1
std::string StringField(int tag, std::string_view text);  // 0xFF, tag, text, 0

// Every stored field of every item, in collection order, one line per item; bytes
// outside printable ASCII as \xHH. Output files also show whether a style is set.
std::string Describe(ItemCollections& collections);

// Collections of varied items from |seed|: any bytes 1-255 in strings, empty strings,
// flags in all combinations, style indexes in and out of range.
void FillRandom(ItemCollections& collections, std::uint32_t seed, int max_sites, int max_headlines);

}  // namespace persistence_test
