// The settings reader on any bytes: it must end, and what it read must survive a write
// and a second read unchanged; what the writer wrote is always whole.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "persistence/settings_reader.h"
#include "persistence/settings_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ItemCollections first;
  ReadItems(std::string_view(reinterpret_cast<const char*>(data), size), first);
  const std::string written = WriteSettingsFile(first);
  ItemCollections second;
  if (!ReadItems(written, second)) std::abort();
  if (WriteSettingsFile(second) != written) std::abort();
  return 0;
}
