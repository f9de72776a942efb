// The settings reader on any bytes: it must end, read exactly what the reference reader
// (the straightforward one it replaced) reads and judge the input whole or not as it
// does, and what it read must survive a write and a second read unchanged; what the
// writer wrote is always whole.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "persistence/settings_reader.h"
#include "persistence/settings_writer.h"
#include "reference_settings_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  ItemCollections first;
  const bool whole = ReadItems(input, first);
  const std::string written = WriteSettingsFile(first);
  ItemCollections reference;
  if (reference_reader::ReferenceReadItems(input, reference) != whole) std::abort();
  if (WriteSettingsFile(reference) != written) std::abort();
  ItemCollections second;
  if (!ReadItems(written, second)) std::abort();
  if (WriteSettingsFile(second) != written) std::abort();
  return 0;
}
